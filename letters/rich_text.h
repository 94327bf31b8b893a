// Between Qt's rich text (QTextDocument) and the RTF document model, and the stored form of a text
// (the RTF source kept in memo fields) read into and written from a QTextDocument.
#pragma once

#include <QByteArray>
#include <QTextDocument>

#include "rtf_model.h"

namespace missiva {

// Indents and tab positions are pixels at 96 dots per inch in the QTextDocument, twips in RTF.
constexpr double kTwipsPerPixel = 15.0;

rtf::RtfDocument toRtfDocument(const QTextDocument& document);
// Replaces the document's content; bullets become a disc QTextList.
void fillDocument(QTextDocument& document, const rtf::RtfDocument& rtf);

// The RTF source of the document, CR LF lines.
QByteArray toStoredForm(const QTextDocument& document);
// Empties the document, resets it to Arial 10 without indents and loads the stored form; a text that
// is not RTF loads as plain text in that font.
void fromStoredForm(QTextDocument& document, const QByteArray& stored);

}  // namespace missiva
