// The arithmetic of the editor's ruler: where each marker stands for a paragraph's indents and tabs,
// how a dragged marker snaps, what a dropped marker sets, and how the five tab positions are sorted.
// Indents and tabs are whole points; marker positions are pixels from the ruler's left edge.
#pragma once

#include <array>

namespace missiva {

// The five tab positions of a paragraph and how many of them are real tabs.
struct RulerTabs {
    std::array<int, 5> positions{};
    int count = 0;
    bool operator==(const RulerTabs&) const = default;
};

class RulerScale {
public:
    static constexpr int kGutter = 6;  // text margin on both sides of the text area
    static constexpr int kSnap = 10;
    static constexpr int kTabCount = 5;
    static constexpr int kEmptyTab = 30000;  // stands for an empty tab position while sorting

    // Marker left edges for the current paragraph (points in, pixels out; 4/3 pixel per point).
    static int firstIndentLeft(int firstIndent);
    static int leftIndentLeft(int firstIndent, int leftIndent);
    static int rightIndentLeft(int rulerWidth, int rightIndent);
    static int tabLeft(int tab);

    // Left edge of a dragged marker whose half-width is `halfWidth`, the mouse being at `mouseX` in the
    // ruler: snapped to 10-pixel steps.
    static int dragLeft(int mouseX, int halfWidth);

    // What a marker dropped with its left edge at `left` sets, in points.
    static int droppedFirstIndent(int left, int halfWidth);
    static int droppedLeftIndent(int left, int halfWidth, int firstIndent);
    static int droppedRightIndent(int rulerWidth, int left, int halfWidth);
    static int droppedTab(int left, int halfWidth);

    // Positions below 1 are empty; the real ones come first in ascending order, the empty ones are 0
    // after them, and the count is the number of real ones.
    static RulerTabs sortTabs(const std::array<int, 5>& positions);
};

}  // namespace missiva
