// Tests of index keys: the packed decimal and date forms, and the orders used to place and to find keys.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>

#include "error.h"
#include "field_value.h"
#include "index_key.h"

namespace dbase {
namespace {

std::string hex(std::string_view s) {
    static const char* digits = "0123456789ABCDEF";
    std::string r;
    for (unsigned char c : s) {
        r += digits[c >> 4];
        r += digits[c & 15];
    }
    return r;
}

TEST(NumericKey, PackedDecimalBytes) {
    struct Case {
        double value;
        const char* bytes;
    } cases[] = {
        {0, "340100000000000000000000"},    {1, "350510000000000000000000"},
        {20.5, "360D20500000000000000000"}, {-20.5, "368D20500000000000000000"},
        {0.05, "330550000000000000000000"}, {123456, "3A1912345600000000000000"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(hex(numericKey(c.value)), c.bytes);
        EXPECT_DOUBLE_EQ(numericKeyValue(numericKey(c.value)), c.value);
    }
}

TEST(NumericKey, OrderFollowsValue) {
    std::vector<double> values = {-1e15, -123456.789, -100, -99.5,  -10,      -1,   -0.5,  -0.001,
                                  0,     0.001,       0.01, 0.5,    1,        1.5,  9.99,  10,
                                  10.01, 99,          100,  1234.5, 99999999, 1e15, 1.5e18};
    std::mt19937 rng(7);
    std::vector<double> shuffled = values;
    std::shuffle(shuffled.begin(), shuffled.end(), rng);
    std::sort(shuffled.begin(), shuffled.end(), [](double a, double b) {
        return compareKey(KeyType::Numeric, numericKey(a), numericKey(b)) < 0;
    });
    EXPECT_EQ(shuffled, values);
    for (double v : values) {
        SCOPED_TRACE(v);
        EXPECT_EQ(numericKey(v).size(), kNumericKeyLength);
        EXPECT_EQ(compareKey(KeyType::Numeric, numericKey(v), numericKey(v)), 0);
        EXPECT_NEAR(numericKeyValue(numericKey(v)), v, std::fabs(v) * 1e-15);
    }
}

TEST(NumericKey, FromFieldAndText) {
    FieldDef f{"MONTANT", FieldType::Numeric, 10, 2, 1};
    EXPECT_EQ(keyFromField(f, KeyType::Numeric, 12, "    -12.50"), numericKey(-12.5));
    EXPECT_EQ(keyFromField(f, KeyType::Numeric, 12, "          "), numericKey(0));
    EXPECT_EQ(keyFromText(KeyType::Numeric, 12, "12"), numericKey(12));
    EXPECT_EQ(keyFromText(KeyType::Numeric, 12, " 12 "), numericKey(12));
    EXPECT_EQ(keyFromText(KeyType::Numeric, 12, "-3.5"), numericKey(-3.5));
    EXPECT_EQ(keyFromText(KeyType::Numeric, 12, "-3,5"), numericKey(-3.5));
    for (const char* bad : {"douze", "12a", "1.2.3", "-"}) {
        SCOPED_TRACE(bad);
        try {
            keyFromText(KeyType::Numeric, 12, bad);
            FAIL() << "accepted";
        } catch (const Error& e) {
            EXPECT_EQ(e.kind(), ErrorKind::BadValue);
            EXPECT_NE(std::string(e.what()).find(bad), std::string::npos) << e.what();
        }
    }
}

TEST(DateKey, JulianDoubleLittleEndian) {
    int32_t j = julianFromYmd(2000, 1, 1);
    EXPECT_EQ(j, 2451545);
    EXPECT_EQ(hex(dateKey(j)), "000000802CB44241");  // 2451545.0 as an IEEE double, low byte first
    EXPECT_EQ(dateKeyValue(dateKey(j)), j);
    EXPECT_EQ(dateKey(0), std::string(8, '\0'));

    FieldDef f{"DATE", FieldType::Date, 8, 0, 1};
    EXPECT_EQ(keyFromField(f, KeyType::Date, 8, "20991231"), dateKey(julianFromYmd(2099, 12, 31)));
    EXPECT_EQ(keyFromField(f, KeyType::Date, 8, "        "), dateKey(0));
    EXPECT_EQ(keyFromText(KeyType::Date, 8, "31/12/2099"), dateKey(julianFromYmd(2099, 12, 31)));
    EXPECT_EQ(keyFromText(KeyType::Date, 8, ""), dateKey(0));
    EXPECT_THROW(keyFromText(KeyType::Date, 8, "31/02/2099"), Error);

    // Blank dates first, then in time order.
    std::vector<std::string> keys = {dateKey(julianFromYmd(2024, 3, 1)), dateKey(0),
                                     dateKey(julianFromYmd(1999, 12, 31)),
                                     dateKey(julianFromYmd(2024, 2, 29))};
    std::sort(keys.begin(), keys.end(), [](auto& a, auto& b) { return compareKey(KeyType::Date, a, b) < 0; });
    EXPECT_EQ(dateKeyValue(keys[0]), 0);
    EXPECT_EQ(dateKeyValue(keys[1]), julianFromYmd(1999, 12, 31));
    EXPECT_EQ(dateKeyValue(keys[3]), julianFromYmd(2024, 3, 1));
}

TEST(CharacterKey, PaddedOrTruncatedToKeyLength) {
    FieldDef f{"NOM", FieldType::Character, 6, 0, 1};
    EXPECT_EQ(keyFromField(f, KeyType::Character, 6, "DUPONT"), "DUPONT");
    EXPECT_EQ(keyFromField(f, KeyType::Character, 4, "DUPONT"), "DUPO");
    EXPECT_EQ(keyFromText(KeyType::Character, 8, "Du"), "Du      ");
    EXPECT_EQ(keyFromText(KeyType::Character, 6, "\xC3\x89mile"), "\xC9mile ");  // UTF-8 in, Windows-1252 out
    EXPECT_THROW(keyFromText(KeyType::Character, 6, "\xE2\x82\xAC\xE2\x98\x83"),
                 Error);  // a snowman has no byte
}

TEST(CharacterKey, TypeAndLengthOfFields) {
    struct Case {
        FieldType type;
        uint8_t length;
        KeyType key;
        uint16_t keyLength;
    } cases[] = {
        {FieldType::Character, 40, KeyType::Character, 40},
        {FieldType::Character, 254, KeyType::Character, 100},
        {FieldType::Numeric, 10, KeyType::Numeric, 12},
        {FieldType::Float, 20, KeyType::Numeric, 12},
        {FieldType::Date, 8, KeyType::Date, 8},
        {FieldType::Logical, 1, KeyType::Character, 1},
    };
    for (const auto& c : cases) {
        FieldDef f{"X", c.type, c.length, 0, 1};
        EXPECT_EQ(keyTypeFor(f), c.key);
        EXPECT_EQ(keyLengthFor(f), c.keyLength);
    }
}

TEST(CharacterKey, OrderFoldsCaseAndAccentsTotally) {
    EXPECT_EQ(compareKey(KeyType::Character, "AB  ", "AB"), 0);
    EXPECT_LT(compareKey(KeyType::Character, "DUPONT", "DURAND"), 0);
    EXPECT_LT(compareKey(KeyType::Character, "Emile ", "\xC9mile"), 0);  // tie broken, never equal
    EXPECT_NE(compareKey(KeyType::Character, "Dupont", "DUPONT"), 0);
    EXPECT_LT(compareKey(KeyType::Character, "\xC9mile", "Enfant"), 0);  // É sorts with E, not after Z
}

TEST(CharacterKey, ProbeIsFoldedPrefix) {
    // A shorter probe matches every key it begins, whatever the case.
    EXPECT_EQ(compareProbe(KeyType::Character, "DUPONT    ", "du        "), 0);
    EXPECT_EQ(compareProbe(KeyType::Character, "Dupuis    ", "DU"), 0);
    EXPECT_EQ(compareProbe(KeyType::Character, "\xC9MILE", "em"), 0);
    EXPECT_GT(compareProbe(KeyType::Character, "DURAND", "DUP"), 0);
    EXPECT_LT(compareProbe(KeyType::Character, "DA", "DU"), 0);
    EXPECT_LT(compareProbe(KeyType::Character, "D", "DU"), 0);
    EXPECT_EQ(compareProbe(KeyType::Character, "ANY", ""), 0);
    EXPECT_EQ(compareProbe(KeyType::Numeric, numericKey(3), numericKey(3)), 0);
    EXPECT_LT(compareProbe(KeyType::Numeric, numericKey(-3), numericKey(3)), 0);
}

}  // namespace
}  // namespace dbase
