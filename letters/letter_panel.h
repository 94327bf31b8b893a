// The arithmetic of the letter panel of the "Courriers" tab: its four layouts (list only, list beside
// the letter, list above the letter, the letter alone), the split kept inside the panel, and the
// splitter drag. No widgets: the letters tab places its parts where this says.
#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>
#include <Qt>

#include "browse_layout.h"
#include "startup.h"

namespace missiva {

// View_Mode values of section `courrier`.
enum LetterView : int {
    kLetterGrid = 0,        // the list alone
    kLetterVertical = 1,    // list left, letter right
    kLetterHorizontal = 2,  // list above, letter below
    kLetterSingle = 3,      // the letter alone, with its record strip
};

class LetterPanel {
public:
    static constexpr int kBarSize = BrowseLayout::kBarSize;  // the splitter, 6 pixels

    struct Placement {
        bool listVisible = false, barVisible = false, letterVisible = false;
        bool stripVisible = false;  // the record strip above the text, in the single-letter layout only
        Qt::CursorShape barCursor = Qt::SplitHCursor;
        QRect list, bar, letter;  // in the panel's coordinates; empty when hidden
    };

    // The values kept for the program's life; a stored mode outside 0..3 gives layout 1.
    void setLayout(const LetterPanelLayout& layout);
    LetterPanelLayout layout() const;
    int viewMode() const { return split_.formMode(); }
    void setViewMode(int mode) { split_.setFormMode(mode); }
    int verticalBar() const { return split_.barreLeft(); }
    int horizonalBar() const { return split_.barreTop(); }

    void setPanelSize(QSize size) { split_.setPanelSize(size.width(), size.height()); }
    QSize panelSize() const { return {split_.panelWidth(), split_.panelHeight()}; }

    // cour_resiz: in layout 1 the vertical split becomes min(split, width - 20), then at least 10; in
    // layout 2 the same with the horizontal split and the height. The other layouts keep the splits.
    void cour_resiz() { split_.clamp(); }
    // Where panel_cour_dessine puts the parts for the current layout and splits.
    Placement place() const;

    // The splitter drag, positions relative to the splitter as its mouse events give them: each move
    // adds the pointer's distance from where it grabbed the splitter to the split of the layout, then
    // clamps.
    void press(QPoint onBar) { split_.press(onBar); }
    void move(QPoint onBar) { split_.move(onBar); }
    void release() { split_.release(); }
    bool dragging() const { return split_.dragging(); }

private:
    // The browse windows' data area follows the very same rules: one body for both.
    BrowseLayout split_;
};

}  // namespace missiva
