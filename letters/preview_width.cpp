// The preview width applied to a text view and its box.
#include "preview_width.h"

#include <QScrollBar>
#include <QTextDocument>
#include <QTextEdit>

namespace missiva {

void showAtPreviewWidth(QTextEdit& view, QWidget& box, int width, int areaWidth) {
    if (width <= 0) {
        view.setLineWrapMode(QTextEdit::WidgetWidth);
        box.setMaximumWidth(QWIDGETSIZE_MAX);
        return;
    }
    view.setLineWrapMode(QTextEdit::FixedPixelWidth);
    view.setLineWrapColumnOrWidth(width);
    // The box is as wide as the text's lines plus what the view needs around them.
    const int chrome = 2 * view.frameWidth() + 2 * int(view.document()->documentMargin()) +
                       view.verticalScrollBar()->sizeHint().width();
    const int wanted = width + chrome;
    box.setMaximumWidth(wanted < areaWidth ? wanted : QWIDGETSIZE_MAX);
    view.viewport()->update();
}

}  // namespace missiva
