// The texts the Simple MAPI component exchanges with the provider: UTF-8 strings cut to the standard's
// 255 characters, the note text as CR LF lines, the reception date "YYYY/MM/DD HH:MM", and the file name
// given to an attachment that names none.
#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <optional>
#include <string>

namespace missiva::mapi_text {

inline constexpr qsizetype kMaxLength = 255;

// The first `maxLength` characters of `text` (counted in Unicode characters, so a pair of UTF-16
// surrogates is never split), in UTF-8.
std::string cut(const QString& text, qsizetype maxLength = kMaxLength);
// The whole text in UTF-8.
std::string utf8(const QString& text);
// A provider's UTF-8 string; empty for a null pointer.
QString fromProvider(const char* text);

// Each line followed by CR LF, as the note text of a message.
QString noteText(const QStringList& lines);
// A body split into lines at CR LF, LF or CR; a line break that ends the body opens no further line.
QStringList bodyLines(const QString& body);

// The moment in a reception date: year in characters 1-4, month 6-7, day 9-10, hour 12-13, minute
// 15-16 (counted from 1), seconds 0. Nothing for a missing text or a part that is not a number of a
// valid date or time.
std::optional<QDateTime> receptionDate(const char* text);

// The file-name part of a path: the text after its last "\" or ":" (the whole path when it has
// neither). Only those two end a folder name here, so a path written with "/" is given whole.
QString fileNamePart(const QString& path);

}  // namespace missiva::mapi_text
