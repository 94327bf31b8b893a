// The table model and the grid on real tables: rows in index and filter order, following other table
// objects' posts, cells read without moving the table, logical and memo cells, and the grid's two-way
// link with the table's current row.
#include "table_model.h"

#include <gtest/gtest.h>

#include <QSignalSpy>

#include "fake_ui_services.h"
#include "ui_test_tables.h"

namespace missiva {
namespace {

class TableModelTest : public ::testing::Test {
protected:
    void SetUp() override {
        test::application();
        table = test::sampleBook(dir);
        source = std::make_unique<DataSource>(*table);
    }
    QStringList names(const TableModel& model, int column = 0) {
        QStringList out;
        for (int r = 0; r < model.rowCount(); ++r) out << model.data(model.index(r, column)).toString();
        return out;
    }
    test::FakeUiServices fake;
    dbase::test::ScratchDir dir;
    std::unique_ptr<dbase::Table> table;
    std::unique_ptr<DataSource> source;
};

TEST_F(TableModelTest, RowsFollowTheIndexTheFilterAndOtherTableObjectsPosts) {
    TableModel model(*source, {{"DESTINATAI", "Nom"}, {"VILLE", "Ville"}});
    EXPECT_EQ(names(model), QStringList({"Martin", "Dupont", "Bernard", "Durand"}));

    table->setIndexName("NOM");
    EXPECT_EQ(names(model), QStringList({"Bernard", "Dupont", "Durand", "Martin"}));

    table->setFilter("VILLE = 'PARIS'");
    table->setFiltered(true);
    EXPECT_EQ(names(model), QStringList({"Bernard", "Martin"}));
    table->setFilter("SELECT_1");
    EXPECT_EQ(names(model), QStringList({"Durand", "Martin"}));
    table->setFiltered(false);

    auto other = test::openTable(dir, "Adresses.dbf");
    test::addPeople(*other, {{"5", "Abel", "PAU", "Faux"}});
    EXPECT_EQ(names(model), QStringList({"Abel", "Bernard", "Dupont", "Durand", "Martin"}));
    other->first();  // Martin, in physical order
    other->remove();
    EXPECT_EQ(names(model), QStringList({"Abel", "Bernard", "Dupont", "Durand"}));
    EXPECT_EQ(model.rowCount(), int(table->visibleCount()));
}

TEST_F(TableModelTest, CellsAreReadWithoutMovingTheTable) {
    TableModel model(*source);  // every field
    table->next();
    uint32_t current = table->recNo();
    QSignalSpy rows(source.get(), &DataSource::rowChanged);
    ASSERT_EQ(model.columnCount(), table->fieldCount());
    for (int r = 0; r < model.rowCount(); ++r)
        for (int c = 0; c < model.columnCount(); ++c) model.data(model.index(r, c));
    EXPECT_EQ(table->recNo(), current);
    EXPECT_EQ(rows.count(), 0);
    EXPECT_EQ(table->state(), dbase::TableState::Browse);
    EXPECT_EQ(model.headerData(1, Qt::Horizontal).toString(), "DESTINATAI");
    EXPECT_EQ(model.data(model.index(3, 0)).toString(), "4");
    EXPECT_EQ(model.data(model.index(0, 0), Qt::TextAlignmentRole).toInt(),
              int(Qt::AlignRight | Qt::AlignVCenter));
}

TEST_F(TableModelTest, LogicalsAsCheckMarksOrTextAndMemosByTheirMark) {
    table->first();
    table->setValue("NOTES", "Client depuis 1998");
    table->post();
    TableModel model(*source, {{"SELECT_1", "Groupe"}, {"NOTES", ""}});
    EXPECT_EQ(model.headerData(0, Qt::Horizontal).toString(), "Groupe");
    EXPECT_EQ(model.headerData(1, Qt::Horizontal).toString(), "NOTES");
    EXPECT_EQ(model.data(model.index(0, 0), Qt::CheckStateRole).toInt(), Qt::Checked);
    EXPECT_EQ(model.data(model.index(1, 0), Qt::CheckStateRole).toInt(), Qt::Unchecked);
    EXPECT_TRUE(model.flags(model.index(0, 0)).testFlag(Qt::ItemIsUserCheckable));
    EXPECT_EQ(model.data(model.index(0, 1)).toString(), "(MEMO)");
    EXPECT_EQ(model.data(model.index(1, 1)).toString(), "(Memo)");
    EXPECT_FALSE(model.flags(model.index(0, 1)).testFlag(Qt::ItemIsEditable));

    model.setLogicalAsCheckMark(false);
    EXPECT_EQ(model.data(model.index(0, 0)).toString(), "Vrai");
    EXPECT_EQ(model.data(model.index(1, 0)).toString(), "Faux");
    EXPECT_FALSE(model.data(model.index(0, 0), Qt::CheckStateRole).isValid());
}

TEST_F(TableModelTest, UnknownColumnsShowNothingAndAClosedTableNoRows) {
    TableModel model(*source, {{"ABSENT", "Rien"}, {"VILLE", "Ville"}});
    EXPECT_EQ(model.fieldOfColumn(0), -1);
    EXPECT_FALSE(model.data(model.index(0, 0)).isValid());
    EXPECT_EQ(model.data(model.index(0, 1)).toString(), "PARIS");
    table->close();
    EXPECT_EQ(model.rowCount(), 0);
    table->open();
    EXPECT_EQ(model.rowCount(), 4);

    // Closed behind a disabled source: the stale rows read as nothing instead of failing.
    source->setEnabled(false);
    table->close();
    EXPECT_EQ(model.rowCount(), 4);
    EXPECT_FALSE(model.data(model.index(0, 1)).isValid());
    EXPECT_EQ(model.flags(model.index(0, 1)), Qt::ItemIsSelectable | Qt::ItemIsEnabled);
    source->setEnabled(true);
    EXPECT_EQ(model.rowCount(), 0);
}

TEST_F(TableModelTest, EditingACellMovesToItsRowAndTheRowShowsWhatWasTyped) {
    TableModel model(*source, {{"DESTINATAI", "Nom"}, {"SELECT_1", "G"}});
    ASSERT_TRUE(model.setData(model.index(2, 0), "Bertrand"));
    EXPECT_EQ(table->recNo(), 3u);
    EXPECT_EQ(table->state(), dbase::TableState::Edit);
    EXPECT_EQ(model.data(model.index(2, 0)).toString(), "Bertrand");
    // Leaving the row posts it.
    ASSERT_TRUE(model.setData(model.index(1, 1), Qt::Checked, Qt::CheckStateRole));
    EXPECT_EQ(table->valueAt(3, table->fieldIndex("DESTINATAI")), "Bertrand");
    table->post();
    EXPECT_EQ(table->valueAt(2, table->fieldIndex("SELECT_1")), "Vrai");

    model.setReadOnly(true);
    EXPECT_FALSE(model.flags(model.index(0, 0)).testFlag(Qt::ItemIsEditable));
    EXPECT_FALSE(model.setData(model.index(0, 0), "Personne"));
    EXPECT_EQ(table->state(), dbase::TableState::Browse);
}

TEST_F(TableModelTest, GridSelectionAndTheTableFollowEachOther) {
    table->setIndexName("NOM");  // Bernard, Dupont, Durand, Martin
    DBGrid grid(*source, {{"DESTINATAI", "Nom"}, {"VILLE", "Ville"}});
    grid.show();
    EXPECT_EQ(grid.currentIndex().row(), 3);  // Martin, where the table stayed
    EXPECT_EQ(grid.selectionModel()->selectedRows().size(), 1);

    table->first();
    EXPECT_EQ(grid.currentIndex().row(), 0);
    EXPECT_TRUE(grid.selectionModel()->isRowSelected(0, QModelIndex()));

    grid.setCurrentIndex(grid.model()->index(1, 1));
    EXPECT_EQ(table->value("DESTINATAI"), "Dupont");
    EXPECT_TRUE(grid.selectionModel()->isRowSelected(1, QModelIndex()));

    // A row posted by another table object keeps the grid on the table's row.
    auto other = test::openTable(dir, "Adresses.dbf");
    test::addPeople(*other, {{"5", "Abel", "PAU", "Faux"}});
    EXPECT_EQ(table->value("DESTINATAI"), "Dupont");
    EXPECT_EQ(grid.currentIndex().row(), 2);
}

TEST_F(TableModelTest, GridStaysOnARowThatFailsToPostAndShowsTheEnginesMessage) {
    DBGrid grid(*source, {{"DESTINATAI", "Nom"}, {"NUMDESTI", "N°"}});
    grid.show();
    table->first();
    table->setValue("NUMDESTI", "2");  // the unique tag already holds 2
    std::string message;
    try {
        auto probe = test::openTable(dir, "Adresses.dbf");
        probe->first();
        probe->setValue("NUMDESTI", "2");
        probe->post();
    } catch (const dbase::Error& e) {
        message = e.what();
    }
    ASSERT_FALSE(message.empty());
    fake.messageBoxes.reply(MessageButton::Ok);
    grid.setCurrentIndex(grid.model()->index(2, 0));
    ASSERT_EQ(fake.messageBoxes.shown().size(), 1u);
    EXPECT_EQ(fake.messageBoxes.shown()[0].kind, MessageKind::Error);
    EXPECT_EQ(fake.messageBoxes.shown()[0].text.toStdString(), message);
    EXPECT_EQ(table->recNo(), 1u);
    EXPECT_EQ(table->state(), dbase::TableState::Edit);
    EXPECT_EQ(grid.currentIndex().row(), 0);
}

}  // namespace
}  // namespace missiva
