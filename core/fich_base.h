// TForm_Base, the frame of the five browse windows: a data area holding a list part and a record part
// in four views with a splitter bar, a button bar, the record-command menus, a hidden record navigator
// through which the commands go, and the window's position, size and view kept in missiva.ini under a
// section named after the window (its object name).
#pragma once

#include <QFrame>
#include <QMainWindow>
#include <QString>
#include <functional>

#include "browse_layout.h"
#include "window_geometry.h"

class QAction;
class QHBoxLayout;
class QMenu;
class QToolButton;

namespace missiva {

class Config;
class DataSource;
class DBNavigator;

class TForm_Base : public QMainWindow {
    Q_OBJECT

public:
    // `name` is the object name and the configuration section ("Form_adrs"); `config` defaults to the
    // program's own (open_config()). FormCreate runs here: the stored geometry is applied at once.
    explicit TForm_Base(const QString& name, QWidget* parent = nullptr, Config* config = nullptr);
    ~TForm_Base() override;

    // The table the record commands work on (through DBNavigator1); not owned.
    void setDataSource(DataSource* source);
    DataSource* dataSource() const;

    // Frame state. A caller may set the view before showing the window: activation applies it.
    int Form_Mode() const { return layout_.formMode(); }
    void setFormMode(int mode) { layout_.setFormMode(mode); }
    int Barre_Left() const { return layout_.barreLeft(); }
    int Barre_Top() const { return layout_.barreTop(); }
    const BrowseLayout& browseLayout() const { return layout_; }
    // The window state as WindowState stores it: 0 minimised, 1 normal, 2 maximised.
    int windowStateCode() const;

    // Shows the view `mode` (0 to 3) as its "&Affichage" entry does.
    void applyView(int mode);

    // Help contexts: the help button opens the one of the focused control (or of its nearest parent
    // that has one), else the window's own.
    static void setHelpContext(QWidget* widget, int context);
    static int helpContext(const QWidget* widget);
    int focusedHelpContext() const;

    // The window's tool-tips (button hints, bar hint) on or off.
    virtual void setToolTipsEnabled(bool on);
    bool toolTipsEnabled() const { return toolTips_; }

    // The about box, provided by the start-up.
    std::function<void()> showAbout;

    // --- Handlers, under the names the windows have always used ---
    void FormCreate();  // reads and applies the stored geometry; may run again to re-apply it
    virtual void FormActivate();
    virtual void FormDeactivate() {}
    void FormResize();
    void FormClose();  // writes the geometry; the window closes afterwards unless canClose() refuses
    void SpeedButton_GridClick();
    void SpeedButton_VerticalClick();
    void SpeedButton_HorizontalClick();
    void SpeedButton_FicheClick();
    void Panel_barreMouseDown(QPoint onBar);
    void Panel_barreMouseMove(QPoint onBar);
    void Panel_barreMouseUp(QPoint onBar);
    virtual void SpeedButton_insertClick();  // add: insert and post at once; grid → single record
    virtual void SpeedButton_delClick();     // delete after "Supprimer l'enregistrement ?"
    void SpeedButton_prevClick();
    void SpeedButton_nextClick();
    void MenuItem11Click();    // first
    void MenuItem14Click();    // last
    void SpeedButton3Click();  // close
    void SpeedButton2Click();  // help
    void MenuItem34Click();    // about
    void panel_donneesdessine();
    void enddr_resiz();

    // --- Parts (object names as the member names) ---
    QWidget* Panel_boutons_1;    // button bar, 28 pixels high
    QHBoxLayout* boutonsLayout;  // its row: windows add their buttons here
    QToolButton* SpeedButton_insert;
    QToolButton* SpeedButton_del;
    QToolButton* SpeedButton_prev;
    QToolButton* SpeedButton_next;
    QToolButton* SpeedButton3;
    QToolButton* SpeedButton2;
    DBNavigator* DBNavigator1;  // hidden
    QWidget* Panel_donnees;
    QWidget* Panel_gauche_haut;
    QWidget* Panel_droite_bas;
    QFrame* Panel_barre;

    QMenu* Menu_fiches;
    QMenu* Menu_navigation;
    QMenu* Menu_affichage;
    QMenu* Menu_impression;
    QMenu* Menu_tri;
    QMenu* Menu_aide;
    QAction* Nouveau1;
    QAction* Supprime1;
    QAction* Quitte1;
    QAction* Premier1;
    QAction* Precedent1;
    QAction* Suivant1;
    QAction* Dernier1;
    QAction* En_grille1;
    QAction* Vertical1;
    QAction* Horizontal1;
    QAction* Mono_fiche1;
    QAction* Aide1;
    QAction* A_propos1;

    // A frame button: flat, with its glyph (buttonGlyph) and its hint as tool-tip.
    QToolButton* makeButton(const QString& objectName, const QString& glyph, const QString& hint);

protected:
    // Asked after FormClose when the window is about to close; false keeps it open.
    virtual bool canClose() { return true; }
    // Told after each view is shown, so that a window can show what belongs to one view only.
    virtual void viewShown(int /*mode*/) {}
    Config& config() const { return *config_; }

    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QSize dataAreaSize();
    void rememberNormalBounds();
    QRect normalBounds() const;
    void buildMenus();
    void showViewCursor();

    Config* config_;
    BrowseLayout layout_;
    bool toolTips_ = true;
    QRect normalBounds_;  // position (frame) and size of the window when last in the normal state
};

}  // namespace missiva
