// Table objects on real files: order, navigation, key search, filters, master links, editing, shared
// file sets and their observers.
#include "table.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <set>

#include "create_table.h"
#include "dbf_file.h"
#include "test_support.h"

namespace dbase {
namespace {

using test::ScratchDir;

void makeAddressBook(const std::string& path) {
    createTable(path,
                {numberField("NUMDESTI", 10), textField("PRENOM", 30), textField("DESTINATAI", 40),
                 textField("VILLE", 33), memoField("NOTES"), logicalField("SELECT"), logicalField("SELECT_1"),
                 dateField("NAISSANCE")},
                {{"NUMDESTI", "NUMDESTI"}, {"NOM", "DESTINATAI"}, {"VILLE", "VILLE"}});
}

void makeLetters(const std::string& path) {
    createTable(
        path,
        {numberField("NUMDESTI", 10), numberField("REFERENCE", 10), textField("SUJET", 80),
         memoField("COURRIER")},
        {{"NUMDESTI", "NUMDESTI"}, {"REFERENCE", "REFERENCE"}, {"REF_DEC", "REFERENCE", false, false, true}});
}

struct Person {
    const char* num;
    const char* nom;
    const char* ville;
    const char* select1;
};

void addPeople(Table& t, std::initializer_list<Person> people) {
    for (const auto& p : people) {
        t.insert();
        t.setValue("NUMDESTI", p.num);
        t.setValue("DESTINATAI", p.nom);
        t.setValue("VILLE", p.ville);
        t.setValue("SELECT_1", p.select1);
        t.post();
    }
}

std::vector<std::string> column(Table& t, const char* field) {
    std::vector<std::string> out;
    for (t.first(); !t.eof(); t.next()) out.push_back(t.value(field));
    return out;
}

class TableTest : public ::testing::Test {
  protected:
    void SetUp() override {
        makeAddressBook(dir.file("Adresses.dbf"));
        adrs.setDatabaseName(dir.path().string());
        adrs.setTableName("adresses.dbf");  // file names compare without regard to case
        adrs.setIndexName("nom");
        adrs.open();
        addPeople(adrs, {{"1", "Dupont", "PARIS", "Vrai"},
                         {"2", "Émile", "LYON", "Faux"},
                         {"3", "DURAND", "PARIS", "Faux"},
                         {"4", "Emile", "NANTES", "Vrai"},
                         {"5", "dupont", "PARIS", "Faux"},
                         {"6", "Martin", "LILLE", "Vrai"}});
    }
    ScratchDir dir;
    Table adrs;
};

TEST_F(TableTest, RowsComeInTagOrderWithAccentsAndCaseFolded) {
    auto names = column(adrs, "DESTINATAI");
    ASSERT_EQ(names.size(), 6u);
    // dupont and Dupont sort together, Emile beside Émile, all before Martin.
    EXPECT_EQ(names[0].substr(0, 2) + names[1].substr(0, 2), "Dudu");
    EXPECT_EQ(names[2], "DURAND");
    EXPECT_EQ(std::set<std::string>(names.begin() + 3, names.begin() + 5),
              (std::set<std::string>{"Emile", "Émile"}));
    EXPECT_EQ(names[5], "Martin");
    EXPECT_EQ(adrs.indexName(), "NOM");

    adrs.setIndexName("");  // physical order
    EXPECT_EQ(column(adrs, "NUMDESTI"), (std::vector<std::string>{"1", "2", "3", "4", "5", "6"}));
}

TEST_F(TableTest, NavigationSetsBeginningAndEnd) {
    adrs.first();
    EXPECT_TRUE(adrs.bof());
    EXPECT_FALSE(adrs.eof());
    adrs.prior();
    EXPECT_TRUE(adrs.bof());
    adrs.last();
    EXPECT_EQ(adrs.value("DESTINATAI"), "Martin");
    adrs.next();
    EXPECT_TRUE(adrs.eof());
    EXPECT_EQ(adrs.value("DESTINATAI"), "Martin");  // the row stays at the end
    adrs.prior();
    EXPECT_FALSE(adrs.eof());
    EXPECT_NE(adrs.value("DESTINATAI"), "Martin");
}

TEST_F(TableTest, KeySearchExactNearestAndPartial) {
    adrs.first();
    uint32_t before = adrs.recNo();
    EXPECT_FALSE(adrs.findKey("DUP"));  // exact lookups want the whole key
    EXPECT_EQ(adrs.recNo(), before);    // and do not move on failure

    EXPECT_TRUE(adrs.findKey("DURAND"));
    EXPECT_EQ(adrs.value("NUMDESTI"), "3");
    EXPECT_TRUE(adrs.findKey("durand"));  // case folded

    adrs.findNearest("DUR");  // typing "DUR" finds DURAND
    EXPECT_EQ(adrs.value("DESTINATAI"), "DURAND");
    adrs.findNearest("E");
    EXPECT_EQ(adrs.value("DESTINATAI").substr(adrs.value("DESTINATAI").size() - 4), "mile");
    adrs.findNearest("Zorro");  // past the end
    EXPECT_TRUE(adrs.eof());

    adrs.setKey();  // the key mode of the program's forms
    adrs.setValue("DESTINATAI", "Mar");
    adrs.gotoNearest();
    EXPECT_EQ(adrs.state(), TableState::Browse);
    EXPECT_EQ(adrs.value("DESTINATAI"), "Martin");

    adrs.setIndexName("NUMDESTI");
    EXPECT_TRUE(adrs.findKey("4"));
    EXPECT_EQ(adrs.value("DESTINATAI"), "Emile");
    adrs.findNearest("5.5");
    EXPECT_EQ(adrs.value("NUMDESTI"), "6");
}

TEST_F(TableTest, FiltersHideRowsAndBadExpressionsAreRefused) {
    struct Case {
        const char* filter;
        size_t visible;
    } cases[] = {
        {"SELECT_1", 3},         {"select_1", 3},   {"not select_1", 3}, {"VILLE = 'PARIS'", 3},
        {"VILLE <> 'PARIS'", 3}, {"NUMDESTI=0", 0}, {"NUMDESTI>4", 2},   {"select_1 or VILLE = 'LYON'", 4},
    };
    for (const auto& c : cases) {
        adrs.setFilter(c.filter);
        adrs.setFiltered(true);
        EXPECT_EQ(column(adrs, "NUMDESTI").size(), c.visible) << c.filter;
        EXPECT_EQ(adrs.visibleCount(), c.visible) << c.filter;
        adrs.setFiltered(false);
    }
    adrs.setFilter("SELECT_1");
    adrs.setFiltered(true);
    EXPECT_THROW(adrs.setFilter("VILLE = 'PARIS"), Error);
    EXPECT_EQ(adrs.filter(), "SELECT_1");  // the bad text is not applied
    EXPECT_EQ(adrs.visibleCount(), 3u);
    adrs.setFiltered(false);
    EXPECT_EQ(adrs.visibleCount(), 6u);
    adrs.setFilter("VILE = 'PARIS'");  // not checked while filtering is off
    EXPECT_THROW(adrs.setFiltered(true), Error);
    EXPECT_FALSE(adrs.filtered());
}

TEST_F(TableTest, PostedRowOutsideTheFilterStaysCurrentUntilMoved) {
    adrs.setFilter("VILLE = 'PARIS'");
    adrs.setFiltered(true);
    adrs.insert();
    adrs.setValue("NUMDESTI", "7");
    adrs.setValue("DESTINATAI", "Bernard");
    adrs.setValue("VILLE", "BREST");
    adrs.post();
    EXPECT_EQ(adrs.value("DESTINATAI"), "Bernard");
    EXPECT_EQ(adrs.visibleCount(), 3u);
    adrs.setFiltered(false);
    EXPECT_EQ(adrs.visibleCount(), 7u);
}

TEST_F(TableTest, FailedPostStaysInEditAndKeepsTheStoredRow) {
    adrs.findKey("Martin");
    adrs.setValue("DESTINATAI", "Martin 😀");  // not in Windows-1252
    EXPECT_EQ(adrs.state(), TableState::Edit);
    try {
        adrs.post();
        FAIL() << "post should fail";
    } catch (const Error& e) {
        EXPECT_EQ(e.kind(), ErrorKind::BadValue);
        EXPECT_NE(std::string(e.what()).find("DESTINATAI"), std::string::npos) << e.what();
    }
    EXPECT_EQ(adrs.state(), TableState::Edit);
    adrs.setValue("NUMDESTI", "12345678901");  // too wide for N(10)
    EXPECT_THROW(adrs.post(), Error);
    EXPECT_EQ(adrs.state(), TableState::Edit);
    adrs.cancel();
    EXPECT_EQ(adrs.value("DESTINATAI"), "Martin");
    EXPECT_EQ(adrs.value("NUMDESTI"), "6");
}

TEST_F(TableTest, EditsMemosDatesLogicalsAndSurviveReopening) {
    adrs.findKey("Martin");
    adrs.setValue("NOTES", "Première ligne\r\nœuvre à 10 €");
    adrs.setValue("NAISSANCE", "29/02/1960");
    adrs.setValue("SELECT", "Vrai");
    adrs.post();
    adrs.findKey("Dupont");
    adrs.setValue("NOTES", "court");
    adrs.post();
    adrs.findKey("Martin");
    adrs.setValue("NOTES", std::string(3000, 'x'));  // grows: new blocks, old ones given back
    adrs.post();
    adrs.close();

    Table again;
    again.setTableName(dir.file("ADRESSES.DBF"));
    again.setIndexName("NOM");
    again.open();
    ASSERT_TRUE(again.findKey("Martin"));
    EXPECT_EQ(again.value("NOTES"), std::string(3000, 'x'));
    EXPECT_EQ(again.value("NAISSANCE"), "29/02/1960");
    EXPECT_EQ(again.value("SELECT"), "Vrai");
    EXPECT_EQ(again.value("SELECT_1"), "Vrai");
    EXPECT_EQ(again.value("PRENOM"), "");
    ASSERT_TRUE(again.findKey("dupont"));
    EXPECT_EQ(checkTable(dir.file("Adresses.dbf")).size(), 0u) << "index must be clean after close";
}

TEST_F(TableTest, DeleteMovesToTheNextRowAndHidesTheDeleted) {
    adrs.findKey("DURAND");
    adrs.remove();
    EXPECT_EQ(adrs.visibleCount(), 5u);
    EXPECT_NE(adrs.value("DESTINATAI"), "DURAND");
    EXPECT_FALSE(adrs.findKey("DURAND"));
    adrs.last();
    adrs.remove();  // the last row: the previous one becomes current
    EXPECT_EQ(adrs.visibleCount(), 4u);
    EXPECT_NE(adrs.recNo(), 0u);
    adrs.close();
    EXPECT_TRUE(checkTable(dir.file("Adresses.dbf")).empty());
    EXPECT_EQ(describeTable(dir.file("Adresses.dbf")).liveRecords, 4u);
}

TEST_F(TableTest, UniqueTagRefusesARepeatedKey) {
    createTable(dir.file("doss.dbf"),
                {int16Field("NUMDESTI"), int16Field("DOSSIER"), textField("DESCRIPT", 40)},
                {{"DOSSIER", "DOSSIER", true, true}, {"NUMDESTI", "NUMDESTI"}});
    Table doss;
    doss.setTableName(dir.file("doss.dbf"));
    doss.open();
    doss.insert();
    doss.setValue("DOSSIER", "1");
    doss.post();
    doss.insert();
    doss.setValue("DOSSIER", "1");
    try {
        doss.post();
        FAIL();
    } catch (const Error& e) {
        EXPECT_EQ(e.kind(), ErrorKind::KeyViolation);
        EXPECT_NE(std::string(e.what()).find("DOSSIER"), std::string::npos);
    }
    EXPECT_EQ(doss.state(), TableState::Insert);
    doss.setValue("DOSSIER", "2");
    doss.post();
    EXPECT_EQ(doss.visibleCount(), 2u);
    // A deleted dossier's number can be given again.
    doss.setIndexName("DOSSIER");
    doss.findKey("1");
    doss.remove();
    doss.insert();
    doss.setValue("DOSSIER", "1");
    EXPECT_NO_THROW(doss.post());
}

struct Recorder : TableObserver {
    std::vector<Change> changes;
    void tableChanged(Table&, Change c) override { changes.push_back(c); }
    bool saw(Change c) const { return std::find(changes.begin(), changes.end(), c) != changes.end(); }
};

TEST_F(TableTest, TableObjectsOnOneFileShareRowsAndAreTold) {
    Table byNumber;  // a second object on the same file, as the letter manager's
    byNumber.setTableName(dir.file("adresses.dbf"));
    byNumber.setIndexName("NUMDESTI");
    byNumber.open();
    Recorder seen;
    byNumber.addObserver(&seen);
    byNumber.findKey("3");

    adrs.insert();
    adrs.setValue("NUMDESTI", "7");
    adrs.setValue("DESTINATAI", "Petit");
    adrs.post();
    EXPECT_TRUE(seen.saw(Change::Data));
    EXPECT_EQ(byNumber.value("NUMDESTI"), "3");  // its own position kept
    EXPECT_TRUE(byNumber.findKey("7"));
    EXPECT_EQ(byNumber.value("DESTINATAI"), "Petit");

    adrs.findKey("DURAND");
    adrs.setValue("VILLE", "ROUEN");
    adrs.post();
    byNumber.findKey("3");
    EXPECT_EQ(byNumber.value("VILLE"), "ROUEN");

    seen.changes.clear();
    byNumber.findKey("3");
    adrs.findKey("DURAND");
    adrs.remove();  // the other object's current row goes: it moves on
    EXPECT_TRUE(seen.saw(Change::Data));
    EXPECT_NE(byNumber.value("NUMDESTI"), "3");
    byNumber.removeObserver(&seen);
}

TEST_F(TableTest, MasterLinkShowsTheLettersOfTheCurrentCorrespondent) {
    makeLetters(dir.file("courrier.dbf"));
    Table cour;
    cour.setTableName(dir.file("courrier.dbf"));
    cour.setIndexName("NUMDESTI");
    cour.setMasterLink(&adrs);
    cour.open();
    Table all;
    all.setTableName(dir.file("courrier.dbf"));
    all.setIndexName("REF_DEC");
    all.open();
    int ref = 0;
    for (const char* who : {"1", "3", "1", "6", "1"}) {
        all.insert();
        all.setValue("NUMDESTI", who);
        all.setValue("REFERENCE", std::to_string(++ref));
        all.post();
    }
    EXPECT_EQ(column(all, "REFERENCE"), (std::vector<std::string>{"5", "4", "3", "2", "1"}));  // newest first

    adrs.setIndexName("NUMDESTI");
    adrs.findKey("1");
    EXPECT_EQ(column(cour, "REFERENCE"), (std::vector<std::string>{"1", "3", "5"}));
    adrs.findKey("6");  // moving the master moves the detail at once
    EXPECT_EQ(cour.value("REFERENCE"), "4");
    EXPECT_EQ(cour.visibleCount(), 1u);
    adrs.findKey("2");
    EXPECT_TRUE(cour.isEmpty());

    // A row inserted through the detail takes the master's number.
    cour.insert();
    cour.setValue("REFERENCE", "6");
    cour.post();
    EXPECT_EQ(cour.value("NUMDESTI"), "2");
    EXPECT_EQ(cour.visibleCount(), 1u);

    // The same with the detail on another order: the link is matched row by row.
    cour.setIndexName("REFERENCE");
    adrs.findKey("1");
    EXPECT_EQ(column(cour, "REFERENCE"), (std::vector<std::string>{"1", "3", "5"}));

    // Backwards through a range, both where another range follows it and where it closes the index.
    cour.setIndexName("NUMDESTI");
    for (const char* who : {"1", "6"}) {
        SCOPED_TRACE(who);
        adrs.findKey(who);
        const std::string lastRef = who == std::string("1") ? "5" : "4";
        cour.last();
        ASSERT_FALSE(cour.eof() && cour.bof());
        EXPECT_EQ(cour.value("REFERENCE"), lastRef);
    }
    adrs.findKey("1");
    cour.last();
    cour.prior();
    EXPECT_EQ(cour.value("REFERENCE"), "3");
    // Deleting the last letter of the last correspondent of the index leaves the one before it current.
    adrs.findKey("6");
    cour.insert();
    cour.setValue("REFERENCE", "7");
    cour.post();
    cour.last();
    EXPECT_EQ(cour.value("REFERENCE"), "7");
    cour.remove();
    EXPECT_EQ(cour.value("REFERENCE"), "4");
    EXPECT_EQ(cour.visibleCount(), 1u);
}

TEST_F(TableTest, AnotherProcessCannotOpenTheTable) {
    // Another program is another process with files of its own: here a fresh descriptor in a child.
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        int code = 3;
        try {
            DbfFile::open(dir.file("Adresses.dbf"), OpenMode::Exclusive);
            code = 0;
        } catch (const Error& e) {
            code = e.kind() == ErrorKind::Locked ? 1 : 2;
        }
        _exit(code);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    EXPECT_EQ(WEXITSTATUS(status), 1);
    adrs.close();  // closing the last table object releases the lock
    EXPECT_NO_THROW(DbfFile::open(dir.file("Adresses.dbf"), OpenMode::Exclusive));
}

TEST_F(TableTest, MissingTableAndUnknownNamesGiveFrenchErrors) {
    Table t;
    t.setTableName(dir.file("absent.dbf"));
    try {
        t.open();
        FAIL();
    } catch (const Error& e) {
        EXPECT_NE(std::string(e.what()).find("absent.dbf"), std::string::npos);
    }
    EXPECT_FALSE(t.isOpen());
    EXPECT_THROW(adrs.setIndexName("INCONNU"), Error);
    EXPECT_EQ(adrs.indexName(), "NOM");
    EXPECT_THROW(adrs.value("INCONNU"), Error);
}

TEST_F(TableTest, IndexOutOfStepIsRebuiltAtOpen) {
    adrs.close();
    // The index of an earlier state, as another program that ignores it would leave it: one row short.
    std::string mdx = dir.file("Adresses.mdx");
    std::string saved = test::readFile(mdx);
    adrs.open();
    addPeople(adrs, {{"7", "Aubert", "PAU", "Faux"}});
    adrs.close();
    test::writeFile(mdx, saved);  // the index of before, now one row short
    EXPECT_FALSE(checkTable(dir.file("Adresses.dbf")).empty());
    adrs.open();
    EXPECT_TRUE(adrs.findKey("Aubert"));
    adrs.close();
    EXPECT_TRUE(checkTable(dir.file("Adresses.dbf")).empty());
}

}  // namespace
}  // namespace dbase
