// The postal-code controls of the "Adresse" page: the town filled in from the postal code
// (automatically with "Mode Auto", or with "-> Ville"), pairs learnt from the addresses typed
// ("Met à Jour  la table"), and the look-up window, also opened from "&Outils" to browse the table.
#pragma once

#include <QObject>
#include <QPointer>
#include <functional>
#include <memory>
#include <string>

#include "postal_code_directory.h"

class QAbstractButton;
class QCheckBox;
class QLineEdit;
class QToolButton;
class QWidget;

namespace missiva {

class Config;
class DataSource;
class TDataModule1;
class TForm_adrs;
class TForm_codep;
struct Settings;

class PostalCodeControls : public QObject {
    Q_OBJECT

public:
    // Builds the controls in the page's "Panel_codep_controls" (or a panel of its own at the bottom of
    // the "Adresse" page when the page has none) and follows the page's "DBEdit_code_po", "DBEdit_ville"
    // and "DBEdit_codepays". `config` is where the look-up window keeps its geometry (the program's
    // configuration when nullptr). The object belongs to the window.
    PostalCodeControls(TForm_adrs& form, TDataModule1& data, Settings& settings, Config* config = nullptr);

    // --- Handlers ---
    int posit_codep();  // the match state of the current address (0, 1 or 2)
    void SpeedButton_cp_vilClick();
    void DBEdit_code_postChange();
    void DBEdit_VilleChange();
    void SpeedButton_mj_cpClick();
    void SpeedButton_rech_cpClick();
    void FichierdesCodesPostaux1Click();

    QWidget* Panel_codep_controls;
    QToolButton* SpeedButton_cp_vil;   // "-> Ville"
    QToolButton* SpeedButton_mj_cp;    // "Met à Jour  la table"
    QToolButton* SpeedButton_rech_cp;  // "Recherche"
    QCheckBox* CheckBox_auto_cp;       // "Mode Auto"

    // Called on the window before it is shown, so that a test can look at it (and in production, nothing).
    std::function<void(TForm_codep&)> onWindowCreated;

private:
    QString addressCode() const;
    QString addressTown() const;
    void updateLearnButton(CodeMatch match);
    bool putAddressInEditMode();
    std::unique_ptr<TForm_codep> makeWindow(int searchPanelHeight, int view);
    void afterWindow(const std::string& indexBefore);

    TForm_adrs& form_;
    TDataModule1& data_;
    Settings& settings_;
    Config* config_;
    PostalCodeDirectory directory_;
    QPointer<QLineEdit> codeEdit_, townEdit_, countryEdit_;
};

// Attaches the postal-code controls to the main window; they live as long as it does.
PostalCodeControls* attachPostalCodes(TForm_adrs& form, TDataModule1& data, Settings& settings,
                                      Config* config = nullptr);

}  // namespace missiva
