// Data-aware controls and the navigator on real tables: what they show, that showing never marks a row
// modified, that typing reaches the file after post, and the navigator's delete confirmation and engine
// errors.
#include "data_controls.h"

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QTest>

#include "fake_ui_services.h"
#include "ui_test_tables.h"

namespace missiva {
namespace {

class DataControlsTest : public ::testing::Test {
protected:
    void SetUp() override {
        test::application();
        table = test::sampleBook(dir);
        source = std::make_unique<DataSource>(*table);
    }
    // What the file holds, through a table object of its own.
    std::string stored(uint32_t recno, const char* field) {
        auto reader = test::openTable(dir, "Adresses.dbf");
        return reader->valueAt(recno, reader->fieldIndex(field));
    }
    test::FakeUiServices fake;
    dbase::test::ScratchDir dir;
    std::unique_ptr<dbase::Table> table;
    std::unique_ptr<DataSource> source;
};

TEST_F(DataControlsTest, ControlsShowTheCurrentRowAndFollowMovesWithoutMarkingItModified) {
    QWidget form;
    table->first();
    table->setValue("NOTES", "Ligne 1\r\nLigne 2");
    table->setValue("TITRE", "Madame");
    table->post();
    auto* name = new DBEdit(*source, "DESTINATAI", &form);
    auto* group = new DBCheckBox(*source, "SELECT_1", "Groupe 1", &form);
    auto* title = new DBComboBox(*source, "TITRE", &form);
    title->setItems({"Monsieur", "Madame", "Mademoiselle"});
    auto* notes = new DBMemo(*source, "NOTES", &form);
    auto* number = new DBText(*source, "NUMDESTI", &form);
    form.show();

    EXPECT_EQ(name->text(), "Martin");
    EXPECT_EQ(name->maxLength(), 40);
    EXPECT_TRUE(group->isChecked());
    EXPECT_EQ(title->currentText(), "Madame");
    EXPECT_EQ(notes->toPlainText(), "Ligne 1\nLigne 2");
    EXPECT_EQ(number->text(), "1");

    for (table->first(); !table->eof(); table->next()) {
        EXPECT_EQ(name->text().toStdString(), table->value("DESTINATAI"));
        EXPECT_EQ(group->isChecked(), table->value("SELECT_1") == "Vrai");
        EXPECT_EQ(title->currentText().toStdString(), table->value("TITRE"));
        EXPECT_EQ(table->state(), dbase::TableState::Browse);
        EXPECT_FALSE(table->modified());
    }
    table->setIndexName("NOM");  // keeps the row it was on: Durand
    EXPECT_EQ(name->text(), "Durand");
    table->first();  // Bernard
    EXPECT_EQ(name->text(), "Bernard");
    EXPECT_EQ(number->text(), "3");
    EXPECT_TRUE(notes->toPlainText().isEmpty());
    EXPECT_EQ(table->state(), dbase::TableState::Browse);

    table->insert();
    EXPECT_TRUE(name->text().isEmpty());
    EXPECT_FALSE(group->isChecked());
    table->cancel();
    EXPECT_EQ(name->text(), "Bernard");
    EXPECT_TRUE(fake.messageBoxes.shown().empty());
}

TEST_F(DataControlsTest, TypingInAnEditPutsTheRowInEditModeAndReachesTheFileAfterPost) {
    QWidget form;
    auto* city = new DBEdit(*source, "VILLE", &form);
    auto* sameCity = new DBText(*source, "VILLE", &form);
    form.show();
    table->next();  // Dupont, LYON
    city->setFocus();
    city->end(false);
    QTest::keyClicks(city, "-EST");
    EXPECT_EQ(city->text(), "LYON-EST");
    EXPECT_EQ(table->state(), dbase::TableState::Edit);
    EXPECT_TRUE(table->modified());
    EXPECT_EQ(sameCity->text(), "LYON-EST");  // other controls of the field follow each keystroke
    EXPECT_EQ(stored(2, "VILLE"), "LYON");

    DBNavigator navigator(*source);
    EXPECT_TRUE(navigator.run(DBNavigator::Command::Post));
    EXPECT_EQ(stored(2, "VILLE"), "LYON-EST");
    EXPECT_EQ(city->text(), "LYON-EST");

    city->setFieldReadOnly(true);
    EXPECT_TRUE(city->isReadOnly());
    QTest::keyClicks(city, "X");
    EXPECT_EQ(table->state(), dbase::TableState::Browse);
}

TEST_F(DataControlsTest, CheckBoxComboBoxAndMemoWriteWhatThePersonChanged) {
    QWidget form;
    auto* group = new DBCheckBox(*source, "SELECT_1", "Groupe 1", &form);
    auto* title = new DBComboBox(*source, "TITRE", &form);
    title->setItems({"Monsieur", "Madame"});
    auto* notes = new DBMemo(*source, "NOTES", &form);
    form.show();
    table->next();  // Dupont, not in group 1, no title
    EXPECT_EQ(table->state(), dbase::TableState::Browse);

    group->click();
    EXPECT_EQ(table->value("SELECT_1"), "Vrai");
    emit title->textActivated("Madame");  // what choosing an item in the list sends
    EXPECT_EQ(table->value("TITRE"), "Madame");
    notes->setFocus();
    QTest::keyClicks(notes, "Un");
    QTest::keyClick(notes, Qt::Key_Return);
    QTest::keyClicks(notes, "Deux");
    EXPECT_EQ(table->value("NOTES"), "Un\r\nDeux");
    table->post();
    EXPECT_EQ(stored(2, "SELECT_1"), "Vrai");
    EXPECT_EQ(stored(2, "TITRE"), "Madame");
    EXPECT_EQ(stored(2, "NOTES"), "Un\r\nDeux");

    title->lineEdit()->selectAll();
    QTest::keyClicks(title->lineEdit(), "Docteur");
    EXPECT_EQ(table->value("TITRE"), "Docteur");
    EXPECT_EQ(title->lineEdit()->maxLength(), 20);
}

TEST_F(DataControlsTest, NavigatorDeleteAsksAndOnlyOkDeletes) {
    DBNavigator navigator(*source);
    table->next();  // Dupont
    fake.messageBoxes.reply(MessageButton::Cancel);
    EXPECT_FALSE(navigator.run(DBNavigator::Command::Delete));
    ASSERT_EQ(fake.messageBoxes.shown().size(), 1u);
    const MessageRequest& asked = fake.messageBoxes.shown()[0];
    EXPECT_EQ(asked.text, "Supprimer l'enregistrement ?");
    EXPECT_EQ(asked.kind, MessageKind::Confirmation);
    EXPECT_EQ(asked.buttons, MessageButton::Ok | MessageButton::Cancel);
    EXPECT_EQ(table->visibleCount(), 4u);
    EXPECT_EQ(table->value("DESTINATAI"), "Dupont");

    fake.messageBoxes.reply(MessageButton::Ok);
    EXPECT_TRUE(navigator.run(DBNavigator::Command::Delete));
    EXPECT_EQ(table->visibleCount(), 3u);
    EXPECT_EQ(table->value("DESTINATAI"), "Bernard");
    EXPECT_EQ(test::openTable(dir, "Adresses.dbf")->visibleCount(), 3u);
}

TEST_F(DataControlsTest, NavigatorShowsTheEnginesMessageWhenAPostFailsAndKeepsTheEdit) {
    QWidget form;
    auto* number = new DBEdit(*source, "NUMDESTI", &form);
    DBNavigator navigator(*source, &form);
    form.show();
    number->selectAll();
    QTest::keyClicks(number, "3");  // already Bernard's number on a unique tag
    ASSERT_EQ(table->state(), dbase::TableState::Edit);
    fake.messageBoxes.reply(MessageButton::Ok);
    EXPECT_FALSE(navigator.run(DBNavigator::Command::Post));
    ASSERT_EQ(fake.messageBoxes.shown().size(), 1u);
    EXPECT_EQ(fake.messageBoxes.shown()[0].kind, MessageKind::Error);
    EXPECT_FALSE(fake.messageBoxes.shown()[0].text.isEmpty());
    EXPECT_EQ(table->state(), dbase::TableState::Edit);
    EXPECT_EQ(number->text(), "3");
    EXPECT_EQ(stored(1, "NUMDESTI"), "1");

    EXPECT_TRUE(navigator.run(DBNavigator::Command::Cancel));
    EXPECT_EQ(number->text(), "1");
    EXPECT_EQ(table->state(), dbase::TableState::Browse);
}

TEST_F(DataControlsTest, NavigatorMovesInsertsAndHidesCommands) {
    DBNavigator navigator(*source);
    struct Step {
        DBNavigator::Command command;
        const char* name;
    };
    const Step steps[] = {{DBNavigator::Command::Last, "Durand"},
                          {DBNavigator::Command::Prior, "Bernard"},
                          {DBNavigator::Command::First, "Martin"},
                          {DBNavigator::Command::Next, "Dupont"},
                          {DBNavigator::Command::Refresh, "Dupont"}};
    for (const Step& s : steps) {
        EXPECT_TRUE(navigator.run(s.command));
        EXPECT_EQ(table->value("DESTINATAI"), s.name);
    }
    EXPECT_TRUE(navigator.button(DBNavigator::Command::Next)->isEnabled());
    EXPECT_FALSE(navigator.button(DBNavigator::Command::Post)->isEnabled());
    EXPECT_TRUE(navigator.run(DBNavigator::Command::Insert));
    EXPECT_EQ(table->state(), dbase::TableState::Insert);
    EXPECT_TRUE(navigator.button(DBNavigator::Command::Post)->isEnabled());
    table->setValue("NUMDESTI", "9");
    EXPECT_TRUE(navigator.run(DBNavigator::Command::Post));
    EXPECT_EQ(test::openTable(dir, "Adresses.dbf")->visibleCount(), 5u);

    navigator.setCommandVisible(DBNavigator::Command::Delete, false);
    EXPECT_FALSE(navigator.isCommandVisible(DBNavigator::Command::Delete));
    EXPECT_TRUE(navigator.isCommandVisible(DBNavigator::Command::Post));
}

}  // namespace
}  // namespace missiva
