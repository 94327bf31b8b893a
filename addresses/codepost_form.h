// TForm_codep ("MISSIVA : Code postaux"), the browse window of the postal-code table: a search panel by
// code or by town, the grid, the record part, and the merge of another dBase table of codes. It tells
// its caller whether the person chose a row.
#pragma once

#include <QString>

#include "fich_base.h"

class QLabel;
class QLineEdit;
class QKeyEvent;

namespace missiva {

class DBEdit;
class DBGrid;
class TDataModule1;

class TForm_codep : public TForm_Base {
    Q_OBJECT

public:
    // `config` defaults to the program's own configuration, where the window keeps its geometry.
    explicit TForm_codep(TDataModule1& data, QWidget* parent = nullptr, Config* config = nullptr);
    ~TForm_codep() override;

    // Whether the person chose the current row ("Valider", a double-click or Enter in the grid).
    bool chosen() const { return chosen_; }
    void setSearchPanelHeight(int pixels);

    // --- Handlers ---
    void Edit1Change();  // "Recherche Code" typed in
    void Edit2Change();  // "Recherche Ville" typed in
    // Up and Down in either search edit; returns whether the key was one of them.
    bool Edit1KeyDown(int key);
    void SpeedButton37Click();  // "Valider"
    void SpeedButton38Click();  // cancel
    bool DBGrid1KeyDown(int key);
    void SpeedButton_RechClick();  // the search panel follows the toggle
    void FormActivate() override;
    void SpeedButton_insertClick() override;
    void Misejourpartirdunfichier1Click();

    // The searches themselves, as the edits and the activation run them.
    void searchByCode();
    void searchByTown();

    DataSource* DataSource_codep;
    QWidget* Panel_recherche;
    QLineEdit* Edit1;  // "Recherche Code"
    QLineEdit* Edit2;  // "Recherche Ville"
    QToolButton* SpeedButton37;
    QToolButton* SpeedButton38;
    DBGrid* DBGrid1;
    DBEdit* DBEdit1;  // CODE_POST
    DBEdit* DBEdit2;  // VILLE
    QToolButton* SpeedButton_Rech;
    QMenu* Menu_mise_a_jour;
    QAction* Misejourpartirdunfichier1;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildSearchPanel();
    void buildGrid();
    void buildRecordPart();
    void buildMenus();
    void seekNearest(const char* index, const QString& text);
    bool postPending();
    void focusGridUnlessSingle();

    TDataModule1& data_;
    bool chosen_ = false;
};

}  // namespace missiva
