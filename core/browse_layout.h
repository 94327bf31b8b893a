// The arithmetic of a browse window's data area: the four views, the list part's size in the two split
// views, the clamp that keeps the splitter inside the area, and the splitter drag. No widgets: the frame
// (fich_base.h) places its panels where this says.
#pragma once

#include <QPoint>
#include <QRect>

namespace missiva {

// Form_Mode values, as stored under View_Mode.
enum BrowseView : int {
    kGridView = 0,        // list part only
    kVerticalView = 1,    // list left, record right
    kHorizontalView = 2,  // list top, record bottom
    kSingleView = 3,      // record part only
};

class BrowseLayout {
public:
    static constexpr int kBarSize = 6;      // the splitter bar's width (or height)
    static constexpr int kMinList = 10;     // narrowest (or lowest) list part
    static constexpr int kEdgeMargin = 20;  // what the list part always leaves of the area

    struct Placement {
        bool listVisible = false, barVisible = false, recordVisible = false;
        QRect list, bar, record;  // in the data area's coordinates; empty when hidden
    };

    // A stored value outside 0..3 gives the vertical split, the default view.
    static int validView(int mode);

    int formMode() const { return formMode_; }  // Form_Mode
    void setFormMode(int mode) { formMode_ = validView(mode); }
    int barreLeft() const { return barreLeft_; }  // Barre_Left
    int barreTop() const { return barreTop_; }    // Barre_Top
    void setBarreLeft(int x) { barreLeft_ = x; }
    void setBarreTop(int y) { barreTop_ = y; }
    int panelWidth() const { return panelWidth_; }  // Panel_width
    int panelHeight() const { return panelHeight_; }
    void setPanelSize(int width, int height);

    // enddr_resiz's rule: in the vertical split the list part leaves 20 pixels of the width and is at
    // least 10 wide (the minimum wins in an area too small for both); the same with the height in the
    // horizontal split. The other views keep the stored positions as they are.
    void clamp();

    // The splitter drag; positions are relative to the bar, as the bar's mouse events give them. Each
    // move shifts the split by the pointer's distance from where it grabbed the bar, then clamps.
    void press(QPoint onBar);
    void move(QPoint onBar);
    void release();
    bool dragging() const { return dragging_; }

    Placement place() const;

private:
    int formMode_ = kVerticalView;
    int barreLeft_ = 0, barreTop_ = 0;
    int panelWidth_ = 0, panelHeight_ = 0;
    bool dragging_ = false;
    QPoint grab_;
};

}  // namespace missiva
