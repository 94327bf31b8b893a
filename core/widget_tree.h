// Where a widget stands among others, for the focus rules of the windows.
#pragma once

#include <QWidget>

namespace missiva {

// Whether `widget` is `container` or lies inside it.
inline bool isWithin(const QWidget* widget, const QWidget* container) {
    return widget && container && (widget == container || container->isAncestorOf(widget));
}

}  // namespace missiva
