// A read-only text view shown at the preview width: its lines break at that width, and the box around
// it is no wider than those lines when the area it sits in is wider still.
#pragma once

class QTextEdit;
class QWidget;

namespace missiva {

// `width` in screen pixels (0 or less: the lines follow the view's own width); `box` is the view
// itself or the scroll box that holds it; `areaWidth` the width of the area the box fills otherwise.
void showAtPreviewWidth(QTextEdit& view, QWidget& box, int width, int areaWidth);

}  // namespace missiva
