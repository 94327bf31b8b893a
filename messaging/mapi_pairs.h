// The "name|address" and "path|file name" lines of the Simple MAPI component: taking the fields of a
// line one by one, and its head and tail around the first "|". The receiving side (sender and address
// of a fetched message) splits the component's lines with the same functions.
#pragma once

#include <QString>

namespace missiva {

// Without `separator` in `text`: returns the whole text and empties it. Otherwise returns the part
// before the first separator and leaves in `text` the part after it.
QString TakeToken(QString& text, const QString& separator);
// The part before the first "|"; the whole text when there is none.
QString PairHead(const QString& text);
// The part after the first "|", further "|" included; empty when there is none.
QString PairTail(const QString& text);

}  // namespace missiva
