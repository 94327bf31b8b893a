// The postal-code directory: match states, the town filled in from the code, pairs learnt from the
// addresses, the look-up window and its searches, and the merge of another dBase table of codes.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenuBar>
#include <QToolButton>

#include "adresse.h"
#include "codepost.h"
#include "codepost_form.h"
#include "create_table.h"
#include "data_controls.h"
#include "forms_test_support.h"
#include "postal_code_directory.h"
#include "table_model.h"

namespace missiva::test {
namespace {

// What a person's keyboard does: key presses with their text, to the widget that has the focus.
void press(QWidget* widget, int key, const QString& text = {}) {
    QKeyEvent down(QEvent::KeyPress, key, Qt::NoModifier, text);
    QCoreApplication::sendEvent(widget, &down);
    QKeyEvent up(QEvent::KeyRelease, key, Qt::NoModifier, text);
    QCoreApplication::sendEvent(widget, &up);
}
void typeInto(QWidget* widget, const QString& text) {
    for (QChar c : text) press(widget, c.isDigit() ? Qt::Key_0 + c.digitValue() : Qt::Key_A, QString(c));
}

class PostalCodesTest : public FormsTest {
protected:
    // Every row of Table_codep as "code=town", in code order.
    QStringList codes() {
        dbase::Table& t = data.Table_codep;
        const std::string index = t.indexName();
        t.setIndexName("CODE_POST");
        QStringList rows;
        for (t.first(); !t.eof(); t.next())
            rows << QString::fromStdString(t.value("CODE_POST") + "=" + t.value("VILLE"));
        t.setIndexName(index);
        return rows;
    }
    void addCode(const char* code, const char* town) {
        data.Table_codep.insert();
        data.Table_codep.setValue("CODE_POST", code);
        data.Table_codep.setValue("VILLE", town);
        data.Table_codep.post();
    }
    QString address(const char* field) { return QString::fromStdString(data.Table_adrs.value(field)); }

    // The main window with the postal-code controls, shown and active so that its edits take the focus.
    void openWindow() {
        form = std::make_unique<TForm_adrs>(data, *config);
        controls = attachPostalCodes(*form, data, settings, config.get());
        code = form->findChild<DBEdit*>(QStringLiteral("DBEdit_code_po"));
        town = form->findChild<DBEdit*>(QStringLiteral("DBEdit_ville"));
        ASSERT_TRUE(code && town);
        // Until the address page has its writable edits, the shell's are made writable here.
        code->setFieldReadOnly(false);
        town->setFieldReadOnly(false);
        form->show();
        form->activateWindow();
        QCoreApplication::processEvents();
        form->PageControl1->setCurrentWidget(form->TabSheet_adresse);
    }
    void typeCode(const QString& text) {
        code->setFocus();
        code->selectAll();
        typeInto(code, text);
    }
    void typeTown(const QString& text) {
        town->setFocus();
        town->selectAll();
        typeInto(town, text);
    }
    // The window shown modally: made active as the system would, then `script` runs on it.
    void expectWindow(std::function<void(TForm_codep&)> script) {
        fake.modalRunner.expect([script](QWidget& w) {
            auto* window = qobject_cast<TForm_codep*>(&w);
            ASSERT_NE(window, nullptr);
            window->activateWindow();
            QCoreApplication::processEvents();
            activate(*window);
            script(*window);
        });
    }

    Settings settings;
    std::unique_ptr<TForm_adrs> form;
    PostalCodeControls* controls = nullptr;
    DBEdit* code = nullptr;
    DBEdit* town = nullptr;
};

// --- The table work ---

TEST_F(PostalCodesTest, MatchStatesCompareCodeAndTownExactly) {
    addCode("", "");  // what the window's add command leaves behind
    PostalCodeDirectory directory(data);
    struct Case {
        const char* code;
        const char* town;
        CodeMatch expected;
    } cases[] = {
        {"75001", "PARIS", CodeMatch::SameTown},
        {"75001", "Paris", CodeMatch::OtherTown},
        {"75001", "PARIS 1", CodeMatch::OtherTown},
        {"7500", "PARIS", CodeMatch::Unknown},
        {"75002", "PARIS", CodeMatch::Unknown},
        {"99999", "PARIS", CodeMatch::Unknown},
        {"", "", CodeMatch::Unknown},
    };
    data.Table_codep.setIndexName("VILLE");
    for (const Case& c : cases) {
        EXPECT_EQ(directory.posit_codep(c.code, c.town), c.expected) << c.code << " " << c.town;
        EXPECT_EQ(data.Table_codep.indexName(), "CODE_POST");
    }
    directory.posit_codep("70000", "");
    EXPECT_EQ(data.Table_codep.value("CODE_POST"), "75001");  // the nearest row
}

TEST_F(PostalCodesTest, OnlyAFiveCharacterCodeAndATownOfTwoMayBeLearnt) {
    struct Case {
        CodeMatch match;
        const char* code;
        const char* town;
        bool expected;
    } cases[] = {
        {CodeMatch::Unknown, "13001", "AX", true},
        {CodeMatch::OtherTown, "13001", "Marseille", true},
        {CodeMatch::SameTown, "13001", "Marseille", false},
        {CodeMatch::Unknown, "1300", "Marseille", false},
        {CodeMatch::Unknown, "130011", "Marseille", false},
        {CodeMatch::Unknown, "13001", "M", false},
        {CodeMatch::Unknown, "13001", "", false},
        {CodeMatch::Unknown, "", "Marseille", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PostalCodeDirectory::canLearn(c.match, c.code, c.town), c.expected)
            << c.code << " " << c.town;

    PostalCodeDirectory directory(data);
    EXPECT_EQ(directory.learn("1300", "Marseille"), CodeMatch::Unknown);  // refused: nothing written
    EXPECT_EQ(codes(), QStringList({"69001=LYON", "75001=PARIS"}));
}

// --- The "Adresse" page ---

TEST_F(PostalCodesTest, ModeAutoReplacesTheTownWithTheTablesAndKeepsTheUpdateButtonDisabled) {
    addAddress({{"DESTINATAI", "Martin"}, {"VILLE", "Lyon"}});
    openWindow();
    ASSERT_TRUE(controls->CheckBox_auto_cp->isChecked());
    EXPECT_FALSE(controls->SpeedButton_mj_cp->isEnabled());
    EXPECT_TRUE(form->findAction(QStringLiteral("Codes_postaux1"))->isEnabled());

    typeCode("6900");
    EXPECT_EQ(address("VILLE"), "Lyon");  // not yet a known code
    typeInto(code, "1");
    EXPECT_EQ(address("CODE_PO"), "69001");
    EXPECT_EQ(address("VILLE"), "LYON");
    EXPECT_EQ(town->text(), "LYON");
    EXPECT_FALSE(controls->SpeedButton_mj_cp->isEnabled());
    EXPECT_EQ(data.Table_adrs.state(), dbase::TableState::Edit);
    EXPECT_TRUE(fake.messageBoxes.shown().empty());
}

TEST_F(PostalCodesTest, WithoutModeAutoOnlyTheButtonFillsTheTown) {
    settings.auto_code_postal = false;
    addAddress({{"DESTINATAI", "Martin"}, {"VILLE", "Lyon"}});
    openWindow();
    EXPECT_FALSE(controls->CheckBox_auto_cp->isChecked());
    typeCode("69001");
    EXPECT_EQ(address("VILLE"), "Lyon");
    controls->SpeedButton_cp_vil->click();
    EXPECT_EQ(address("VILLE"), "LYON");
    EXPECT_FALSE(controls->SpeedButton_mj_cp->isEnabled());
    controls->CheckBox_auto_cp->setChecked(true);
    EXPECT_TRUE(settings.auto_code_postal);
}

TEST_F(PostalCodesTest, AnUnknownCodeWithATownEnablesTheUpdateWhichAddsThePair) {
    addAddress({{"DESTINATAI", "Martin"}});
    openWindow();
    typeTown("M");
    EXPECT_FALSE(controls->SpeedButton_mj_cp->isEnabled());  // no code yet
    typeCode("1300");
    typeTown("Marseille");
    EXPECT_FALSE(controls->SpeedButton_mj_cp->isEnabled());  // four characters only
    typeCode("13001");
    EXPECT_TRUE(controls->SpeedButton_mj_cp->isEnabled());  // "-> Ville" found nothing to fill
    typeTown("M");
    EXPECT_FALSE(controls->SpeedButton_mj_cp->isEnabled());
    typeTown("Marseille");
    EXPECT_TRUE(controls->SpeedButton_mj_cp->isEnabled());

    controls->SpeedButton_mj_cp->click();
    EXPECT_FALSE(controls->SpeedButton_mj_cp->isEnabled());
    EXPECT_EQ(codes(), QStringList({"13001=Marseille", "69001=LYON", "75001=PARIS"}));
    EXPECT_EQ(controls->posit_codep(), 2);
}

TEST_F(PostalCodesTest, ChangingTheTownOfAKnownCodeEnablesTheUpdateWhichChangesTheTablesTown) {
    addAddress({{"DESTINATAI", "Martin"}, {"CODE_PO", "75001"}, {"VILLE", "PARIS"}});
    openWindow();
    EXPECT_EQ(controls->posit_codep(), 2);
    town->setFocus();
    town->end(false);
    typeInto(town, " 1er");
    EXPECT_EQ(address("VILLE"), "PARIS 1er");
    EXPECT_TRUE(controls->SpeedButton_mj_cp->isEnabled());
    controls->SpeedButton_mj_cp->click();
    EXPECT_EQ(codes(), QStringList({"69001=LYON", "75001=PARIS 1er"}));
    EXPECT_FALSE(controls->SpeedButton_mj_cp->isEnabled());
}

TEST_F(PostalCodesTest, MovingToAnotherAddressDisablesTheUpdate) {
    addAddress({{"DESTINATAI", "Bernard"}, {"CODE_PO", "75001"}, {"VILLE", "PARIS"}});
    addAddress({{"DESTINATAI", "Martin"}, {"CODE_PO", "33000"}, {"VILLE", "Bordeaux"}});
    openWindow();
    data.Table_adrs.first();
    data.Table_adrs.next();  // Martin
    typeTown("Bordeaux");
    EXPECT_TRUE(controls->SpeedButton_mj_cp->isEnabled());
    form->test_post();
    data.Table_adrs.first();
    EXPECT_FALSE(controls->SpeedButton_mj_cp->isEnabled());
}

TEST_F(PostalCodesTest, TheLookUpFromTheTownEditStartsOnTheNearestTownAndCopiesTheChosenPair) {
    addCode("33000", "BORDEAUX");
    addAddress({{"DESTINATAI", "Martin"}});
    openWindow();
    typeTown("LY");
    expectWindow([&](TForm_codep& w) {
        EXPECT_EQ(w.windowTitle(), "MISSIVA : Code postaux");
        EXPECT_EQ(w.Form_Mode(), 0);
        EXPECT_EQ(w.height(), 400);
        EXPECT_TRUE(w.SpeedButton_Rech->isChecked());
        EXPECT_TRUE(w.Panel_recherche->isVisible());
        EXPECT_EQ(w.Panel_recherche->height(), 100);
        EXPECT_EQ(w.Edit2->text(), "LY");
        EXPECT_TRUE(w.Edit1->text().isEmpty());
        EXPECT_EQ(data.Table_codep.value("VILLE"), "LYON");
        EXPECT_TRUE(w.DBGrid1->hasFocus());
        EXPECT_EQ(w.DBGrid1->tableModel().currentRow(), w.DBGrid1->currentIndex().row());
        w.SpeedButton37->click();
    });
    controls->SpeedButton_rech_cp->click();
    EXPECT_EQ(fake.modalRunner.pendingScripts(), 0u);
    EXPECT_EQ(address("CODE_PO"), "69001");
    EXPECT_EQ(address("VILLE"), "LYON");
    EXPECT_EQ(data.Table_codep.indexName(), "CODE_POST");  // as it was found
}

TEST_F(PostalCodesTest, TheLookUpFromTheCodeEditSearchesTheCodeAndACancelChangesNothing) {
    addAddress({{"DESTINATAI", "Martin"}, {"VILLE", "Ailleurs"}});
    settings.auto_code_postal = false;
    openWindow();
    typeCode("7");
    expectWindow([&](TForm_codep& w) {
        EXPECT_EQ(w.Edit1->text(), "7");
        EXPECT_TRUE(w.Edit2->text().isEmpty());
        EXPECT_EQ(data.Table_codep.value("CODE_POST"), "75001");
        w.SpeedButton38->click();
    });
    controls->SpeedButton_rech_cp->click();
    EXPECT_EQ(address("CODE_PO"), "7");
    EXPECT_EQ(address("VILLE"), "Ailleurs");

    expectWindow([&](TForm_codep& w) { w.close(); });  // closed another way: not chosen either
    controls->SpeedButton_rech_cp->click();
    EXPECT_EQ(address("VILLE"), "Ailleurs");
}

// --- The postal-code window ---

TEST_F(PostalCodesTest, TheWindowsSearchesMoveTheTableAndEnterChooses) {
    addCode("33000", "BORDEAUX");
    addAddress({{"DESTINATAI", "Martin"}});
    openWindow();
    expectWindow([&](TForm_codep& w) {
        w.Edit1->setFocus();
        typeInto(w.Edit1, "69");
        EXPECT_EQ(data.Table_codep.indexName(), "CODE_POST");
        EXPECT_EQ(data.Table_codep.value("VILLE"), "LYON");
        w.Edit2->setFocus();
        typeInto(w.Edit2, "P");
        EXPECT_TRUE(w.Edit1->text().isEmpty());  // one search at a time
        EXPECT_EQ(data.Table_codep.indexName(), "VILLE");
        EXPECT_EQ(data.Table_codep.value("VILLE"), "PARIS");
        typeInto(w.Edit2, "ZZ");  // past the last town: the last row
        EXPECT_EQ(data.Table_codep.value("VILLE"), "PARIS");
        w.Edit2->setFocus();
        press(w.Edit2, Qt::Key_Up);
        EXPECT_EQ(data.Table_codep.value("VILLE"), "LYON");
        EXPECT_TRUE(w.DBGrid1->hasFocus());
        press(w.DBGrid1, Qt::Key_Return);
        EXPECT_TRUE(w.chosen());
    });
    controls->SpeedButton_rech_cp->click();
    EXPECT_EQ(address("CODE_PO"), "69001");
    EXPECT_EQ(address("VILLE"), "LYON");
    EXPECT_EQ(data.Table_codep.indexName(), "CODE_POST");
}

TEST_F(PostalCodesTest, TheMenuOpensTheDirectoryToBrowseAndAddRows) {
    openWindow();
    QAction* entry = form->findAction(QStringLiteral("Codes_postaux1"));
    ASSERT_TRUE(entry->isEnabled());
    expectWindow([&](TForm_codep& w) {
        EXPECT_FALSE(form->isVisible());  // the main window waits hidden
        EXPECT_EQ(w.Form_Mode(), 2);
        EXPECT_EQ(w.height(), 400);
        EXPECT_FALSE(w.Panel_recherche->isVisible());
        EXPECT_EQ(w.Panel_recherche->height(), 60);
        EXPECT_FALSE(w.Menu_affichage->menuAction()->isVisible());
        EXPECT_FALSE(w.Menu_impression->menuAction()->isVisible());
        EXPECT_FALSE(w.Menu_tri->menuAction()->isVisible());
        EXPECT_TRUE(w.Menu_mise_a_jour->menuAction()->isVisible());
        EXPECT_EQ(w.DBGrid1->columnWidth(0), 85);
        EXPECT_EQ(w.DBGrid1->columnWidth(1), 300);
        w.SpeedButton_Rech->click();
        EXPECT_TRUE(w.Panel_recherche->isVisible());
        w.SpeedButton_insert->click();
        EXPECT_FALSE(w.SpeedButton_Rech->isChecked());
        EXPECT_FALSE(w.Panel_recherche->isVisible());
        EXPECT_TRUE(w.DBEdit1->hasFocus());
        typeInto(w.DBEdit1, "13001");
        w.DBEdit2->setFocus();
        typeInto(w.DBEdit2, "MARSEILLE");
    });
    entry->trigger();
    EXPECT_TRUE(form->isVisible());
    // The row typed in the window is kept when it closes.
    EXPECT_EQ(codes(), QStringList({"13001=MARSEILLE", "69001=LYON", "75001=PARIS"}));
    EXPECT_EQ(data.Table_codep.state(), dbase::TableState::Browse);
}

// --- Merging another table ---

class PostalCodesMergeTest : public PostalCodesTest {
protected:
    std::string makeSource(std::initializer_list<std::pair<const char*, const char*>> rows) {
        const std::string path = dir.file("autres.dbf");
        dbase::createTable(path, {dbase::textField("CP", 5), dbase::textField("COMMUNE", 40)}, {});
        dbase::Table t;
        t.setTableName(path);
        t.open();
        for (auto [cp, commune] : rows) {
            t.insert();
            t.setValue("CP", cp);
            t.setValue("COMMUNE", commune);
            t.post();
        }
        t.close();
        return path;
    }
    void mergeThroughTheWindow(const std::optional<QString>& answer) {
        fake.fileDialogs.answerOpen(answer);
        expectWindow([](TForm_codep& w) { w.Misejourpartirdunfichier1->trigger(); });
        controls->FichierdesCodesPostaux1Click();
    }
};

TEST_F(PostalCodesMergeTest, RowsWithAKnownTownReplaceItsRowAndTheOthersAreAppended) {
    const std::string source = makeSource({{"69009", "LYON"}, {"13001", "MARSEILLE"}, {"75001", "PARIS 1"}});
    openWindow();
    mergeThroughTheWindow(QString::fromStdString(source));
    ASSERT_EQ(fake.fileDialogs.fileRequests().size(), 1u);
    const FileDialogRequest& request = fake.fileDialogs.fileRequests()[0];
    EXPECT_EQ(request.filter, "Fichiers XBase|*.dbf|Tous fichiers|*.*");
    EXPECT_EQ(request.defaultExtension, "dbf");
    EXPECT_TRUE(request.mustExist);
    // Matched on the town, not on the code: LYON takes the new code, PARIS 1 is a town of its own.
    EXPECT_EQ(codes(), QStringList({"13001=MARSEILLE", "69009=LYON", "75001=PARIS", "75001=PARIS 1"}));
    EXPECT_TRUE(fake.messageBoxes.shown().empty());
    EXPECT_FALSE(data.Table_batchmove.isOpen());
    EXPECT_EQ(data.Table_codep.indexName(), "CODE_POST");
}

TEST_F(PostalCodesMergeTest, AFileThatIsNotADbaseTableIsRefusedAndTheTableIsUnchanged) {
    const std::string bogus = dir.file("faux.dbf");
    dbase::test::writeFile(bogus, "Ceci n'est pas une table dBase, seulement du texte.\n");
    openWindow();
    fake.messageBoxes.reply(MessageButton::Ok);
    mergeThroughTheWindow(QString::fromStdString(bogus));
    ASSERT_EQ(fake.messageBoxes.shown().size(), 1u);
    EXPECT_EQ(fake.messageBoxes.shown()[0].kind, MessageKind::Error);
    EXPECT_FALSE(fake.messageBoxes.shown()[0].text.isEmpty());
    EXPECT_EQ(codes(), QStringList({"69001=LYON", "75001=PARIS"}));
    EXPECT_FALSE(data.Table_batchmove.isOpen());
    EXPECT_EQ(data.Table_codep.indexName(), "CODE_POST");

    mergeThroughTheWindow(std::nullopt);  // abandoned: nothing happens
    EXPECT_EQ(fake.messageBoxes.shown().size(), 1u);
    EXPECT_EQ(codes(), QStringList({"69001=LYON", "75001=PARIS"}));
}

}  // namespace
}  // namespace missiva::test
