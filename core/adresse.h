// TForm_adrs, the main window ("MISSIVA : Fichier adresses"): the address book in the browse frame,
// with the program's whole menu bar and button bar, the address grid, the name strip and the record
// pages. The start-up and the shutdown reach it through the callbacks below; the pages of the later
// features are here, named, and filled by their own controllers.
#pragma once

#include <QPointer>
#include <QString>
#include <vector>
#include <functional>

#include "fich_base.h"

class QTabWidget;
class QLabel;

namespace missiva {

class DBGrid;
class DBMemo;
class TDataModule1;

class TForm_adrs : public TForm_Base {
    Q_OBJECT

public:
    explicit TForm_adrs(TDataModule1& data, QWidget* parent = nullptr);
    // With another configuration than the program's (tests, tools).
    TForm_adrs(TDataModule1& data, Config& config, QWidget* parent = nullptr);
    ~TForm_adrs() override;

    std::function<void()> onFirstActivation;  // called once, at the first activation of the window
    std::function<void()> onActivation;       // called at every activation (after onFirstActivation)
    std::function<bool()> onCloseQuery;       // whether the window may close; FormClose runs before it
    // showAbout ("A &Propos") is the frame's.

    void setToolTipsEnabled(bool on) override;  // "Bulles d'aides" and its check mark follow
    void selectLettersTab();                    // the "Courriers" tab
    void refreshViews();                        // FormShow: no effect while the tables are closed
    // Posts the address being edited or inserted; the engine's error is shown and the row stays as it is.
    void test_post();
    QAction* findAction(const QString& objectName);
    // A controller attached from outside (the address pages, search, postal codes, options): owned by the
    // window and deleted first when it goes, while the widgets it watches are still whole.
    template <class Controller>
    Controller* adopt(Controller* controller) {
        controllers_.push_back(controller);
        return controller;
    }

    void FormActivate() override;
    void FormDeactivate() override;

    // Adding and deleting a correspondent (numbering, groups, the letter guard) belong to the address
    // records' part, which sets these; unset, the frame's own commands run.
    std::function<void()> onInsertRecord;
    std::function<void()> onDeleteRecord;
    void SpeedButton_insertClick() override;
    void SpeedButton_delClick() override;

    // The sorts of the "&Tri" menu: the active index of Table_adrs ("NUMDESTI", "NOM", "SOCIETE",
    // "CODE_PO", "VILLE"); "Voir tout le fichier" switches the filter off.
    void setSortIndex(const QString& tag);
    void Voir_toutClick();

    DataSource* DataSource_adrs = nullptr;
    QWidget* Panel_recherche = nullptr;  // the search panel's place, above the grid
    DBGrid* DBGrid_adrs = nullptr;
    QWidget* Panel_nom = nullptr;  // name strip: single-record view only
    QTabWidget* PageControl1 = nullptr;
    QWidget* TabSheet_adresse = nullptr;
    QWidget* TabSheet_tel = nullptr;
    QWidget* TabSheet_cour = nullptr;
    QWidget* TabSheet_notes = nullptr;
    QWidget* TabSheet_select = nullptr;
    QWidget* TabSheet_libre = nullptr;
    QWidget* TabSheet_dossiers = nullptr;
    DBMemo* DBMemo_notes = nullptr;
    QToolButton* SpeedButton_rech = nullptr;
    QToolButton* SpeedButton_envoi = nullptr;
    QToolButton* SpeedButton_courriers = nullptr;
    QMenu* Menu_envois = nullptr;
    QMenu* Menu_dossiers = nullptr;
    QMenu* Menu_outils = nullptr;
    QAction* Bulles1 = nullptr;

protected:
    bool canClose() override;
    void viewShown(int mode) override;

private:
    std::vector<QPointer<QObject>> controllers_;
    void build();
    void buildButtons();
    void buildMenus();
    void buildListPart();
    void buildRecordPart();
    QWidget* buildNameStrip();
    QWidget* buildAddressPage();

    TDataModule1& data_;
    bool firstActivation_ = true;
    bool inFirstActivation_ = false;
};

}  // namespace missiva
