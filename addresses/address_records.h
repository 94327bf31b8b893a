// The address records' controller on the main window: it builds the record pages (AddressPages), puts
// the group names and free-field labels on them, and runs creation, posting, deletion and the group and
// criterion filters of the address book on the shared Table_adrs (AddressBookOps).
#pragma once

#include <QObject>

#include "address_book_ops.h"
#include "address_pages.h"

namespace missiva {

class TForm_adrs;
class TDataModule1;
struct Settings;

class TAddressRecords : public QObject {
    Q_OBJECT

public:
    // Parented to the window; takes over its add and delete commands and fills its record pages.
    TAddressRecords(TForm_adrs& form, TDataModule1& data, Settings& settings);

    AddressPages& pages() const { return *pages_; }
    // For the postal-code controls, which go into Panel_codep_controls beside these edits.
    DBEdit* DBEdit_code_po;
    DBEdit* DBEdit_ville;
    QWidget* Panel_codep_controls;

    // Group names on the check boxes and on the "Ne voir que : " entries, free-field labels, and the
    // title list of the title box: run at start-up and after the options dialog.
    void cop_libl();
    // The criterion's "Champ" list: every field of the address table in field order. Filled by itself
    // whenever Table_adrs opens.
    void fillFieldList();

    // New correspondent; `focusTitle` false leaves the focus where the person put it (automatic creation).
    void SpeedButton_insertClick(bool focusTitle = true);
    void SpeedButton_delClick();
    void Ne_voir_queClick(int group);  // 1 to 8
    void Voir_toutClick();
    void Edit_critereChange();  // any of the criterion's three inputs changed
    void SpeedButton_critereClick();
    void DBCheckBox_selectClick();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void onFocusChanged(QWidget* old, QWidget* now);
    void enterRecord();

    TForm_adrs& form_;
    TDataModule1& data_;
    Settings& settings_;
    AddressBookOps ops_;
    AddressPages* pages_;
    bool creating_ = false;
};

// The entry point: builds the controller on the window (which owns it) and returns it. Call it before
// the other address-book parts, which build on its pages.
TAddressRecords* attachAddressRecords(TForm_adrs& form, TDataModule1& data, Settings& settings);

}  // namespace missiva
