// The widgets of the letter editor, built once: the three-row button bar, the ruler with its markers,
// the scroll box holding the ruler and the text area, the hidden insertion holder and the menus. The
// editor (r_edit.cpp) gives them their behaviour; nothing here acts on the text.
#pragma once

#include <QString>
#include <QWidget>
#include <array>

class QAction;
class QComboBox;
class QLabel;
class QLineEdit;
class QMenu;
class QMenuBar;
class QScrollArea;
class QTextEdit;
class QToolButton;

namespace missiva {

// A ruler marker: an indent triangle or a tab corner, dragged by the editor.
class RulerMarker : public QWidget {
    Q_OBJECT
public:
    enum class Shape { FirstIndent, LeftIndent, RightIndent, Tab };
    RulerMarker(Shape shape, QWidget* parent);
    Shape shape() const { return shape_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Shape shape_;
};

// The ruler's face: its baseline and a tick at each default tab position of the text area.
class RulerFace : public QWidget {
    Q_OBJECT
public:
    static constexpr int kHeight = 25;
    static constexpr int kLeftOffset = 6;  // where the text of the area starts
    static constexpr int kTickStep = 48;   // the text area's default tab distance: half an inch
    explicit RulerFace(QWidget* parent);

protected:
    void paintEvent(QPaintEvent* event) override;
};

struct EditorParts {
    QMenuBar* menuBar = nullptr;

    QWidget* SpeedBar = nullptr;
    QWidget* row1 = nullptr;
    QWidget* row2 = nullptr;
    QWidget* row3 = nullptr;
    QComboBox* FontName = nullptr;
    QLineEdit* FontSize = nullptr;
    QWidget* UpDown1 = nullptr;
    QToolButton* UpDownUp = nullptr;
    QToolButton* UpDownDown = nullptr;
    QToolButton* BoldButton = nullptr;
    QToolButton* ItalicButton = nullptr;
    QToolButton* UnderlineButton = nullptr;
    QToolButton* LeftAlign = nullptr;
    QToolButton* CenterAlign = nullptr;
    QToolButton* RightAlign = nullptr;
    QToolButton* BulletsButton = nullptr;
    QToolButton* SpeedButton2 = nullptr;  // insert a paragraph
    QToolButton* SpeedButton4 = nullptr;  // insert a field
    QToolButton* SpeedButton1 = nullptr;  // screen / preview toggle
    QToolButton* SpeedButton9 = nullptr;  // draft print
    QToolButton* SpeedButton5 = nullptr;  // leave
    QLabel* Label_sujet = nullptr;
    QToolButton* PrintButton = nullptr;
    QToolButton* FaxButton = nullptr;
    QToolButton* SpeedButton3 = nullptr;  // e-mail
    QLabel* Label_fichiers = nullptr;
    QToolButton* SpeedButton8 = nullptr;  // view the attachment
    QToolButton* SpeedButton6 = nullptr;  // attach
    QToolButton* SpeedButton7 = nullptr;  // detach

    QWidget* Panel_client = nullptr;  // the area below the bar, where the scroll box is placed by hand
    QScrollArea* ScrollBox1 = nullptr;
    QWidget* ScrollContent = nullptr;
    RulerFace* Ruler = nullptr;
    RulerMarker* FirstInd = nullptr;
    RulerMarker* LeftInd = nullptr;
    RulerMarker* RightInd = nullptr;
    std::array<RulerMarker*, 5> tabMarkers{};  // Image1 .. Image5
    QTextEdit* RichEdit3 = nullptr;            // the hidden insertion holder

    QMenu* Fichier1 = nullptr;
    QAction* EnregistrerSous1 = nullptr;
    QAction* Imprime1 = nullptr;
    QAction* EnvoiparFax1 = nullptr;
    QAction* EnvoiparEmail1 = nullptr;
    QAction* ValideretQuitter1 = nullptr;
    QAction* Quitter1 = nullptr;
    QMenu* Edition1 = nullptr;
    QAction* Annuler1 = nullptr;
    QAction* Couper1 = nullptr;
    QAction* Copier1 = nullptr;
    QAction* Coller1 = nullptr;
    QAction* Effacer1 = nullptr;
    QAction* ToutSelectionner1 = nullptr;
    QMenu* Vue1 = nullptr;
    QAction* Ecran1 = nullptr;
    QAction* Apperu1 = nullptr;
    QMenu* Format1 = nullptr;
    QAction* Police1 = nullptr;
    QAction* Gauche1 = nullptr;
    QAction* Centre1 = nullptr;
    QAction* Droite1 = nullptr;
    QMenu* Insertion1 = nullptr;
    QAction* insreunParagraphe1 = nullptr;
    QAction* Insrefichier1 = nullptr;
    QAction* insreunChamp1 = nullptr;
    QAction* Attacheunfichier1 = nullptr;
    QAction* Supprimelefichierattach1 = nullptr;
    QAction* Visualiselefichierattach1 = nullptr;
    QMenu* Aide_menu = nullptr;
    QAction* Aide1 = nullptr;
    QAction* Propos1 = nullptr;
};

// Builds every part inside `window` (which gets a vertical layout) around the given exchange items,
// which it places: `subject` in row 2, `attachments` in row 3, `area` below the ruler. The hint of each
// control is kept in its "missivaHint" property and shown as its tool-tip.
EditorParts buildEditorParts(QWidget& window, QLineEdit& subject, QComboBox& attachments, QTextEdit& area);

// Shows or hides the tool-tips of every control of `window` that has a hint.
void showHints(QWidget& window, bool on);

}  // namespace missiva
