// The data module on a real new data set: which tables open_tables opens and in what state, the
// master links, the stop at the first missing table, and the numbers of the counter table.
#include "data_module.h"

#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <map>
#include <vector>

#include "create_table.h"
#include "dataset_init.h"
#include "error.h"
#include "test_support.h"

namespace missiva {
namespace {

namespace fs = std::filesystem;
using dbase::test::ScratchDir;

class DataModuleTest : public ::testing::Test {
  protected:
    void SetUp() override {
        dbase::test::writeFile(scratch.file("codes.csv"), "code;ville\n69001;LYON\n75001;PARIS\n");
        dataDir = scratch.file("donnees");
        initDataSet(dataDir, scratch.file("codes.csv"), "1.7 Home");
        dm.setDataDir(dataDir);
    }

    std::string counter(const char* type) {
        EXPECT_TRUE(dm.Table_cpt.findKey(type)) << type;
        return dm.Table_cpt.value("COMPTEUR");
    }

    void addAddress(const char* num, const char* name) {
        dm.Table_adrs.insert();
        dm.Table_adrs.setValue("NUMDESTI", num);
        dm.Table_adrs.setValue("DESTINATAI", name);
        dm.Table_adrs.post();
    }

    void addLetter(const char* num, const char* ref) {
        dm.Table_gcour.insert();
        dm.Table_gcour.setValue("NUMDESTI", num);
        dm.Table_gcour.setValue("REFERENCE", ref);
        dm.Table_gcour.post();
    }

    static std::vector<std::string> column(dbase::Table& t, const char* field) {
        std::vector<std::string> out;
        for (t.first(); !t.eof(); t.next()) out.push_back(t.value(field));
        return out;
    }

    ScratchDir scratch;
    std::string dataDir;
    TDataModule1 dm;
};

const char* const kOpened[] = {"Table_adrs", "Table_gadrs", "Table_cour", "Table_rc_para",
                               "Table_cpt",  "Table_gcour", "Table_codep"};
const char* const kNotOpened[] = {"Table_dadrs", "Table_para", "Table_dispatch", "Table_doss",
                                  "Table_batchmove"};
const char* const kUnfiltered[] = {"Table_adrs",    "Table_gadrs", "Table_cour",
                                   "Table_rc_para", "Table_cpt",   "Table_gcour"};

TEST_F(DataModuleTest, DataDirAlwaysEndsWithASeparator) {
    EXPECT_EQ(dm.data_dir(), dataDir + "/");
    dm.setDataDir(dataDir + "/");
    EXPECT_EQ(dm.data_dir(), dataDir + "/");
    EXPECT_EQ(TDataModule1::workingDirectory(), fs::current_path().string() + "/");
}

TEST_F(DataModuleTest, EveryTableObjectIsFoundByName) {
    const std::map<std::string, dbase::Table*> expected = {
        {"Table_adrs", &dm.Table_adrs},         {"Table_gadrs", &dm.Table_gadrs},
        {"Table_dadrs", &dm.Table_dadrs},       {"Table_cour", &dm.Table_cour},
        {"Table_gcour", &dm.Table_gcour},       {"Table_cpt", &dm.Table_cpt},
        {"Table_para", &dm.Table_para},         {"Table_rc_para", &dm.Table_rc_para},
        {"Table_dispatch", &dm.Table_dispatch}, {"Table_codep", &dm.Table_codep},
        {"Table_doss", &dm.Table_doss},         {"Table_batchmove", &dm.Table_batchmove},
    };
    for (const auto& [name, table] : expected) EXPECT_EQ(dm.table(name), table) << name;
    EXPECT_EQ(dm.table("Table_inconnue"), nullptr);
    EXPECT_EQ(dm.table("table_adrs"), nullptr);
}

TEST_F(DataModuleTest, NewDataSetOpensTheMainTablesUnfilteredOnTheirIndexes) {
    dm.open_tables();
    for (const char* name : kOpened) EXPECT_TRUE(dm.table(name)->isOpen()) << name;
    for (const char* name : kNotOpened) EXPECT_FALSE(dm.table(name)->isOpen()) << name;
    for (const char* name : kOpened) EXPECT_FALSE(dm.table(name)->filtered()) << name;

    const std::map<std::string, std::string> indexes = {
        {"Table_adrs", "NOM"},        {"Table_gadrs", "NUMDESTI"},  {"Table_dadrs", "NUMDESTI"},
        {"Table_cour", "NUMDESTI"},   {"Table_gcour", "REF_DEC"},   {"Table_cpt", "TYPE"},
        {"Table_para", "FAMILLE"},    {"Table_rc_para", "FAMILLE"}, {"Table_dispatch", "ADRESSE"},
        {"Table_codep", "CODE_POST"}, {"Table_doss", "NUMDESTI"},   {"Table_batchmove", ""},
    };
    for (const auto& [name, index] : indexes) EXPECT_EQ(dm.table(name)->indexName(), index) << name;

    EXPECT_EQ(dm.Table_adrs.databaseName(), dataDir + "/");
    EXPECT_EQ(dm.Table_adrs.tableName(), dataDir + "/adresses.dbf");
    EXPECT_EQ(dm.Table_dispatch.tableName(), dataDir + "/dispatch.dbf");
    EXPECT_EQ(dm.Table_cpt.visibleCount(), 3u);
    for (const char* type : {"ADRESSE", "COURRIER", "DOSSIER"}) EXPECT_EQ(counter(type), "0") << type;
    EXPECT_EQ(dm.Table_codep.visibleCount(), 2u);
}

TEST_F(DataModuleTest, FirstNumbersAreOneAndRecorded) {
    dm.open_tables();
    for (const char* type : {"ADRESSE", "COURRIER", "DOSSIER"}) {
        EXPECT_EQ(dm.next_number(type), 1) << type;
        EXPECT_EQ(dm.Table_cpt.state(), dbase::TableState::Browse);
    }
    for (const char* type : {"ADRESSE", "COURRIER", "DOSSIER"}) EXPECT_EQ(counter(type), "1") << type;
    EXPECT_EQ(dm.next_number("COURRIER"), 2);
    EXPECT_EQ(counter("ADRESSE"), "1");
    EXPECT_EQ(counter("COURRIER"), "2");

    // Recorded in the file, right-aligned in six characters.
    dm.close_tables();
    std::string bytes = dbase::test::readFile(dataDir + "/compteur.dbf");
    EXPECT_NE(bytes.find("COURRIER  " + std::string(4, ' ') + "     2"), std::string::npos);
    dm.open_tables();
    EXPECT_EQ(dm.next_number("COURRIER"), 3);
}

TEST_F(DataModuleTest, NextNumberLeavesTheCounterIndexAsItWas) {
    dm.open_tables();
    dm.Table_cpt.setIndexName("");
    EXPECT_EQ(dm.next_number("DOSSIER"), 1);
    EXPECT_EQ(dm.Table_cpt.indexName(), "");
    dm.Table_cpt.setIndexName("TYPE");
    EXPECT_EQ(dm.next_number("DOSSIER"), 2);
    EXPECT_EQ(dm.Table_cpt.indexName(), "TYPE");
    EXPECT_EQ(counter("ADRESSE"), "0");
    EXPECT_EQ(counter("COURRIER"), "0");
}

TEST_F(DataModuleTest, MissingCounterRowTakesTheNextRowsCounter) {
    dm.open_tables();
    ASSERT_TRUE(dm.Table_cpt.findKey("COURRIER"));
    dm.Table_cpt.remove();
    EXPECT_EQ(dm.next_number("COURRIER"), 1);
    EXPECT_EQ(counter("DOSSIER"), "1");
    EXPECT_EQ(counter("ADRESSE"), "0");
    EXPECT_EQ(dm.Table_cpt.visibleCount(), 2u);
}

TEST_F(DataModuleTest, BlankCounterCountsAsZero) {
    dm.open_tables();
    ASSERT_TRUE(dm.Table_cpt.findKey("ADRESSE"));
    dm.Table_cpt.setValue("COMPTEUR", "");
    dm.Table_cpt.post();
    EXPECT_EQ(dm.next_number("ADRESSE"), 1);
    EXPECT_EQ(counter("ADRESSE"), "1");
}

TEST_F(DataModuleTest, EmptyCounterTableIsAnErrorAndAddsNoRow) {
    dm.open_tables();
    while (!dm.Table_cpt.isEmpty()) {
        dm.Table_cpt.first();
        dm.Table_cpt.remove();
    }
    try {
        dm.next_number("ADRESSE");
        FAIL() << "no error";
    } catch (const dbase::Error& e) {
        EXPECT_NE(std::string(e.what()).find("ADRESSE"), std::string::npos) << e.what();
    }
    EXPECT_TRUE(dm.Table_cpt.isEmpty());
    EXPECT_EQ(dm.Table_cpt.state(), dbase::TableState::Browse);
}

TEST_F(DataModuleTest, NextNumberOnClosedTablesFailsAndKeepsTheIndex) {
    dm.Table_cpt.setIndexName("");
    EXPECT_THROW(dm.next_number("ADRESSE"), dbase::Error);
    EXPECT_EQ(dm.Table_cpt.indexName(), "");
}

TEST_F(DataModuleTest, LettersAndDossiersFollowTheAddressBookAtOnce) {
    // A dossier table of the user's own, with the fields the program relies on.
    std::string dossiers = scratch.file("dossiers.dbf");
    dbase::createTable(dossiers,
                       {dbase::numberField("NUMDESTI", 10), dbase::numberField("DOSSIER", 10),
                        dbase::textField("DESCRIPT", 40)},
                       {{"NUMDESTI", "NUMDESTI"}});
    dm.open_tables();
    dm.Table_doss.setTableName(dossiers);
    dm.Table_doss.open();
    addAddress("1", "DURAND");
    addAddress("2", "MARTIN");
    addLetter("1", "10");
    addLetter("2", "11");
    addLetter("2", "12");
    addLetter("0", "13");
    dm.Table_doss.insert();  // takes the current correspondent's number
    dm.Table_doss.setValue("DOSSIER", "7");
    dm.Table_doss.post();
    EXPECT_EQ(dm.Table_doss.value("NUMDESTI"), "2");

    ASSERT_TRUE(dm.Table_adrs.findKey("DURAND"));
    EXPECT_EQ(column(dm.Table_cour, "REFERENCE"), (std::vector<std::string>{"10"}));
    EXPECT_TRUE(dm.Table_doss.isEmpty());
    dm.Table_adrs.next();
    EXPECT_EQ(dm.Table_adrs.value("DESTINATAI"), "MARTIN");
    EXPECT_EQ(column(dm.Table_cour, "REFERENCE"), (std::vector<std::string>{"11", "12"}));
    EXPECT_EQ(column(dm.Table_doss, "DOSSIER"), (std::vector<std::string>{"7"}));

    // The letter manager's correspondent follows the letter shown.
    ASSERT_TRUE(dm.Table_gcour.findKey("10"));
    EXPECT_EQ(dm.Table_gadrs.value("DESTINATAI"), "DURAND");
    ASSERT_TRUE(dm.Table_gcour.findKey("13"));
    EXPECT_TRUE(dm.Table_gadrs.isEmpty());
}

TEST_F(DataModuleTest, AddressMappingShowsItsCorrespondent) {
    dm.open_tables();
    addAddress("5", "LEROY");
    dm.Table_dispatch.open();
    dm.Table_dadrs.open();
    dm.Table_dispatch.insert();
    dm.Table_dispatch.setValue("ADRESSE", "leroy@example.fr");
    dm.Table_dispatch.setValue("NUMDESTI", "5");
    dm.Table_dispatch.post();
    EXPECT_EQ(dm.Table_dadrs.value("DESTINATAI"), "LEROY");
}

TEST_F(DataModuleTest, OpenTablesClearsEveryFilterSetBefore) {
    dm.open_tables();
    const std::map<std::string, std::string> filters = {
        {"Table_adrs", "NUMDESTI=1"},   {"Table_gadrs", "SELECT"}, {"Table_cour", "REFERENCE>12"},
        {"Table_rc_para", "NB_UTIL>0"}, {"Table_cpt", "TYPE='X'"}, {"Table_gcour", "not SELECT"},
    };
    for (const auto& [name, text] : filters) {
        dm.table(name)->setFilter(text);
        dm.table(name)->setFiltered(true);
    }
    EXPECT_EQ(dm.Table_cpt.visibleCount(), 0u);
    dm.open_tables();  // on open tables, as after a restore
    for (const char* name : kUnfiltered) {
        EXPECT_FALSE(dm.table(name)->filtered()) << name;
        EXPECT_EQ(dm.table(name)->filter(), "") << name;
    }
    EXPECT_EQ(dm.Table_cpt.visibleCount(), 3u);

    for (const auto& [name, text] : filters) {
        dm.table(name)->setFilter(text);
        dm.table(name)->setFiltered(true);
    }
    dm.close_tables();
    dm.open_tables();
    for (const char* name : kUnfiltered) EXPECT_FALSE(dm.table(name)->filtered()) << name;
}

TEST_F(DataModuleTest, CloseTablesClosesEveryTableButTheDossiers) {
    std::string dossiers = scratch.file("dossiers.dbf");
    dbase::createTable(dossiers, {dbase::numberField("NUMDESTI", 10)}, {{"NUMDESTI", "NUMDESTI"}});
    dm.open_tables();
    dm.Table_dispatch.open();
    dm.Table_para.open();
    dm.Table_dadrs.open();
    dm.Table_doss.setTableName(dossiers);
    dm.Table_doss.open();
    dm.Table_batchmove.setTableName(dataDir + "/compteur.dbf");
    dm.Table_batchmove.open();
    dm.close_tables();
    for (const char* name :
         {"Table_adrs", "Table_gadrs", "Table_cour", "Table_rc_para", "Table_cpt", "Table_gcour",
          "Table_dispatch", "Table_para", "Table_dadrs", "Table_codep", "Table_batchmove"})
        EXPECT_FALSE(dm.table(name)->isOpen()) << name;
    EXPECT_TRUE(dm.Table_doss.isOpen());
}

struct MissingCase {
    const char* file;
    int openedBefore;  // how many of the opening order open before the failure
};

class MissingTableTest : public DataModuleTest, public ::testing::WithParamInterface<MissingCase> {};

TEST_P(MissingTableTest, FirstMissingTableEndsOpening) {
    const MissingCase& c = GetParam();
    fs::remove(dataDir + "/" + c.file);
    try {
        dm.open_tables();
        FAIL() << "no error";
    } catch (const dbase::Error& e) {
        std::string message = e.what();
        std::string base = fs::path(c.file).stem().string();
        std::string lowerMessage = message;
        for (auto& ch : lowerMessage) ch = char(std::tolower(static_cast<unsigned char>(ch)));
        for (auto& ch : base) ch = char(std::tolower(static_cast<unsigned char>(ch)));
        EXPECT_NE(lowerMessage.find(base), std::string::npos) << message;
    }
    for (int i = 0; i < 7; ++i) EXPECT_EQ(dm.table(kOpened[i])->isOpen(), i < c.openedBefore) << kOpened[i];
    // Once the file is back, the next opening goes through.
    fs::remove_all(dataDir);
    fs::remove_all(scratch.file("codes.csv"));
    dbase::test::writeFile(scratch.file("codes.csv"), "code;ville\n75001;PARIS\n");
    initDataSet(dataDir, scratch.file("codes.csv"), "1.7 Home");
    dm.open_tables();
    for (const char* name : kOpened) EXPECT_TRUE(dm.table(name)->isOpen()) << name;
}

INSTANTIATE_TEST_SUITE_P(OpeningOrder, MissingTableTest,
                         ::testing::Values(MissingCase{"Adresses.dbf", 0}, MissingCase{"Courrier.dbf", 2},
                                           MissingCase{"paragra.dbf", 3}, MissingCase{"compteur.dbf", 4},
                                           MissingCase{"Codepost.DBF", 6}));

}  // namespace
}  // namespace missiva
