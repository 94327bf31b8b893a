// Lays a copy of the text out on the printer itself, so that point sizes come out at their size on
// paper, then paints each page through a clipped window on the one long layout.
//
// The rich-text model keeps every length that is not a font size (indents, paragraph spacing, tab
// positions, frame margins, image sizes) in pixels at 96 dpi, whatever the device, and Qt's layout
// takes them as device pixels: on a 600 dpi printer a 50 point indent would shrink to 8 points. The
// copy therefore gets those lengths scaled to the device before it is laid out.
#include "page_model.h"

#include <QAbstractTextDocumentLayout>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextTable>
#include <algorithm>
#include <memory>
#include <vector>

namespace missiva {

namespace {

// The resolution of the lengths kept in the document.
constexpr double kModelDpi = 96.0;

struct Scale {
    double x = 1, y = 1;
};

QTextLength scaled(const QTextLength& length, double factor) {
    if (length.type() != QTextLength::FixedLength) return length;
    return QTextLength(QTextLength::FixedLength, length.rawValue() * factor);
}

void scaleBlock(QTextCursor& cursor, const QTextBlock& block, Scale s) {
    QTextBlockFormat format = block.blockFormat();
    format.setLeftMargin(format.leftMargin() * s.x);
    format.setRightMargin(format.rightMargin() * s.x);
    format.setTextIndent(format.textIndent() * s.x);
    format.setTopMargin(format.topMargin() * s.y);
    format.setBottomMargin(format.bottomMargin() * s.y);
    const int heightType = format.lineHeightType();
    if (heightType == QTextBlockFormat::FixedHeight || heightType == QTextBlockFormat::MinimumHeight ||
        heightType == QTextBlockFormat::LineDistanceHeight)
        format.setLineHeight(format.lineHeight() * s.y, heightType);
    QList<QTextOption::Tab> tabs = format.tabPositions();
    for (QTextOption::Tab& tab : tabs) tab.position *= s.x;
    format.setTabPositions(tabs);
    cursor.setPosition(block.position());
    cursor.setBlockFormat(format);

    // Pictures, absolute spacings and pixel font sizes are in model pixels too; point sizes scale by
    // themselves. The changes are gathered first: setting a format may merge the fragments walked.
    struct Change {
        int start, end;
        QTextCharFormat format;
    };
    std::vector<Change> changes;
    for (auto it = block.begin(); !it.atEnd(); ++it) {
        const QTextFragment fragment = it.fragment();
        QTextCharFormat characters = fragment.charFormat();
        bool changed = false;
        if (characters.isImageFormat()) {
            QTextImageFormat image = characters.toImageFormat();
            if (image.width() > 0) image.setWidth(image.width() * s.x);
            if (image.height() > 0) image.setHeight(image.height() * s.y);
            characters = image;
            changed = true;
        }
        if (characters.fontLetterSpacingType() == QFont::AbsoluteSpacing &&
            characters.fontLetterSpacing() != 0) {
            characters.setFontLetterSpacing(characters.fontLetterSpacing() * s.x);
            changed = true;
        }
        if (characters.fontWordSpacing() != 0) {
            characters.setFontWordSpacing(characters.fontWordSpacing() * s.x);
            changed = true;
        }
        const int pixelSize = characters.intProperty(QTextFormat::FontPixelSize);
        if (pixelSize > 0) {
            characters.setProperty(QTextFormat::FontPixelSize, std::max(1, int(pixelSize * s.y + 0.5)));
            changed = true;
        }
        if (changed)
            changes.push_back({fragment.position(), fragment.position() + fragment.length(), characters});
    }
    for (const Change& change : changes) {
        cursor.setPosition(change.start);
        cursor.setPosition(change.end, QTextCursor::KeepAnchor);
        cursor.setCharFormat(change.format);
    }
}

void scaleFrames(QTextFrame* frame, Scale s) {
    for (QTextFrame* child : frame->childFrames()) {
        QTextFrameFormat format = child->frameFormat();
        format.setTopMargin(format.topMargin() * s.y);
        format.setBottomMargin(format.bottomMargin() * s.y);
        format.setLeftMargin(format.leftMargin() * s.x);
        format.setRightMargin(format.rightMargin() * s.x);
        format.setPadding(format.padding() * s.x);
        format.setBorder(format.border() * s.x);
        format.setWidth(scaled(format.width(), s.x));
        format.setHeight(scaled(format.height(), s.y));
        if (auto* table = qobject_cast<QTextTable*>(child)) {
            QTextTableFormat tableFormat = format.toTableFormat();
            tableFormat.setCellSpacing(tableFormat.cellSpacing() * s.x);
            tableFormat.setCellPadding(tableFormat.cellPadding() * s.x);
            QList<QTextLength> columns = tableFormat.columnWidthConstraints();
            for (QTextLength& column : columns) column = scaled(column, s.x);
            tableFormat.setColumnWidthConstraints(columns);
            table->setFormat(tableFormat);
        } else {
            child->setFrameFormat(format);
        }
        scaleFrames(child, s);
    }
}

// The device's paint area (its printable area, the painter's origin at its top-left) in its pixels.
std::unique_ptr<QTextDocument> layOut(const QTextDocument& document, QPagedPaintDevice& device) {
    std::unique_ptr<QTextDocument> copy(document.clone());
    copy->setUndoRedoEnabled(false);
    const Scale s{device.logicalDpiX() / kModelDpi, device.logicalDpiY() / kModelDpi};
    {
        QTextCursor cursor(copy.get());
        cursor.beginEditBlock();
        for (QTextBlock block = copy->begin(); block.isValid(); block = block.next())
            scaleBlock(cursor, block, s);
        scaleFrames(copy->rootFrame(), s);
        cursor.endEditBlock();
    }
    copy->setIndentWidth(copy->indentWidth() * s.x);
    copy->documentLayout()->setPaintDevice(&device);
    copy->setDocumentMargin(0);
    const QSizeF page(device.width(), device.height());
    copy->setTextWidth(page.width());
    copy->setPageSize(page);
    return copy;
}

}  // namespace

int paintDocument(const QTextDocument& document, QPagedPaintDevice& device, QPainter& painter) {
    const auto copy = layOut(document, device);
    const QSizeF page = copy->pageSize();
    const int pages = std::max(1, copy->pageCount());
    QAbstractTextDocumentLayout* layout = copy->documentLayout();
    for (int index = 0; index < pages; ++index) {
        if (index > 0) device.newPage();
        const QRectF window(0, index * page.height(), page.width(), page.height());
        painter.save();
        painter.translate(0, -window.top());
        painter.setClipRect(window);
        // The layout draws every line that touches the clip, and a line pushed to the next page
        // starts exactly at this page's bottom: half a pixel inside on both ends keeps it (and the
        // last line of the previous page) out of this page's content, where a clip would hide it
        // from the eye but not from search, copy or a fax's text.
        QAbstractTextDocumentLayout::PaintContext context;
        context.clip = window.adjusted(0, 0.5, 0, -0.5);
        context.palette.setColor(QPalette::Text, Qt::black);
        layout->draw(&painter, context);
        painter.restore();
    }
    return pages;
}

int pageCount(const QTextDocument& document, QPagedPaintDevice& device) {
    return std::max(1, layOut(document, device)->pageCount());
}

}  // namespace missiva
