// The browse frame: the splitter's clamp and drag, the four views, the geometry kept in the settings
// file between openings (maximised windows, missing sections, shrunk windows), the record commands
// through the hidden navigator, help, about, the menus and the buttons' glyphs and hints.
#include "fich_base.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QHelpEvent>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QToolButton>
#include <QToolTip>

#include "browse_layout.h"
#include "button_glyphs.h"
#include "data_controls.h"
#include "data_source.h"
#include "forms_test_support.h"

namespace missiva {
namespace {

// --- The arithmetic, without widgets ---

struct DragCase {
    // Printed with a failing expectation, so the case can be told apart from the others.
    const char* what;
    int mode;
    int start;     // Barre_Left or Barre_Top before the drag
    int pointer;   // where the pointer goes along the drag's axis, from where it grabbed the bar
    int expected;  // the split afterwards
};

// Holds no state of its own: each case builds a fresh BrowseLayout, so no drag can leave a split
// or a half-finished grab behind for the next one.
class BrowseLayoutDrag : public ::testing::TestWithParam<DragCase> {};

// Drags the bar through a 600 by 400 area and reads back the split of the case's axis. The upper
// limit is the extent less 20, so 580 across and 380 down; the lower limit is 10 on both axes. A
// drag that overshoots must end exactly on the limit, however far the pointer went.
TEST_P(BrowseLayoutDrag, StopsTwentyPixelsBeforeTheEdgeAndAtTenFromTheStart) {
    const DragCase& c = GetParam();
    BrowseLayout layout;
    layout.setPanelSize(600, 400);
    layout.setFormMode(c.mode);
    // Both splits get the same start, so one case struct serves either orientation; only the split
    // that belongs to the mode is read afterwards.
    layout.setBarreLeft(c.start);
    layout.setBarreTop(c.start);
    // The grab point is 3 pixels into the bar on both axes. Every later pointer position is built
    // from the same 3, because the bar moves by the distance from this point and not to the
    // pointer itself.
    layout.press(QPoint(3, 3));
    // In small steps, as a mouse does: the bar follows, so each position is again relative to it.
    const int steps = 10;
    // How far the bar has really moved, which falls behind the pointer's travel once a limit stops
    // it.
    int done = 0;
    for (int i = 1; i <= steps; ++i) {
        const int target = c.pointer * i / steps;
        const int before = c.mode == kHorizontalView ? layout.barreTop() : layout.barreLeft();
        // Positions are relative to the bar, which has already moved by done, so that part is
        // taken off. For 150 in ten steps the first target is 15: the pointer goes to 18 and the
        // bar from 200 to 215. The second target is 30 with done at 15, so the pointer is at 18
        // again. Both coordinates carry the same value, and the mode decides which one counts.
        layout.move(QPoint(3 + target - done, 3 + target - done));
        const int after = c.mode == kHorizontalView ? layout.barreTop() : layout.barreLeft();
        // Adds the measured movement, not the requested one. In the case of 900 the fifth step
        // asks for 450 but the bar stops at 580, so done becomes 380; adding the request instead
        // would put the following pointer positions in the wrong place.
        done += after - before;
    }
    layout.release();
    EXPECT_FALSE(layout.dragging());
    const int split = c.mode == kHorizontalView ? layout.barreTop() : layout.barreLeft();
    EXPECT_EQ(split, c.expected) << c.what;
}

// Expected values are start plus pointer, held between 10 and the extent less 20: 200 + 150 = 350,
// while 200 + 900 is cut to 580. The case at the limit, 200 + 380 = 580, checks that the last
// allowed pixel can be reached.
INSTANTIATE_TEST_SUITE_P(
    Cases, BrowseLayoutDrag,
    ::testing::Values(DragCase{"vertical, inside", kVerticalView, 200, 150, 350},
                      DragCase{"vertical, beyond the right edge", kVerticalView, 200, 900, 580},
                      DragCase{"vertical, beyond the left edge", kVerticalView, 200, -500, 10},
                      DragCase{"vertical, exactly at the limit", kVerticalView, 200, 380, 580},
                      DragCase{"horizontal, inside", kHorizontalView, 100, 50, 150},
                      DragCase{"horizontal, beyond the bottom", kHorizontalView, 100, 1000, 380},
                      DragCase{"horizontal, beyond the top", kHorizontalView, 100, -300, 10}));

// Changes the area under a stored split and calls clamp() by hand, without a drag. When the area
// is so small that the upper limit drops below the lower one, the result is the minimum, so the
// order in which the two limits apply matters.
TEST(BrowseLayout, ClampKeepsTheListInsideTheAreaAndTheMinimumWinsInATinyArea) {
    BrowseLayout layout;
    layout.setFormMode(kVerticalView);
    layout.setBarreLeft(500);
    layout.setPanelSize(300, 200);
    layout.clamp();
    // 300 - 20 = 280, so the stored 500 is pulled back.
    EXPECT_EQ(layout.barreLeft(), 280);
    layout.setPanelSize(25, 200);  // 25 - 20 = 5, below the minimum
    layout.clamp();
    EXPECT_EQ(layout.barreLeft(), 10);
    // A split below the minimum, as a settings file could hold, is raised to 10 even though the
    // area now has room.
    layout.setBarreLeft(-40);
    layout.setPanelSize(300, 200);
    layout.clamp();
    EXPECT_EQ(layout.barreLeft(), 10);

    // The views without a splitter keep what is stored, and a drag there moves nothing.
    for (int mode : {kGridView, kSingleView}) {
        layout.setFormMode(mode);
        // 5000 lies far outside the 300 pixel area, so a clamp or a move anywhere in the press,
        // move and release that follow would change it and be noticed.
        layout.setBarreLeft(5000);
        layout.press(QPoint(0, 0));
        layout.move(QPoint(100, 100));
        layout.release();
        EXPECT_EQ(layout.barreLeft(), 5000);
    }
}

// Checks the rectangles place() gives for one 600 by 400 area with both splits set. The list runs
// up to the split, the bar takes the next 6 pixels and the record gets the rest: 600 - 200 - 6 =
// 394 across, 400 - 150 - 6 = 244 down. The parts must neither overlap nor leave a gap.
TEST(BrowseLayout, PlacesThePartsOfEachView) {
    BrowseLayout layout;
    layout.setPanelSize(600, 400);
    layout.setBarreLeft(200);
    layout.setBarreTop(150);

    // Without a bar the one visible part takes the whole area and the stored splits have no effect
    // on it; the single view below does the same with the record.
    layout.setFormMode(kGridView);
    BrowseLayout::Placement p = layout.place();
    EXPECT_TRUE(p.listVisible);
    EXPECT_FALSE(p.barVisible);
    EXPECT_FALSE(p.recordVisible);
    EXPECT_EQ(p.list, QRect(0, 0, 600, 400));

    layout.setFormMode(kVerticalView);
    p = layout.place();
    EXPECT_EQ(p.list, QRect(0, 0, 200, 400));
    EXPECT_EQ(p.bar, QRect(200, 0, 6, 400));
    EXPECT_EQ(p.record, QRect(206, 0, 394, 400));

    layout.setFormMode(kHorizontalView);
    p = layout.place();
    EXPECT_EQ(p.list, QRect(0, 0, 600, 150));
    EXPECT_EQ(p.bar, QRect(0, 150, 600, 6));
    EXPECT_EQ(p.record, QRect(0, 156, 600, 244));

    layout.setFormMode(kSingleView);
    p = layout.place();
    EXPECT_FALSE(p.listVisible);
    EXPECT_FALSE(p.barVisible);
    EXPECT_TRUE(p.recordVisible);
    EXPECT_EQ(p.record, QRect(0, 0, 600, 400));

    // A stored view the program never wrote is the default one.
    layout.setFormMode(7);
    // Values on either side of the known modes, 7 and -1, are both replaced when they are set, so
    // the layout never reports a mode it cannot place.
    EXPECT_EQ(layout.formMode(), kVerticalView);
    layout.setFormMode(-1);
    EXPECT_EQ(layout.formMode(), kVerticalView);
}

// --- The frame ---

class FrameTest : public test::FormsTest {
protected:
    // Builds the frame without showing it. The name serves as the object name and as the settings
    // section, and every form opened here uses the fixture's one config, so a second form with the
    // same name reads what the first one saved.
    std::unique_ptr<TForm_Base> open(const char* name = "Form_codep") {
        auto form = std::make_unique<TForm_Base>(QString::fromLatin1(name), nullptr, config.get());
        return form;
    }
    // Prepares a section as an earlier run would have left it. Call it before open(), since the
    // stored geometry is already in force when the constructor returns.
    void writeSection(const char* name, std::initializer_list<std::pair<const char*, int>> keys) {
        for (auto [key, value] : keys) config->writeInteger(name, key, value);
    }
    // The fallback of -999 matches no value the tests expect, so a key that was not written fails
    // the comparison and does not pass for a stored 0 or 1.
    int stored(const char* name, const char* key) { return config->readInteger(name, key, -999); }
    // Delivers the event straight to the widget and returns once it has been handled, so the split
    // can be checked on the next line without running the event loop. The position is in the
    // target's own coordinates.
    static void sendMouse(QWidget* target, QEvent::Type type, QPoint at) {
        // Qt reports in buttons() what is still held after the event: nothing for a release, the
        // left button for a press or a drag.
        const Qt::MouseButtons buttons = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
        QMouseEvent event(type, QPointF(at), target->mapToGlobal(QPointF(at)), Qt::LeftButton, buttons,
                          Qt::NoModifier);
        QCoreApplication::sendEvent(target, &event);
    }
};

// Follows the defaults from the constructor to the laid-out window. Position, size, view and state
// hold before show(); the panels' geometry is read only after show and activation, when the layout
// has given them their sizes.
TEST_F(FrameTest, AMissingSectionGivesA640By480WindowAtTheTopLeftSplitInTheMiddle) {
    auto form = open();
    EXPECT_EQ(form->objectName(), "Form_codep");
    EXPECT_EQ(form->pos(), QPoint(0, 0));
    EXPECT_EQ(form->size(), QSize(640, 480));
    EXPECT_EQ(form->Form_Mode(), kVerticalView);
    // 1 stands for an ordinary window here; a maximised one gives 2.
    EXPECT_EQ(form->windowStateCode(), 1);
    form->show();
    test::FormsTest::activate(*form);
    EXPECT_EQ(form->Panel_donnees->width(), 640);
    // Half the width less the bar's 6 pixels: 320 - 6 = 314. The bar then covers 314 to 319 and
    // the record starts at 320 with the remaining 320 pixels.
    EXPECT_EQ(form->Barre_Left(), 640 / 2 - 6);
    // The height depends on what the layout leaves for this panel, so the expectation is worked
    // out from the panel and not written as a number.
    EXPECT_EQ(form->Barre_Top(), form->Panel_donnees->height() / 2 - 6);
    EXPECT_EQ(form->Panel_gauche_haut->geometry(), QRect(0, 0, 314, form->Panel_donnees->height()));
    EXPECT_EQ(form->Panel_barre->geometry().x(), 314);
    EXPECT_EQ(form->Panel_barre->width(), 6);
    EXPECT_EQ(form->Panel_droite_bas->geometry().x(), 320);
    EXPECT_EQ(form->Panel_droite_bas->width(), 320);
    EXPECT_EQ(form->Panel_boutons_1->height(), 28);
    EXPECT_TRUE(form->Vertical1->isChecked());
    EXPECT_EQ(form->Panel_barre->cursor().shape(), Qt::SplitHCursor);
}

// Moves, resizes and drags in one form, closes it, then opens another under the same name. The
// inner block destroys the first form before the second exists, so whatever comes back can only
// have come through the settings.
TEST_F(FrameTest, GeometryAndViewComeBackAtTheNextOpening) {
    {
        auto form = open();
        form->show();
        test::FormsTest::activate(*form);
        form->move(40, 30);
        form->resize(700, 500);
        form->SpeedButton_HorizontalClick();
        // Calls the handlers directly with positions relative to the bar. In the horizontal view
        // only y matters: from 2 to 52 moves the split down by 50, which makes it differ from the
        // default and shows that the dragged value is the one saved.
        form->Panel_barreMouseDown(QPoint(0, 2));
        form->Panel_barreMouseMove(QPoint(0, 52));
        form->Panel_barreMouseUp(QPoint(0, 52));
        // close() is what writes the section, so it has to come before the stored values are read.
        EXPECT_TRUE(form->close());
    }
    EXPECT_EQ(stored("Form_codep", "WindowState"), 1);
    EXPECT_EQ(stored("Form_codep", "X_Position"), 40);
    EXPECT_EQ(stored("Form_codep", "Y_Position"), 30);
    EXPECT_EQ(stored("Form_codep", "Form_Width"), 700);
    EXPECT_EQ(stored("Form_codep", "Form_Height"), 500);
    EXPECT_EQ(stored("Form_codep", "View_Mode"), 2);
    // Read back without an expected number, because the default split depends on the panel's
    // height; the second form is compared with these values instead. The key strings are part of
    // the settings format and must match the ones the form writes, letter for letter.
    const int top = stored("Form_codep", "Horizonal_Bar");
    const int left = stored("Form_codep", "Vertical_Bar");

    auto again = open();
    EXPECT_EQ(again->pos(), QPoint(40, 30));
    EXPECT_EQ(again->size(), QSize(700, 500));
    EXPECT_EQ(again->Form_Mode(), kHorizontalView);
    // Checked before show(), so the splits come from the settings and not from a computation at
    // activation.
    EXPECT_EQ(again->Barre_Top(), top);
    EXPECT_EQ(again->Barre_Left(), left);
    again->show();
    test::FormsTest::activate(*again);
    EXPECT_TRUE(again->Horizontal1->isChecked());
    EXPECT_FALSE(again->Vertical1->isChecked());
    EXPECT_EQ(again->Panel_gauche_haut->height(), top);
    EXPECT_EQ(again->Panel_barre->cursor().shape(), Qt::SplitVCursor);
}

// The bounds saved for a maximised window are the ones it returns to when restored, not those of
// the full screen. Otherwise a window closed maximised would come back screen-sized after being
// restored.
TEST_F(FrameTest, AWindowClosedMaximisedOpensMaximisedWithItsNormalBounds) {
    writeSection("Form_parag",
                 {{"X_Position", 50}, {"Y_Position", 60}, {"Form_Width", 500}, {"Form_Height", 400}});
    {
        auto form = open("Form_parag");
        form->show();
        form->showMaximized();
        EXPECT_EQ(form->windowStateCode(), 2);
        EXPECT_TRUE(form->close());
    }
    EXPECT_EQ(stored("Form_parag", "WindowState"), 2);
    EXPECT_EQ(stored("Form_parag", "X_Position"), 50);
    EXPECT_EQ(stored("Form_parag", "Y_Position"), 60);
    EXPECT_EQ(stored("Form_parag", "Form_Width"), 500);
    EXPECT_EQ(stored("Form_parag", "Form_Height"), 400);

    auto again = open("Form_parag");
    EXPECT_EQ(again->windowStateCode(), 2);
    // The window already counts as maximised here, so size() would not do: normalGeometry() gives
    // the bounds it would be restored to.
    EXPECT_EQ(again->normalGeometry().size(), QSize(500, 400));
    again->show();
    EXPECT_TRUE(again->isMaximized());
    // A second round without ever restoring the window: the normal bounds must survive being read
    // and saved again while it stays maximised.
    EXPECT_TRUE(again->close());
    EXPECT_EQ(stored("Form_parag", "WindowState"), 2);
    EXPECT_EQ(stored("Form_parag", "Form_Width"), 500);
    EXPECT_EQ(stored("Form_parag", "X_Position"), 50);
}

// Codes 0, 1 and 2 are taken as stored; others, tried here with 5 and -1, open as 1.
TEST_F(FrameTest, WindowStateCodesAndUnknownValues) {
    struct Case {
        int stored;
        int state;  // as windowStateCode() gives it
    };
    for (Case c : {Case{0, 0}, Case{1, 1}, Case{2, 2}, Case{5, 1}, Case{-1, 1}}) {
        // Rewritten on each pass before the form is built, since the same section serves all the
        // cases.
        writeSection("Form_Corresp", {{"WindowState", c.stored}});
        auto form = open("Form_Corresp");
        EXPECT_EQ(form->windowStateCode(), c.state) << "WindowState=" << c.stored;
    }
}

// At a width of 800 the stored 600 is below the limit of 780 and is kept. At 400 the limit becomes
// 400 - 20 = 380, so the splitter moves there and the record is left 400 - 380 - 6 = 14 pixels.
TEST_F(FrameTest, ShrinkingTheWindowPullsTheSplitterTwentyPixelsBeforeTheEdge) {
    writeSection("Form_codep", {{"Form_Width", 800}, {"Vertical_Bar", 600}, {"View_Mode", 1}});
    auto form = open();
    form->show();
    test::FormsTest::activate(*form);
    EXPECT_EQ(form->Barre_Left(), 600);
    form->resize(400, 480);
    // Lets pending resize and layout events run before the panels are measured.
    QCoreApplication::processEvents();
    EXPECT_EQ(form->Panel_donnees->width(), 400);
    EXPECT_EQ(form->Barre_Left(), 380);
    EXPECT_EQ(form->Panel_gauche_haut->width(), 380);
    EXPECT_EQ(form->Panel_droite_bas->width(), 400 - 380 - 6);
}

// Runs real mouse events through the bar widget, where the layout tests above call the arithmetic
// directly. Besides the split it checks that the bar and the list panel follow at every move, not
// just at the release.
TEST_F(FrameTest, TheMouseDragsTheBarAndStopsAtTheLimits) {
    auto form = open();
    form->show();
    test::FormsTest::activate(*form);
    QWidget* bar = form->Panel_barre;
    struct Step {
        int dx;        // pointer move from the grab point, relative to the bar where it is now
        int expected;  // Barre_Left afterwards
    };
    sendMouse(bar, QEvent::MouseButtonPress, QPoint(3, 50));
    // Each step starts where the last one ended, because the pointer is given relative to the
    // moved bar: 314 + 100 = 414, 414 - 50 = 364, then 620 (640 - 20), then 10, then 10 + 25 = 35.
    // The last step shows that a bar stopped at a limit can be dragged away again within the same
    // drag.
    for (Step s : {Step{100, 414}, Step{-50, 364}, Step{1000, 620}, Step{-2000, 10}, Step{25, 35}}) {
        sendMouse(bar, QEvent::MouseMove, QPoint(3 + s.dx, 50));
        EXPECT_EQ(form->Barre_Left(), s.expected) << "move by " << s.dx;
        EXPECT_EQ(bar->x(), s.expected);
        EXPECT_EQ(form->Panel_gauche_haut->width(), s.expected);
    }
    sendMouse(bar, QEvent::MouseButtonRelease, QPoint(3, 50));
    EXPECT_FALSE(form->browseLayout().dragging());
    // Without a button held the bar stays where it is.
    sendMouse(bar, QEvent::MouseMove, QPoint(200, 50));
    EXPECT_EQ(form->Barre_Left(), 35);
}

TEST_F(FrameTest, EachViewShowsItsPartsAndTicksItsEntry) {
    auto form = open();
    form->show();
    test::FormsTest::activate(*form);
    struct Case {
        QAction* entry;
        int mode;
        bool list, bar, record;
    };
    // The frame opens in the vertical view, so that one comes last; placed first, its entry would
    // already be ticked and the trigger would change nothing.
    for (Case c : {Case{form->En_grille1, kGridView, true, false, false},
                   Case{form->Mono_fiche1, kSingleView, false, false, true},
                   Case{form->Horizontal1, kHorizontalView, true, true, true},
                   Case{form->Vertical1, kVerticalView, true, true, true}}) {
        c.entry->trigger();
        EXPECT_EQ(form->Form_Mode(), c.mode);
        EXPECT_EQ(form->Panel_gauche_haut->isVisible(), c.list) << c.mode;
        EXPECT_EQ(form->Panel_barre->isVisible(), c.bar) << c.mode;
        EXPECT_EQ(form->Panel_droite_bas->isVisible(), c.record) << c.mode;
        // Goes through all four entries so that the old tick is seen to go as well as the new one
        // to appear.
        for (QAction* view : {form->En_grille1, form->Vertical1, form->Horizontal1, form->Mono_fiche1})
            EXPECT_EQ(view->isChecked(), view == c.entry) << view->objectName().toStdString();
        if (c.mode == kGridView) {
            EXPECT_EQ(form->Panel_gauche_haut->size(), form->Panel_donnees->size());
        }
        if (c.mode == kSingleView) {
            EXPECT_EQ(form->Panel_droite_bas->size(), form->Panel_donnees->size());
        }
    }
}

// A view chosen while the window is still hidden must not be lost or replaced by the default when
// the window is first activated.
TEST_F(FrameTest, AViewSetBeforeShowingIsAppliedAtActivation) {
    auto form = open();
    form->setFormMode(kSingleView);
    form->show();
    test::FormsTest::activate(*form);
    EXPECT_FALSE(form->Panel_gauche_haut->isVisible());
    EXPECT_TRUE(form->Panel_droite_bas->isVisible());
    EXPECT_TRUE(form->Mono_fiche1->isChecked());
}

TEST_F(FrameTest, MenusButtonsAndHints) {
    auto form = open();
    QStringList titles;
    for (QAction* a : form->menuBar()->actions()) titles << a->text();
    EXPECT_EQ(titles, QStringList({"&Fiches", "&Navigation", "&Affichage", "&Impression", "&Tri", "&?"}));
    // Lists a menu's texts in order, with "-" for a separator, so one comparison covers wording,
    // order and grouping. The ampersands are kept because they set the keyboard mnemonics.
    auto entries = [](QMenu* m) {
        QStringList texts;
        for (QAction* a : m->actions()) texts << (a->isSeparator() ? QStringLiteral("-") : a->text());
        return texts;
    };
    EXPECT_EQ(entries(form->Menu_fiches), QStringList({"&Nouveau", "&Supprime", "-", "&Quitte"}));
    EXPECT_EQ(entries(form->Menu_navigation),
              QStringList({"&Premier", "P&récédent", "&Suivant", "&Dernier"}));
    EXPECT_EQ(entries(form->Menu_affichage),
              QStringList({"&En grille", "&Vertical", "&Horizontal", "&Mono fiche"}));
    EXPECT_EQ(entries(form->Menu_aide), QStringList({"&Aide", "A &Propos"}));
    EXPECT_EQ(form->Nouveau1->shortcut(), QKeySequence(QStringLiteral("Ctrl+N")));
    EXPECT_EQ(form->Quitte1->shortcut(), QKeySequence(QStringLiteral("Ctrl+Q")));

    struct Button {
        QToolButton* button;
        const char* name;
        const char* hint;
    };
    for (Button b : {Button{form->SpeedButton_insert, "SpeedButton_insert", "Ajoute un enregistrement"},
                     Button{form->SpeedButton_del, "SpeedButton_del", "Efface l'enregistrement courant"},
                     Button{form->SpeedButton_prev, "SpeedButton_prev", "Enregistrement précédent"},
                     Button{form->SpeedButton_next, "SpeedButton_next", "Enregistrement suivant"},
                     Button{form->SpeedButton3, "SpeedButton3", "Termine le traitement des paragraphes"},
                     Button{form->SpeedButton2, "SpeedButton2", "Aide"}}) {
        EXPECT_EQ(b.button->objectName(), b.name);
        // The hints hold accented letters, so the bytes are decoded as UTF-8 explicitly.
        EXPECT_EQ(b.button->toolTip(), QString::fromUtf8(b.hint));
        // An icon without an image gives a null pixmap, so this catches a button whose glyph was
        // not found.
        EXPECT_FALSE(b.button->icon().pixmap(20, 20).isNull()) << b.name;
    }
    EXPECT_EQ(form->Panel_barre->toolTip(), "Faites glisser la barre pour déplacer la limite");
    EXPECT_FALSE(form->DBNavigator1->isVisible());
    EXPECT_EQ(form->DBNavigator1->objectName(), "DBNavigator1");
}

TEST(ButtonGlyphs, EveryGlyphTheWindowsUseIsBundled) {
    // Pixmaps need an application object, and this plain TEST has no fixture to set one up.
    test::application();
    for (const char* name : {"list-add", "list-remove", "go-previous", "go-next", "application-exit",
                             "help-contents", "edit-find", "mail-send-receive", "mail-message"}) {
        EXPECT_TRUE(hasBundledGlyph(QString::fromLatin1(name))) << name;
        EXPECT_FALSE(buttonGlyph(QString::fromLatin1(name)).pixmap(24, 24).isNull()) << name;
    }
    // An unknown name and an empty one are answered with false, so a caller can ask before using a
    // glyph.
    EXPECT_FALSE(hasBundledGlyph(QStringLiteral("no-such-glyph")));
    EXPECT_FALSE(hasBundledGlyph(QString()));
}

// Counts the tool-tip requests that reach the application's filters after the frame's own.
class ToolTipProbe : public QObject {
public:
    // Qt calls an object's filters starting with the one installed last, and a filter that returns
    // true stops the rest. A probe therefore counts just the requests that no later filter has
    // swallowed, so the moment it is created matters.
    explicit ToolTipProbe(QObject* target) : target_(target) { qApp->installEventFilter(this); }
    ~ToolTipProbe() override { qApp->removeEventFilter(this); }
    int seen = 0;

protected:
    // A filter on the application sees the events of other objects too, hence the comparison with
    // the target. Returning false lets the event go on, so the probe watches without changing what
    // happens.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == target_ && event->type() == QEvent::ToolTip) ++seen;
        return false;
    }

private:
    // Not owned, and used only to compare addresses.
    QObject* target_;
};

// Asks for the same button's tip with the switch on, off and on again: the count goes 1, 1, 2. The
// widget outside the frame is asked while tips are off and must still get its request, so the
// switch may not act on the whole application.
TEST_F(FrameTest, ToolTipsCanBeSwitchedOff) {
    auto form = open();
    form->show();
    QToolButton* button = form->SpeedButton_insert;
    QWidget outside;  // another window keeps its tool-tips
    ToolTipProbe probe(button);
    ToolTipProbe outsideProbe(&outside);
    auto ask = [](QWidget* widget) {
        QHelpEvent event(QEvent::ToolTip, QPoint(5, 5), widget->mapToGlobal(QPoint(5, 5)));
        QCoreApplication::sendEvent(widget, &event);
    };
    ask(button);
    EXPECT_EQ(probe.seen, 1);
    form->setToolTipsEnabled(false);
    EXPECT_FALSE(form->toolTipsEnabled());
    ask(button);
    ask(&outside);
    EXPECT_EQ(probe.seen, 1);
    EXPECT_EQ(outsideProbe.seen, 1);
    form->setToolTipsEnabled(true);
    ask(button);
    EXPECT_EQ(probe.seen, 2);
    // Closes any tip the requests brought up, so that it does not stay on screen into the next
    // test.
    QToolTip::hideText();
}

// --- Record commands ---

class FrameRecordsTest : public FrameTest {
protected:
    // The base comes first because it provides the tables and the config. The rows are ordered by
    // NUMDESTI, giving Martin, Dupont, Bernard; this is neither alphabetical nor reversed, so a
    // wrong index would show in the moves. The cursor is left on Martin before the form is
    // attached.
    void SetUp() override {
        FrameTest::SetUp();
        addAddress({{"NUMDESTI", "1"}, {"DESTINATAI", "Martin"}});
        addAddress({{"NUMDESTI", "2"}, {"DESTINATAI", "Dupont"}});
        addAddress({{"NUMDESTI", "3"}, {"DESTINATAI", "Bernard"}});
        data.Table_adrs.setIndexName("NUMDESTI");
        data.Table_adrs.first();
        source = std::make_unique<DataSource>(data.Table_adrs);
        form = open();
        form->setDataSource(source.get());
    }
    // Takes things down in the reverse order: the form uses the source, and the source refers to a
    // table of the base fixture.
    void TearDown() override {
        form.reset();
        source.reset();
        FrameTest::TearDown();
    }
    // Reads the table itself and not a control, so the tests see where the commands put the shared
    // cursor.
    std::string current() { return data.Table_adrs.value("DESTINATAI"); }
    // Declared before the form so that, by C++ member order, it is also destroyed after it.
    std::unique_ptr<DataSource> source;
    std::unique_ptr<TForm_Base> form;
};

TEST_F(FrameRecordsTest, AddFromTheGridPostsAnEmptyRowAndShowsItAlone) {
    form->show();
    form->SpeedButton_GridClick();
    form->SpeedButton_insert->click();
    dbase::Table& t = data.Table_adrs;
    // Browse shows the new row has already been posted; the command does not leave the table
    // waiting in an insert. The count confirms it, going from 3 to 4.
    EXPECT_EQ(t.state(), dbase::TableState::Browse);
    EXPECT_EQ(t.visibleCount(), 4u);
    EXPECT_EQ(current(), "");
    EXPECT_NE(t.recNo(), 0u);
    EXPECT_EQ(form->Form_Mode(), kSingleView);
    EXPECT_TRUE(form->Mono_fiche1->isChecked());

    // From a split view the view stays.
    form->SpeedButton_VerticalClick();
    form->Nouveau1->trigger();
    EXPECT_EQ(t.visibleCount(), 5u);
    EXPECT_EQ(form->Form_Mode(), kVerticalView);
    EXPECT_TRUE(fake.messageBoxes.shown().empty());
}

TEST_F(FrameRecordsTest, DeleteAsksFirstAndCancelKeepsTheRow) {
    // The answer is queued before the click, since the question is asked and answered inside it.
    fake.messageBoxes.reply(MessageButton::Cancel);
    form->SpeedButton_del->click();
    // ASSERT, because the next line indexes the list and must not run when no box was shown.
    ASSERT_EQ(fake.messageBoxes.texts(), QStringList({"Supprimer l'enregistrement ?"}));
    EXPECT_EQ(fake.messageBoxes.shown()[0].buttons, MessageButton::Ok | MessageButton::Cancel);
    EXPECT_EQ(data.Table_adrs.visibleCount(), 3u);
    EXPECT_EQ(current(), "Martin");

    fake.messageBoxes.reply(MessageButton::Ok);
    form->Supprime1->trigger();
    EXPECT_EQ(fake.messageBoxes.shown().size(), 2u);
    EXPECT_EQ(data.Table_adrs.visibleCount(), 2u);
    // Once Martin is gone the cursor stands on the row that followed it.
    EXPECT_EQ(current(), "Dupont");
}

// Mixes buttons, menu entries and direct handler calls, which must all move the same cursor. The
// steps form one chain, each starting from the row the previous one reached, so their order cannot
// be changed without changing the expected names.
TEST_F(FrameRecordsTest, MovesThroughTheTable) {
    struct Step {
        std::function<void()> command;
        const char* expected;
    };
    const std::vector<Step> steps = {
        {[&] { form->SpeedButton_next->click(); }, "Dupont"},
        {[&] { form->Suivant1->trigger(); }, "Bernard"},
        {[&] { form->SpeedButton_next->click(); }, "Bernard"},  // at the end: stays
        {[&] { form->Precedent1->trigger(); }, "Dupont"},
        {[&] { form->Premier1->trigger(); }, "Martin"},
        {[&] { form->SpeedButton_prev->click(); }, "Martin"},
        {[&] { form->MenuItem14Click(); }, "Bernard"},
        {[&] { form->MenuItem11Click(); }, "Martin"},
    };
    for (size_t i = 0; i < steps.size(); ++i) {
        steps[i].command();
        EXPECT_EQ(current(), steps[i].expected) << "step " << i;
    }
}

// The tables are closed while the form is still attached to them. Delete must give up before
// asking its question, and no command may reopen the table.
TEST_F(FrameRecordsTest, CommandsOnClosedTablesDoNothing) {
    data.close_tables();
    form->SpeedButton_insert->click();
    form->SpeedButton_next->click();
    form->SpeedButton_del->click();
    EXPECT_TRUE(fake.messageBoxes.shown().empty());
    EXPECT_FALSE(data.Table_adrs.isOpen());
}

TEST_F(FrameRecordsTest, HelpOpensAtTheFocusedControlsContextElseTheWindows) {
    TForm_Base::setHelpContext(form.get(), 500);
    TForm_Base::setHelpContext(form->Panel_droite_bas, 520);
    // The edits belong to their panels and go with the form, which TearDown resets before the
    // source they read from.
    auto* edit = new DBEdit(*source, QStringLiteral("DESTINATAI"), form->Panel_droite_bas);
    auto* other = new DBEdit(*source, QStringLiteral("VILLE"), form->Panel_gauche_haut);
    TForm_Base::setHelpContext(other, 530);
    // Keyboard focus needs a visible, active window, so the activation is processed before any
    // setFocus().
    form->show();
    form->activateWindow();
    QCoreApplication::processEvents();

    // Showing the window may have given focus to a control, whose context would then win over the
    // window's own 500.
    if (QWidget* focused = QApplication::focusWidget()) focused->clearFocus();
    form->SpeedButton2->click();  // nothing focused
    other->setFocus();
    form->Aide1->trigger();
    edit->setFocus();  // no context of its own: its panel's
    form->SpeedButton2Click();
    // In order: no focus gives the window's 500, the edit with its own context gives 530, and the
    // one without climbs to its panel's 520.
    const auto& openings = fake.helpViewer.openings();
    ASSERT_EQ(openings.size(), 3u);
    EXPECT_EQ(openings[0].context, 500);
    EXPECT_EQ(openings[1].context, 530);
    EXPECT_EQ(openings[2].context, 520);
}

TEST_F(FrameRecordsTest, AboutAndClose) {
    int abouts = 0;
    form->A_propos1->trigger();  // none provided: nothing happens
    form->showAbout = [&] { ++abouts; };
    form->A_propos1->trigger();
    EXPECT_EQ(abouts, 1);

    form->show();
    // Leaving by the menu must go through the same saving as close(): had nothing been written,
    // stored() would give -999 and not 640.
    form->Quitte1->trigger();
    EXPECT_FALSE(form->isVisible());
    EXPECT_EQ(stored("Form_codep", "Form_Width"), 640);
}

TEST_F(FrameTest, AnUnwritableSettingsFileIsToldAndTheWindowClosesAllTheSame) {
    // A folder in the place of the settings file: nothing can be written there.
    std::filesystem::create_directory(dir.path() / "blocked.ini");
    // Declared before the form, which keeps using it through a plain pointer until it is
    // destroyed.
    Config blocked(dir.path() / "blocked.ini");
    // Built directly, because open() would pass the fixture's writable config.
    TForm_Base form(QStringLiteral("Form_codep"), nullptr, &blocked);
    form.show();
    fake.messageBoxes.reply(MessageButton::Ok);
    // A failed save is reported once but does not veto the closing; otherwise the user could not
    // get out of the window.
    EXPECT_TRUE(form.close());
    ASSERT_EQ(fake.messageBoxes.shown().size(), 1u);
    EXPECT_EQ(fake.messageBoxes.shown()[0].kind, MessageKind::Error);
    EXPECT_FALSE(fake.messageBoxes.shown()[0].text.isEmpty());
}

}  // namespace
}  // namespace missiva
