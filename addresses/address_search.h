// The search panel of the main window: the field choice, the value typed (one nearest-key search per
// keystroke), the letter and digit buttons, the arrows, and the panel's two layouts. It lives in the
// window's Panel_recherche, above the address grid or, in the single-record view, above the record part.
#pragma once

#include <QObject>
#include <QString>
#include <array>
#include <functional>

class QComboBox;
class QKeyEvent;
class QLabel;
class QLineEdit;
class QToolButton;
class QWidget;

namespace missiva {

class TForm_adrs;
class TDataModule1;
struct Settings;

class TAddressSearch : public QObject {
    Q_OBJECT

public:
    static constexpr int kLetterRowWidth = 270;  // W1: the "A" to "Z" row

    // Parented to the window; builds the panel (hidden) and takes over the button "Recherche une fiche".
    TAddressSearch(TForm_adrs& form, TDataModule1& data);

    // --- Handlers, under the window's names ---
    void SpeedButton_RechClick();             // shows or hides the panel
    void ComboBox_rechChange();               // the field choice changed
    void Edit_rechChange();                   // the typed value changed
    void SpeedButton_AClick(QToolButton* b);  // a letter or digit button
    bool Edit_rechKeyDown(QKeyEvent* event);  // arrows; true when the key was taken
    void recherche();                         // the search itself
    void aff_rech();                          // the current correspondent's value, all selected
    void mform_rech();                        // lays the panel out

    bool panelShown() const { return shown_; }
    bool stackedLayout() const { return stacked_; }
    // Laying out the letter panel belongs to the letters' part: it sets this to be told when the panel
    // is shown or hidden while the "Courriers" tab is on screen.
    std::function<void()> onLettersLayout;

    QWidget* Panel_recherche;
    QLabel* Label_rech;  // "Rechercher par .: "
    QComboBox* ComboBox_rech;
    QLabel* Label_valeur;  // "Valeur à rechercher"
    QLineEdit* Edit_rech;
    QWidget* Panel_lettres;   // "A" to "Z"
    QWidget* Panel_chiffres;  // "0" to "9"
    std::array<QToolButton*, 26> SpeedButton_lettres{};
    std::array<QToolButton*, 10> SpeedButton_chiffres{};

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void build();
    QWidget* buildButtonRow(const QString& name, const QString& captions, int width, QToolButton** buttons);
    void placePanel();  // in the record part in the single-record view, else in the list part
    void setEditText(const QString& text);

    TForm_adrs& form_;
    TDataModule1& data_;
    bool shown_ = false;
    bool stacked_ = false;
    bool settingText_ = false;  // the edit is being filled by the program, not typed into
    bool searching_ = false;    // the book moves because of the search, not of a navigation
    bool layingOut_ = false;
};

// The entry point: builds the search panel on the window, which owns it.
TAddressSearch* attachAddressSearch(TForm_adrs& form, TDataModule1& data, Settings& settings);

}  // namespace missiva
