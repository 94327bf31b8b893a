// Data sources on real tables: the table's moves, state and data changes as signals, changes posted by
// another table object of the same file, writing through the source, and the disabled source.
#include "data_source.h"

#include <gtest/gtest.h>

#include <QSignalSpy>

#include "fake_ui_services.h"
#include "ui_test_tables.h"

namespace missiva {
namespace {

class DataSourceTest : public ::testing::Test {
protected:
    void SetUp() override {
        test::application();
        table = test::sampleBook(dir);
        source = std::make_unique<DataSource>(*table);
    }
    dbase::test::ScratchDir dir;
    std::unique_ptr<dbase::Table> table;
    std::unique_ptr<DataSource> source;
};

TEST_F(DataSourceTest, MovesStatesAndPostsBecomeSignals) {
    QSignalSpy rows(source.get(), &DataSource::rowChanged);
    QSignalSpy states(source.get(), &DataSource::stateChanged);
    QSignalSpy data(source.get(), &DataSource::dataChanged);

    table->next();
    EXPECT_EQ(rows.count(), 1);
    EXPECT_EQ(states.count(), 0);

    table->edit();
    ASSERT_EQ(states.count(), 1);
    EXPECT_EQ(states.takeFirst().at(0).value<dbase::TableState>(), dbase::TableState::Edit);
    EXPECT_TRUE(source->isEditing());

    table->setValue("VILLE", "LILLE");
    table->post();
    EXPECT_EQ(source->state(), dbase::TableState::Browse);
    EXPECT_FALSE(source->isEditing());
    EXPECT_GE(states.count(), 1);
    EXPECT_EQ(data.count(), 1);

    table->setIndexName("NOM");
    EXPECT_EQ(data.count(), 2);
}

TEST_F(DataSourceTest, PostsThroughAnotherTableObjectOfTheFileAreSeen) {
    auto other = test::openTable(dir, "adresses.dbf");
    QSignalSpy data(source.get(), &DataSource::dataChanged);
    test::addPeople(*other, {{"5", "Petit", "LILLE", "Faux"}});
    EXPECT_GE(data.count(), 1);
    EXPECT_EQ(table->visibleCount(), 5u);
}

TEST_F(DataSourceTest, OpenAndCloseAreTold) {
    QSignalSpy active(source.get(), &DataSource::activeChanged);
    table->close();
    ASSERT_EQ(active.count(), 1);
    EXPECT_FALSE(active.takeFirst().at(0).toBool());
    EXPECT_EQ(source->fieldText("VILLE"), "");
    table->open();
    ASSERT_EQ(active.count(), 1);
    EXPECT_TRUE(active.takeFirst().at(0).toBool());
    EXPECT_EQ(source->fieldText("DESTINATAI"), "Martin");
}

TEST_F(DataSourceTest, SettingAFieldPutsTheRowInEditModeAndTellsWhoWroteIt) {
    QSignalSpy fields(source.get(), &DataSource::fieldChanged);
    QObject writer;
    source->setFieldValue(table->fieldIndex("VILLE"), QString::fromUtf8("Orléans"), &writer);
    EXPECT_EQ(source->state(), dbase::TableState::Edit);
    EXPECT_TRUE(table->modified());
    ASSERT_EQ(fields.count(), 1);
    EXPECT_EQ(fields[0][0].toInt(), table->fieldIndex("VILLE"));
    EXPECT_EQ(fields[0][1].value<const QObject*>(), &writer);
    EXPECT_EQ(source->fieldText("ville"), QString::fromUtf8("Orléans"));
    EXPECT_EQ(source->fieldText("ABSENT"), "");
    EXPECT_THROW(source->setFieldValue(99, "x"), dbase::Error);
}

TEST_F(DataSourceTest, ADisabledSourceIsSilentAndCatchesUpOnceWhenEnabled) {
    QSignalSpy rows(source.get(), &DataSource::rowChanged);
    QSignalSpy data(source.get(), &DataSource::dataChanged);
    source->setEnabled(false);
    EXPECT_FALSE(source->isEnabled());
    for (int i = 0; i < 3; ++i) table->next();
    test::addPeople(*table, {{"6", "Roux", "NICE", "Faux"}});
    EXPECT_EQ(rows.count(), 0);
    EXPECT_EQ(data.count(), 0);
    source->setEnabled(true);
    EXPECT_EQ(rows.count(), 1);
    EXPECT_EQ(data.count(), 1);
}

}  // namespace
}  // namespace missiva
