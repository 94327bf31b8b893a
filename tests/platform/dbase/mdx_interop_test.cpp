// Our .MDX files read by another program: Perl's XBase module walks our tags and must meet the records
// in our order. The tables are written byte by byte here, so that the test needs only the index code.
#include <gtest/gtest.h>

#include <cstring>
#include <sstream>

#include "field_value.h"
#include "mdx_file.h"
#include "test_support.h"

namespace dbase {
namespace {

using test::ScratchDir;

struct Column {
    const char* name;
    char type;
    uint8_t length;
    uint8_t decimals;
};

// A dBase IV table with the production index flag set, holding `rows` (one string per field each).
void writeTable(const std::string& path, const std::vector<Column>& columns,
                const std::vector<std::vector<std::string>>& rows) {
    uint16_t recordLength = 1;
    for (const auto& c : columns) recordLength = uint16_t(recordLength + c.length);
    uint16_t headerLength = uint16_t(32 + 32 * columns.size() + 1);
    std::string h(32, '\0');
    h[0] = 0x03;
    h[1] = 124;
    h[2] = 1;
    h[3] = 1;
    uint32_t n = uint32_t(rows.size());
    std::memcpy(&h[4], &n, 4);
    std::memcpy(&h[8], &headerLength, 2);
    std::memcpy(&h[10], &recordLength, 2);
    h[28] = 1;  // a production index belongs to this table
    h[29] = 0x58;
    for (const auto& c : columns) {
        std::string d(32, '\0');
        std::memcpy(&d[0], c.name, std::strlen(c.name));
        d[11] = c.type;
        d[16] = char(c.length);
        d[17] = char(c.decimals);
        d[31] = 1;
        h += d;
    }
    h += '\x0D';
    for (const auto& row : rows) {
        h += ' ';
        for (size_t i = 0; i < columns.size(); ++i) {
            std::string v = row[i];
            if (columns[i].type == 'N')
                v = std::string(columns[i].length - std::min<size_t>(v.size(), columns[i].length), ' ') + v;
            else
                v.resize(columns[i].length, ' ');
            h += v.substr(0, columns[i].length);
        }
    }
    h += '\x1A';
    test::writeFile(path, h);
}

std::vector<FieldDef> fieldsOf(const std::vector<Column>& columns) {
    std::vector<FieldDef> f;
    for (const auto& c : columns) f.push_back({c.name, FieldType(c.type), c.length, c.decimals, 0});
    layoutRecord(f);
    return f;
}

// Indexes `rows` with one tag per listed field and returns the file path.
std::string indexTable(const std::string& dbf, const std::vector<Column>& columns,
                       const std::vector<std::vector<std::string>>& rows, const std::vector<TagDef>& tags) {
    std::string mdx = dbf.substr(0, dbf.size() - 4) + ".mdx";
    auto fields = fieldsOf(columns);
    auto index = MdxFile::create(mdx, "X", tags);
    std::vector<std::string> records;
    for (const auto& row : rows) {
        std::string r(1, ' ');
        for (size_t i = 0; i < columns.size(); ++i) {
            std::string raw(columns[i].length, ' ');
            textToRaw(fields[i], row[i], raw.data());
            r += raw;
        }
        records.push_back(r);
    }
    index->rebuild(
        [&](const MdxFile::RowVisitor& visit) {
            for (size_t i = 0; i < records.size(); ++i) visit(uint32_t(i + 1), records[i].data());
        },
        fields);
    index->flush(uint32_t(rows.size()));
    return mdx;
}

// Record numbers in the order XBase walks the tag. The script takes its paths as arguments, never
// spliced into a command line.
std::string perlOrder(const std::string& dbf, const std::string& mdx, const std::string& tag) {
    std::string script = dbf + ".pl";
    test::writeFile(script,
                    "use XBase;\n"
                    "my ($dbf, $mdx, $tag) = @ARGV;\n"
                    "my $t = XBase->new($dbf) or die XBase->errstr;\n"
                    "my $c = $t->prepare_select_with_index([$mdx, $tag]) or die $t->errstr;\n"
                    "my @r;\n"
                    "# last_fetched counts records from 0\n"
                    "while (my @d = $c->fetch) { push @r, $c->last_fetched + 1; }\n"
                    "print join(' ', @r);\n");
    auto quote = [](const std::string& s) {
        std::string q = "'";
        for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
        return q + "'";
    };
    std::string out;
    int status = test::runCommand(
        "perl " + quote(script) + " " + quote(dbf) + " " + quote(mdx) + " " + quote(tag) + " 2>&1", &out);
    EXPECT_EQ(status, 0) << out;
    return out;
}

std::string ourOrder(const std::string& mdx, const std::string& tag) {
    auto index = MdxFile::open(mdx, OpenMode::ReadOnly);
    auto c = index->cursor(index->tagIndex(tag));
    std::ostringstream s;
    for (c.first(); c.valid(); c.next()) s << (s.tellp() > 0 ? " " : "") << c.recno() << "";
    return s.str();
}

class XBaseReadsOurIndex : public ::testing::Test {
protected:
    void SetUp() override {
        if (!test::commandSucceeds("perl -MXBase -e 1")) GTEST_SKIP() << "Perl XBase is not installed";
    }
    ScratchDir dir;
};

TEST_F(XBaseReadsOurIndex, TagsOfEachKeyTypeInOrder) {
    std::vector<Column> columns = {{"NOM", 'C', 20, 0}, {"MONTANT", 'N', 10, 2}, {"DATE", 'D', 8, 0}};
    std::vector<std::vector<std::string>> rows;
    const char* names[] = {"Dupont", "martin", "DURAND", "Émile", "Zoé", "albert", "Bernard", "dupont"};
    const char* amounts[] = {"12.5", "-3", "0", "1000", "-250.75", "7", "0.5", "99"};
    const char* dates[] = {"01/01/2000", "31/12/1999", "",           "29/02/2024",
                           "15/07/1789", "01/01/2000", "02/01/2000", "31/12/2099"};
    // Enough rows for branches: every row three times under a different record number.
    for (int copy = 0; copy < 40; ++copy)
        for (int i = 0; i < 8; ++i) rows.push_back({names[i], amounts[i], dates[i]});
    std::string dbf = dir.file("x.dbf");
    writeTable(dbf, columns, rows);
    std::vector<TagDef> tags = {
        {"NOM", "NOM", KeyType::Character, 20, false, false},
        {"MONTANT", "MONTANT", KeyType::Numeric, 12, false, false},
        {"DATE", "DATE", KeyType::Date, 8, false, false},
        {"NOMDESC", "NOM", KeyType::Character, 20, true, false},
    };
    std::string mdx = indexTable(dbf, columns, rows, tags);
    for (const auto& t : tags) {
        SCOPED_TRACE(t.name);
        std::string ours = ourOrder(mdx, t.name);
        EXPECT_EQ(std::count(ours.begin(), ours.end(), ' ') + 1, long(rows.size()));
        EXPECT_EQ(perlOrder(dbf, mdx, t.name), ours);
    }
    // Our own order is the one meant: first and last records of each tag.
    std::string nom = ourOrder(mdx, "NOM");
    EXPECT_EQ(nom.substr(0, nom.find(' ')), "6");  // albert
    std::string montant = ourOrder(mdx, "MONTANT");
    EXPECT_EQ(montant.substr(0, montant.find(' ')), "5");  // -250.75
    std::string date = ourOrder(mdx, "DATE");
    EXPECT_EQ(date.substr(0, date.find(' ')), "3");  // the blank date
    std::string desc = ourOrder(mdx, "NOMDESC");
    EXPECT_EQ(desc.substr(0, desc.find(' ')), "5");  // Zoé
}

TEST_F(XBaseReadsOurIndex, AfterInsertsAndRemovals) {
    std::vector<Column> columns = {{"NOM", 'C', 12, 0}};
    std::vector<std::vector<std::string>> rows;
    for (int i = 0; i < 600; ++i) rows.push_back({"N" + std::to_string((i * 7919) % 600)});
    std::string dbf = dir.file("y.dbf");
    writeTable(dbf, columns, rows);
    std::string mdx = dir.file("y.mdx");
    {
        auto index = MdxFile::create(mdx, "Y", {{"NOM", "NOM", KeyType::Character, 12, false, false}});
        auto key = [&](size_t i) { return keyFromText(KeyType::Character, 12, rows[i][0]); };
        for (size_t i = 0; i < rows.size(); ++i) index->insert(0, key(i), uint32_t(i + 1));
        for (size_t i = 0; i < rows.size(); i += 3) index->remove(0, key(i), uint32_t(i + 1));
        index->flush(uint32_t(rows.size()));
    }
    EXPECT_EQ(perlOrder(dbf, mdx, "NOM"), ourOrder(mdx, "NOM"));
}

}  // namespace
}  // namespace dbase
