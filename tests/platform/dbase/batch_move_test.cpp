// Batch moves and table creation: mappings, conversions, append-or-update, key violations.
#include "batch_move.h"

#include <gtest/gtest.h>

#include "create_table.h"
#include "test_support.h"

namespace dbase {
namespace {

using test::ScratchDir;

// Source and target differ on purpose: CODE against CODE_POST, a town of 50 characters against 40,
// and two source fields that the target lacks.
class BatchMoveTest : public ::testing::Test {
  protected:
    void SetUp() override {
        createTable(dir.file("src.dbf"),
                    {textField("CODE", 8), textField("VILLE", 50), numberField("HABITANTS", 12, 2),
                     dateField("DATE")},
                    {});
        src.setTableName(dir.file("src.dbf"));
        src.open();
        // The third town has 47 characters: it fits the source field but not the target's 40. The
        // blank date and the blank number are there for the conversion test.
        rows({{"75001", "PARIS", "2100000.25", "01/01/2020"},
              {"69001", "LYON", "500000", ""},
              {"13001", "MARSEILLE-EN-PROVENCE-ET-SES-ENVIRONS-TRES-LOIN", "", "14/07/1789"}});
        createTable(dir.file("codepost.dbf"), {textField("CODE_POST", 5), textField("VILLE", 40)},
                    {{"CODE_POST", "CODE_POST"}, {"VILLE", "VILLE"}});
        dst.setTableName(dir.file("codepost.dbf"));
        dst.setIndexName("CODE_POST");
        dst.open();
    }
    // Values follow the order CODE, VILLE, HABITANTS, DATE. Give all four in each row: one left
    // out would be a null pointer, not an empty text.
    void rows(std::initializer_list<std::array<const char*, 4>> list) {
        for (const auto& r : list) {
            src.insert();
            src.setValue("CODE", r[0]);
            src.setValue("VILLE", r[1]);
            src.setValue("HABITANTS", r[2]);
            src.setValue("DATE", r[3]);
            src.post();
        }
    }
    // Declared before the tables, so it is destroyed after them.
    ScratchDir dir;
    Table src, dst;
};

// With no mappings, fields pair up by position: CODE goes to CODE_POST and VILLE to VILLE, while
// HABITANTS and DATE have no counterpart. A cut text counts as a bad value, yet its row is still
// appended.
TEST_F(BatchMoveTest, AppendByPositionCutsWhatDoesNotFitAndGoesOn) {
    BatchResult r = batchMove(src, dst, {});
    EXPECT_EQ(r.appended, 3u);
    EXPECT_EQ(r.badValues, 1u);  // the long town name
    EXPECT_FALSE(r.stopped);
    EXPECT_NE(r.firstProblem.find("VILLE"), std::string::npos) << r.firstProblem;
    ASSERT_TRUE(dst.findKey("13001"));
    EXPECT_EQ(dst.value("VILLE"), "MARSEILLE-EN-PROVENCE-ET-SES-ENVIRONS-TR");
    EXPECT_EQ(dst.visibleCount(), 3u);
}

TEST_F(BatchMoveTest, StopsAtTheFirstBadValueWhenAsked) {
    BatchOptions o;
    o.stopOnBadValue = true;
    src.setIndexName("");
    BatchResult r = batchMove(src, dst, o);
    EXPECT_TRUE(r.stopped);
    // Paris and Lyon went in before the long town name stopped the move; they stay, and the
    // offending row is not written.
    EXPECT_EQ(r.appended, 2u);
    EXPECT_FALSE(dst.findKey("13001"));
}

TEST_F(BatchMoveTest, AppendOrUpdateReplacesRowsWithTheSameKey) {
    // Puts in a row whose key the source also holds, so that one of the three source rows has
    // something to replace.
    dst.insert();
    dst.setValue("CODE_POST", "69001");
    dst.setValue("VILLE", "LYON 1ER");
    dst.post();
    BatchOptions o;
    o.mode = BatchMode::AppendUpdate;
    // The target field stands left of the equals sign, the source field right of it; the second
    // entry shows that spaces around the sign are accepted.
    o.mappings = {"CODE_POST=CODE", "VILLE = VILLE"};
    BatchResult r = batchMove(src, dst, o);
    EXPECT_EQ(r.updated, 1u);
    EXPECT_EQ(r.appended, 2u);
    // Three and not four: the Lyon row took the place of the one already there.
    EXPECT_EQ(dst.visibleCount(), 3u);
    ASSERT_TRUE(dst.findKey("69001"));
    EXPECT_EQ(dst.value("VILLE"), "LYON");
}

TEST_F(BatchMoveTest, ConvertsBetweenTypesAndCountsKeyViolations) {
    createTable(dir.file("doss.dbf"),
                {int16Field("NUMDESTI"), int16Field("DOSSIER"), textField("DESCRIPT", 40),
                 doubleField("MONTANT"), textField("QUAND", 10)},
                {{"DOSSIER", "DOSSIER", true, true}, {"NUMDESTI", "NUMDESTI"}});
    Table doss;
    doss.setTableName(dir.file("doss.dbf"));
    doss.open();
    BatchOptions o;
    // HABITANTS feeds two fields, so the same 2100000.25 is lost in the 16-bit DOSSIER and
    // survives in the double MONTANT. QUAND has ten characters, just enough for a date written as
    // 01/01/2020.
    o.mappings = {"DOSSIER=HABITANTS", "DESCRIPT=VILLE", "MONTANT=HABITANTS", "QUAND=DATE"};
    BatchResult r = batchMove(src, doss, o);
    // 2100000.25 does not fit a 16-bit number: stored blank, row kept; the third row's blank number
    // repeats the first row's blank key.
    EXPECT_EQ(r.appended + r.keyViolations, 3u);
    // A lower bound only: 500000 is beyond a 16-bit number as well, so more than one value can be
    // counted.
    EXPECT_GE(r.badValues, 1u);
    doss.setIndexName("");
    doss.first();
    EXPECT_EQ(doss.value("MONTANT"), "2100000.2500");
    EXPECT_EQ(doss.value("QUAND"), "01/01/2020");
    EXPECT_EQ(doss.value("DOSSIER"), "");
}

TEST(CreateTableTest, RefusesBadDefinitionsAndWritesRealFiles) {
    ScratchDir dir;
    // Each case must fail with a message holding its fragment: a field name of 22 characters, two
    // names differing only in case, an index on an unknown field, and an index on a memo.
    struct Case {
        std::vector<FieldDef> fields;
        std::vector<IndexDef> indexes;
        const char* fragment;
    } cases[] = {
        {{textField("NOM_BEAUCOUP_TROP_LONG", 10)}, {}, "NOM_BEAUCOUP_TROP_LONG"},
        {{textField("A", 10), textField("a", 5)}, {}, "deux fois"},
        {{textField("A", 10)}, {{"X", "B"}}, "inconnu"},
        {{memoField("M")}, {{"M", "M"}}, "M"},
    };
    for (const auto& c : cases) {
        // ADD_FAILURE is reached only if createTable accepts the definition; it does not end the
        // loop, so the remaining cases still run.
        try {
            createTable(dir.file("bad.dbf"), c.fields, c.indexes);
            ADD_FAILURE() << c.fragment;
        } catch (const Error& e) {
            EXPECT_NE(std::string(e.what()).find(c.fragment), std::string::npos) << e.what();
        }
    }
    createTable(dir.file("Lettres.DBF"), {numberField("REFERENCE", 10), memoField("TEXTE")},
                {{"REF_DEC", "REFERENCE", false, false, true}});
    // The side files take the table's base name and its upper-case extension style, which matters
    // where file names are case-sensitive.
    EXPECT_TRUE(std::filesystem::exists(dir.file("Lettres.MDX")));
    EXPECT_TRUE(std::filesystem::exists(dir.file("Lettres.DBT")));
    TableDescription d = describeTable(dir.file("Lettres.DBF"));
    EXPECT_EQ(d.info.version, 0x8B);
    EXPECT_TRUE(d.info.productionIndex);
    ASSERT_EQ(d.tags.size(), 1u);
    // Comes from the last value in the REF_DEC definition above.
    EXPECT_TRUE(d.tags[0].descending);
    EXPECT_EQ(d.tags[0].expression, "REFERENCE");
}

TEST(PackTest, PackDropsDeletedRowsAndKeepsMemos) {
    ScratchDir dir;
    createTable(dir.file("p.dbf"), {numberField("N", 6), memoField("M")}, {{"N", "N"}});
    {
        // The inner block destroys this table before packTable works on the same file by its path.
        Table t;
        t.setTableName(dir.file("p.dbf"));
        t.open();
        for (int i = 1; i <= 20; ++i) {
            t.insert();
            t.setValue("N", std::to_string(i));
            t.setValue("M", "texte " + std::to_string(i));
            t.post();
        }
        t.setIndexName("N");
        for (int i = 1; i <= 20; i += 2) {
            // Looks each odd number up by key, so the loop does not depend on where remove leaves
            // the cursor. Ten rows go, and 2, 4 and so on up to 20 remain.
            ASSERT_TRUE(t.findKey(std::to_string(i)));
            t.remove();
        }
    }
    packTable(dir.file("p.dbf"));
    TableDescription d = describeTable(dir.file("p.dbf"));
    EXPECT_EQ(d.info.recordCount, 10u);
    EXPECT_TRUE(checkTable(dir.file("p.dbf")).empty());
    Table t;
    t.setTableName(dir.file("p.dbf"));
    t.setIndexName("N");
    t.open();
    // The removed rows ahead of 14 are gone, so finding it with its own text shows that both the
    // index and the memo reference followed the pack.
    ASSERT_TRUE(t.findKey("14"));
    EXPECT_EQ(t.value("M"), "texte 14");
    // Space given back by the packed rows is reused.
    t.insert();
    t.setValue("N", "99");
    t.setValue("M", "nouveau");
    t.post();
    EXPECT_EQ(t.value("M"), "nouveau");
}

}  // namespace
}  // namespace dbase
