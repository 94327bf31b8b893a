// The letter panel's layouts, the clamp of the split and the splitter drag.
#include <gtest/gtest.h>

#include "letter_panel.h"

namespace missiva {
namespace {

LetterPanel panelOf(int mode, int vertical, int horizontal, QSize size) {
    LetterPanel panel;
    panel.setLayout({mode, vertical, horizontal});
    panel.setPanelSize(size);
    return panel;
}

struct ClampCase {
    int mode;
    int vertical, horizontal;
    QSize panel;
    int wantVertical, wantHorizontal;
};

class LetterPanelClamp : public ::testing::TestWithParam<ClampCase> {};

TEST_P(LetterPanelClamp, KeepsTheSplitInsideThePanel) {
    const ClampCase& c = GetParam();
    LetterPanel panel = panelOf(c.mode, c.vertical, c.horizontal, c.panel);
    panel.cour_resiz();
    EXPECT_EQ(panel.verticalBar(), c.wantVertical);
    EXPECT_EQ(panel.horizonalBar(), c.wantHorizontal);
}

INSTANTIATE_TEST_SUITE_P(
    Splits, LetterPanelClamp,
    ::testing::Values(ClampCase{1, 500, 77, {300, 200}, 280, 77},  // too wide: width - 20
                      ClampCase{1, 3, 77, {300, 200}, 10, 77},     // too narrow: at least 10
                      ClampCase{1, 150, 77, {300, 200}, 150, 77},  // inside: kept
                      ClampCase{1, 150, 77, {25, 200}, 10, 77},    // a panel too small for both: 10 wins
                      ClampCase{2, 500, 900, {300, 200}, 500, 180},
                      ClampCase{2, 500, -4, {300, 200}, 500, 10},
                      ClampCase{0, 500, 900, {300, 200}, 500, 900},  // the other layouts keep the splits
                      ClampCase{3, 3, 3, {300, 200}, 3, 3}));

TEST(LetterPanel, EachLayoutShowsItsParts) {
    const QSize size(400, 300);
    LetterPanel::Placement grid = panelOf(kLetterGrid, 100, 100, size).place();
    EXPECT_TRUE(grid.listVisible);
    EXPECT_FALSE(grid.barVisible);
    EXPECT_FALSE(grid.letterVisible);
    EXPECT_EQ(grid.list, QRect(0, 0, 400, 300));

    LetterPanel::Placement vertical = panelOf(kLetterVertical, 100, 50, size).place();
    EXPECT_TRUE(vertical.listVisible && vertical.barVisible && vertical.letterVisible);
    EXPECT_FALSE(vertical.stripVisible);
    EXPECT_EQ(vertical.barCursor, Qt::SplitHCursor);
    EXPECT_EQ(vertical.list, QRect(0, 0, 100, 300));
    EXPECT_EQ(vertical.bar, QRect(100, 0, 6, 300));
    EXPECT_EQ(vertical.letter, QRect(106, 0, 400 - 100 - 6, 300));

    LetterPanel::Placement horizontal = panelOf(kLetterHorizontal, 100, 50, size).place();
    EXPECT_TRUE(horizontal.listVisible && horizontal.barVisible && horizontal.letterVisible);
    EXPECT_FALSE(horizontal.stripVisible);
    EXPECT_EQ(horizontal.barCursor, Qt::SplitVCursor);
    EXPECT_EQ(horizontal.list, QRect(0, 0, 400, 50));
    EXPECT_EQ(horizontal.bar, QRect(0, 50, 400, 6));
    EXPECT_EQ(horizontal.letter, QRect(0, 56, 400, 300 - 50 - 6));

    LetterPanel::Placement single = panelOf(kLetterSingle, 100, 50, size).place();
    EXPECT_FALSE(single.listVisible);
    EXPECT_FALSE(single.barVisible);
    EXPECT_TRUE(single.letterVisible);
    EXPECT_TRUE(single.stripVisible);
    EXPECT_EQ(single.letter, QRect(0, 0, 400, 300));
}

TEST(LetterPanel, AStoredModeOutsideTheFourGivesTheVerticalLayout) {
    EXPECT_EQ(panelOf(7, 100, 100, {300, 200}).viewMode(), kLetterVertical);
    EXPECT_EQ(panelOf(-1, 100, 100, {300, 200}).layout().viewMode, kLetterVertical);
}

TEST(LetterPanel, DragMovesTheSplitByThePointersDistanceAndClamps) {
    LetterPanel panel = panelOf(kLetterVertical, 100, 50, {300, 200});
    panel.press({3, 40});
    panel.move({13, 40});  // 10 to the right of the grab
    EXPECT_EQ(panel.verticalBar(), 110);
    panel.move({3 + 500, 40});
    EXPECT_EQ(panel.verticalBar(), 280);  // clamped at each move
    panel.release();
    EXPECT_FALSE(panel.dragging());
    panel.move({300, 40});  // not dragging any more
    EXPECT_EQ(panel.verticalBar(), 280);

    LetterPanel lower = panelOf(kLetterHorizontal, 100, 50, {300, 200});
    lower.press({40, 2});
    lower.move({40, -8});
    EXPECT_EQ(lower.horizonalBar(), 40);
    EXPECT_EQ(lower.verticalBar(), 100);  // the other split is left alone
}

}  // namespace
}  // namespace missiva
