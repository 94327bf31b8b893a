// Layouts, clamp and splitter drag of the letter panel.
#include "letter_panel.h"

namespace missiva {

void LetterPanel::setLayout(const LetterPanelLayout& layout) {
    split_.setFormMode(layout.viewMode);
    split_.setBarreLeft(layout.verticalBar);
    split_.setBarreTop(layout.horizonalBar);
}

LetterPanelLayout LetterPanel::layout() const {
    LetterPanelLayout layout;
    layout.viewMode = split_.formMode();
    layout.verticalBar = split_.barreLeft();
    layout.horizonalBar = split_.barreTop();
    return layout;
}

LetterPanel::Placement LetterPanel::place() const {
    const BrowseLayout::Placement p = split_.place();
    Placement placement;
    placement.listVisible = p.listVisible;
    placement.barVisible = p.barVisible;
    placement.letterVisible = p.recordVisible;
    placement.stripVisible = split_.formMode() == kLetterSingle;
    placement.barCursor = split_.formMode() == kLetterHorizontal ? Qt::SplitVCursor : Qt::SplitHCursor;
    placement.list = p.list;
    placement.bar = p.bar;
    placement.letter = p.record;
    return placement;
}

}  // namespace missiva
