// The page model of every printed rich text: the whole printable area of the device, no margin of our
// own (the paragraphs' indents are the letter's margins), the text filling page after page, nothing
// else on the page.
#pragma once

class QTextDocument;
class QPainter;
class QPagedPaintDevice;

namespace missiva {

// Paints `document` on `device` with the page model through `painter`, already begun on the device;
// starts a new page on the device between pages. Returns the number of pages painted (at least 1).
// The document itself is left untouched: the layout is made on a copy.
int paintDocument(const QTextDocument& document, QPagedPaintDevice& device, QPainter& painter);

// The number of pages `document` takes on `device` with the page model.
int pageCount(const QTextDocument& document, QPagedPaintDevice& device);

}  // namespace missiva
