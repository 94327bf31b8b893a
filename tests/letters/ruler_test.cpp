// The ruler's arithmetic: marker positions, snapping during a drag, what a drop sets, tab sorting.
#include <gtest/gtest.h>

#include "ruler.h"

namespace missiva {
namespace {

TEST(RulerScaleTest, MarkersStandAtFourThirdsOfAPoint) {
    // The default page format of a new letter: first line 50 pt, left 0, right 50 pt.
    EXPECT_EQ(RulerScale::firstIndentLeft(50), 68);  // trunc(66.67) + 2
    EXPECT_EQ(RulerScale::leftIndentLeft(50, 0), 68);
    EXPECT_EQ(RulerScale::leftIndentLeft(50, -20), 42);  // a hanging first line: trunc(40) + 2
    EXPECT_EQ(RulerScale::rightIndentLeft(600, 50), 600 - 74 - 6);
    EXPECT_EQ(RulerScale::tabLeft(0), 6);
    EXPECT_EQ(RulerScale::tabLeft(100), 139);
    EXPECT_EQ(RulerScale::firstIndentLeft(1), 3);  // 1.33 truncated
}

TEST(RulerScaleTest, DraggedMarkersSnapToTenPixels) {
    struct Case {
        int mouseX, halfWidth, left;
    };
    const Case cases[] = {
        {27, 4, 20},             // computed 23 is shown at 20
        {29, 4, 30},             // computed 25 is shown at 30
        {24, 4, 20},             // exactly on a step
        {4, 4, 0},   {2, 4, 0},  // left of the ruler: truncation towards zero stops at 0
        {-10, 4, 0}, {-20, 4, -10}, {604, 4, 600},
    };
    for (const Case& c : cases)
        EXPECT_EQ(RulerScale::dragLeft(c.mouseX, c.halfWidth), c.left) << "souris " << c.mouseX;
}

TEST(RulerScaleTest, DropsSetIndentsAndTabsInPoints) {
    EXPECT_EQ(RulerScale::droppedFirstIndent(70, 4), 51);      // (70 + 4 - 6) × 0.75
    EXPECT_EQ(RulerScale::droppedFirstIndent(0, 4), -1);       // -1.5 truncated towards zero
    EXPECT_EQ(RulerScale::droppedLeftIndent(100, 4, 51), 22);  // trunc(73.5) - 51
    // The right marker of a 50 pt indent stands at 520; dropped there it gives trunc(82 × 0.75) - 12.
    EXPECT_EQ(RulerScale::droppedRightIndent(600, 520, 4), 49);
    EXPECT_EQ(RulerScale::droppedTab(140, 2), 100);  // (140 + 2 - 8) × 0.75 = 100.5
    EXPECT_EQ(RulerScale::droppedTab(0, 2), -4);
}

TEST(RulerScaleTest, TabSorting) {
    struct Case {
        std::array<int, 5> in;
        RulerTabs out;
    };
    const Case cases[] = {
        {{0, 0, 0, 0, 0}, {{0, 0, 0, 0, 0}, 0}},
        {{300, 100, 200, 0, 0}, {{100, 200, 300, 0, 0}, 3}},
        // A tab dropped at the far left (value below 1) empties it; the others close up in order.
        {{100, -4, 200, 150, 0}, {{100, 150, 200, 0, 0}, 3}},
        {{0, 0, 0, 0, 50}, {{50, 0, 0, 0, 0}, 1}},
        {{1, 1, 400, 29999, 2}, {{1, 1, 2, 400, 29999}, 5}},
        // Values of 30000 and more cannot be told from empty positions: they are dropped.
        {{30000, 10, 0, 0, 0}, {{10, 0, 0, 0, 0}, 1}},
    };
    for (const Case& c : cases) EXPECT_EQ(RulerScale::sortTabs(c.in), c.out);
}

}  // namespace
}  // namespace missiva
