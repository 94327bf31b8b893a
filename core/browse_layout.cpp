// Views, clamp and splitter drag of a browse window's data area.
#include "browse_layout.h"

#include <algorithm>

namespace missiva {

int BrowseLayout::validView(int mode) {
    return mode >= kGridView && mode <= kSingleView ? mode : kVerticalView;
}

void BrowseLayout::setPanelSize(int width, int height) {
    panelWidth_ = std::max(0, width);
    panelHeight_ = std::max(0, height);
}

void BrowseLayout::clamp() {
    if (formMode_ == kVerticalView) {
        if (barreLeft_ > panelWidth_ - kEdgeMargin) barreLeft_ = panelWidth_ - kEdgeMargin;
        if (barreLeft_ < kMinList) barreLeft_ = kMinList;
    } else if (formMode_ == kHorizontalView) {
        if (barreTop_ > panelHeight_ - kEdgeMargin) barreTop_ = panelHeight_ - kEdgeMargin;
        if (barreTop_ < kMinList) barreTop_ = kMinList;
    }
}

void BrowseLayout::press(QPoint onBar) {
    grab_ = onBar;
    dragging_ = true;
}

void BrowseLayout::move(QPoint onBar) {
    if (dragging_) {
        if (formMode_ == kVerticalView) barreLeft_ += onBar.x() - grab_.x();
        if (formMode_ == kHorizontalView) barreTop_ += onBar.y() - grab_.y();
    }
    clamp();
}

void BrowseLayout::release() {
    dragging_ = false;
    clamp();
}

BrowseLayout::Placement BrowseLayout::place() const {
    Placement p;
    const int w = panelWidth_, h = panelHeight_;
    switch (formMode_) {
        case kGridView:
            p.listVisible = true;
            p.list = QRect(0, 0, w, h);
            break;
        case kSingleView:
            p.recordVisible = true;
            p.record = QRect(0, 0, w, h);
            break;
        case kVerticalView:
            p.listVisible = p.barVisible = p.recordVisible = true;
            p.list = QRect(0, 0, barreLeft_, h);
            p.bar = QRect(barreLeft_, 0, kBarSize, h);
            p.record = QRect(barreLeft_ + kBarSize, 0, std::max(0, w - barreLeft_ - kBarSize), h);
            break;
        case kHorizontalView:
            p.listVisible = p.barVisible = p.recordVisible = true;
            p.list = QRect(0, 0, w, barreTop_);
            p.bar = QRect(0, barreTop_, w, kBarSize);
            p.record = QRect(0, barreTop_ + kBarSize, w, std::max(0, h - barreTop_ - kBarSize));
            break;
    }
    return p;
}

}  // namespace missiva
