// The workload's layouts and its deterministic row generator.
#include "workload.h"

#include <cstdio>
#include <iterator>

#include "french_data.h"

namespace bench {

namespace {

constexpr uint64_t kAddressSeed = 0x4d495353495641ULL;  // the rows depend on this and the row number only
constexpr uint64_t kLetterSeed = 0x434f555252494552ULL;

template <class List>
auto pick(Rng& rng, const List& list) {
    return list[rng.below(uint32_t(list.size()))];
}

// Decodes the UTF-8 character at `i` (advancing `i`); invalid bytes come back as themselves.
uint32_t decode(std::string_view s, size_t& i) {
    unsigned char c = s[i++];
    if (c < 0x80) return c;
    int extra = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : 0;
    uint32_t cp = c & (0x3F >> extra);
    for (int k = 0; k < extra && i < s.size(); ++k) cp = (cp << 6) | (s[i++] & 0x3F);
    return cp;
}

// The address part of an e-mail: lower-case ASCII letters, accents dropped, blanks and quotes removed.
std::string mailName(std::string_view name) {
    static const char* const kLatin1 = "aaaaaaaceeeeiiiidnooooo/ouuuuyty";  // U+00E0..U+00FF
    std::string out;
    for (size_t i = 0; i < name.size();) {
        uint32_t cp = decode(name, i);
        if (cp >= 'A' && cp <= 'Z') cp += 'a' - 'A';
        if (cp >= 0xC0 && cp <= 0xDE) cp += 0x20;
        if (cp >= 0xE0 && cp <= 0xFF) {
            out += kLatin1[cp - 0xE0];
        } else if (cp == 0x152 || cp == 0x153) {
            out += "oe";
        } else if ((cp >= 'a' && cp <= 'z') || (cp >= '0' && cp <= '9') || cp == '-') {
            out += char(cp);
        }
    }
    return out;
}

std::string upper(std::string_view utf8) {
    std::string out;
    for (size_t i = 0; i < utf8.size();) {
        size_t start = i;
        uint32_t cp = decode(utf8, i);
        if (cp >= 'a' && cp <= 'z') {
            out += char(cp - 'a' + 'A');
        } else if (cp >= 0xE0 && cp <= 0xFE && cp != 0xF7) {
            cp -= 0x20;
            out += char(0xC0 | (cp >> 6));
            out += char(0x80 | (cp & 0x3F));
        } else if (cp == 0x153) {
            out += "Œ";
        } else {
            out.append(utf8.substr(start, i - start));
        }
    }
    return out;
}

// The first two digits of French telephone numbers by postal code: 01 for Île-de-France, then by region
// (overseas departments, "97", are counted with the north-west, as their numbers do not matter here).
std::string_view phoneArea(std::string_view postalCode) {
    static constexpr std::string_view kAreas[] = {
        " 75 77 78 91 92 93 94 95 ",
        " 14 18 22 27 28 29 35 36 37 41 44 45 49 50 53 56 61 72 76 85 97 ",
        " 02 08 10 21 25 39 51 52 54 55 57 58 59 60 62 67 68 70 71 80 88 89 90 ",
        " 04 05 06 07 11 13 15 20 26 30 34 38 42 43 48 63 66 69 73 74 83 84 ",
    };
    static constexpr std::string_view kPrefixes[] = {"01", "02", "03", "04"};
    std::string dept = " " + std::string(postalCode.substr(0, 2)) + " ";
    for (size_t i = 0; i < std::size(kAreas); ++i)
        if (kAreas[i].find(dept) != std::string_view::npos) return kPrefixes[i];
    return "05";
}

std::string phone(Rng& rng, std::string_view area) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.*s %02u %02u %02u %02u", int(area.size()), area.data(), rng.below(100),
                  rng.below(100), rng.below(100), rng.below(100));
    return buf;
}

std::string date(Rng& rng) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%02u/%02u/%04u", 1 + rng.below(28), 1 + rng.below(12),
                  1995 + rng.below(30));
    return buf;
}

const Town& pickTown(Rng& rng, std::string& postalCode) {
    static const Town kParis{"PARIS", "75001", 0};
    static const int kTotalWeight = [] {
        int total = 0;
        for (const auto& t : towns()) total += t.weight;
        return total;
    }();
    if (rng.chance(3)) {
        postalCode = std::string(pick(rng, parisPostalCodes()));
        return kParis;
    }
    int w = int(rng.below(uint32_t(kTotalWeight)));
    for (const auto& t : towns()) {
        if (w < t.weight) {
            postalCode = std::string(t.postalCode);
            return t;
        }
        w -= t.weight;
    }
    postalCode = std::string(towns().back().postalCode);
    return towns().back();
}

}  // namespace

uint64_t Rng::next() {
    // splitmix64
    uint64_t z = (state_ += 0x9E3779B97F4A7C15ULL);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    return z ^ (z >> 31);
}

uint32_t Rng::below(uint32_t n) {
    return uint32_t((next() >> 32) * n >> 32);
}

const std::vector<Column>& adressesColumns() {
    static const std::vector<Column> columns = [] {
        std::vector<Column> c = {
            {"NUMDESTI", 'N', 10, 0},   {"TITRE", 'C', 15, 0},      {"PRENOM", 'C', 30, 0},
            {"DESTINATAI", 'C', 40, 0}, {"SOCIETE", 'C', 40, 0},    {"ADRESSE1", 'C', 40, 0},
            {"ADRESSE2", 'C', 40, 0},   {"CODE_PO", 'C', 5, 0},     {"VILLE", 'C', 33, 0},
            {"CODEPAYS", 'C', 3, 0},    {"PAYS", 'C', 40, 0},       {"TEL_BUR_1", 'C', 15, 0},
            {"TEL_BUR_2", 'C', 15, 0},  {"FAX_BUREAU", 'C', 15, 0}, {"TEL_MOBILE", 'C', 15, 0},
            {"TEL_DOMICI", 'C', 15, 0}, {"FAX_DOMICI", 'C', 15, 0}, {"E_MAIL_1", 'C', 80, 0},
            {"E_MAIL_2", 'C', 80, 0},
        };
        static const std::string_view kLibre[] = {"LIBRE_1", "LIBRE_2", "LIBRE_3", "LIBRE_4",
                                                  "LIBRE_5", "LIBRE_6", "LIBRE_7", "LIBRE_8"};
        static const std::string_view kSelect[] = {"SELECT_1", "SELECT_2", "SELECT_3", "SELECT_4",
                                                   "SELECT_5", "SELECT_6", "SELECT_7", "SELECT_8"};
        for (auto name : kLibre) c.push_back({name, 'C', 80, 0});
        c.push_back({"NOTES", 'M', 10, 0});
        c.push_back({"SELECT", 'L', 1, 0});
        for (auto name : kSelect) c.push_back({name, 'L', 1, 0});
        return c;
    }();
    return columns;
}

const std::vector<IndexColumn>& adressesIndexes() {
    static const std::vector<IndexColumn> indexes = {
        {"NUMDESTI", "NUMDESTI", false}, {"NOM", "DESTINATAI", false}, {"SOCIETE", "SOCIETE", false},
        {"CODE_PO", "CODE_PO", false},   {"VILLE", "VILLE", false},    {"E_MAIL_1", "E_MAIL_1", false},
    };
    return indexes;
}

const std::vector<Column>& courrierColumns() {
    static const std::vector<Column> columns = {
        {"NUMDESTI", 'N', 10, 0},  {"REFERENCE", 'N', 10, 0}, {"SUJET", 'C', 80, 0},
        {"DATEVERROU", 'D', 8, 0}, {"DATEIMPRIM", 'D', 8, 0}, {"COURRIER", 'M', 10, 0},
        {"DOSSIER", 'N', 10, 0},   {"ATTACHES", 'M', 10, 0},  {"EMIS_RECU", 'C', 4, 0},
        {"EMETTEUR", 'C', 80, 0},  {"ADRESSE", 'C', 80, 0},   {"SELECT", 'L', 1, 0},
    };
    return columns;
}

const std::vector<IndexColumn>& courrierIndexes() {
    static const std::vector<IndexColumn> indexes = {
        {"NUMDESTI", "NUMDESTI", false},
        {"REFERENCE", "REFERENCE", false},
        {"REF_DEC", "REFERENCE", true},
        {"DATEVERROU", "DATEVERROU", false},
    };
    return indexes;
}

int columnIndex(const std::vector<Column>& columns, std::string_view name) {
    for (size_t i = 0; i < columns.size(); ++i)
        if (columns[i].name == name) return int(i);
    return -1;
}

Row correspondent(uint32_t numdesti) {
    Rng rng(kAddressSeed ^ (uint64_t(numdesti) * 0xD1B54A32D192ED03ULL));
    Row row(adressesColumns().size());
    std::string surname(pick(rng, surnames()));
    std::string first(pick(rng, firstNames()));
    row[0] = std::to_string(numdesti);
    row[1] = std::string(pick(rng, titles()));
    row[2] = first;
    row[3] = surname;
    if (rng.chance(45)) {
        row[4] =
            std::string(pick(rng, companyKinds())) + " " +
            (rng.chance(60) ? std::string(pick(rng, surnames())) : std::string(pick(rng, companyTrades())));
    }
    row[5] = std::to_string(1 + rng.below(rng.chance(80) ? 60 : 250)) + (rng.chance(5) ? " bis " : " ") +
             std::string(pick(rng, streetKinds())) + " " + std::string(pick(rng, streetNames()));
    if (rng.chance(25)) row[6] = std::string(pick(rng, secondAddressLines()));
    std::string postalCode;
    const Town& town = pickTown(rng, postalCode);
    row[7] = postalCode;
    row[8] = std::string(town.name);
    row[9] = "FR";
    row[10] = "FRANCE";
    std::string_view area = phoneArea(postalCode);
    if (rng.chance(70)) row[11] = phone(rng, area);
    if (rng.chance(15)) row[12] = phone(rng, area);
    if (rng.chance(30)) row[13] = phone(rng, area);
    if (rng.chance(65)) row[14] = phone(rng, rng.chance(70) ? "06" : "07");
    if (rng.chance(40)) row[15] = phone(rng, area);
    if (rng.chance(5)) row[16] = phone(rng, area);
    if (rng.chance(85)) {
        std::string local = mailName(first) + (rng.chance(50) ? "." : "") + mailName(surname);
        if (rng.chance(30)) local += std::to_string(rng.below(100));
        row[17] = local + "@" + std::string(pick(rng, mailDomains()));
    }
    if (rng.chance(10))
        row[18] =
            mailName(surname) + std::to_string(rng.below(1000)) + "@" + std::string(pick(rng, mailDomains()));
    for (int i = 0; i < 8; ++i)
        if (rng.chance(8))
            row[19 + i] = "Catégorie " + std::to_string(1 + rng.below(12)) + " — " + upper(surname);
    if (rng.chance(20)) row[27] = std::string(pick(rng, noteTexts()));
    for (int i = 28; i <= 36; ++i) row[i] = std::string(rng.chance(i == 28 ? 10 : 25) ? "T" : "F");
    return row;
}

std::vector<Row> correspondents(uint32_t count) {
    std::vector<Row> rows;
    rows.reserve(count);
    for (uint32_t i = 1; i <= count; ++i) rows.push_back(correspondent(i));
    return rows;
}

Row letter(uint32_t reference, uint32_t correspondentCount, size_t memoBytes) {
    Rng rng(kLetterSeed ^ (uint64_t(reference) * 0xD1B54A32D192ED03ULL));
    Row row(courrierColumns().size());
    row[0] = std::to_string(1 + rng.below(correspondentCount));
    row[1] = std::to_string(reference);
    row[2] = std::string(pick(rng, letterSubjects())) + " n° " + std::to_string(1000 + rng.below(9000));
    row[3] = date(rng);
    if (rng.chance(80)) row[4] = date(rng);
    std::string text = rng.chance(50) ? "Madame, Monsieur,\n\n" : "Cher client,\n\n";
    while (text.size() < memoBytes) {
        text += pick(rng, letterSentences());
        text += rng.chance(25) ? "\n\n" : " ";
    }
    text.resize(memoBytes);
    // The cut may fall inside an accented letter: step back to a character boundary.
    while (!text.empty() && (static_cast<unsigned char>(text.back()) & 0xC0) == 0x80) text.pop_back();
    if (!text.empty() && static_cast<unsigned char>(text.back()) >= 0xC0) text.pop_back();
    row[5] = std::move(text);
    if (rng.chance(30)) row[6] = std::to_string(1 + rng.below(5000));
    if (rng.chance(10)) row[7] = "devis_" + std::to_string(reference) + ".pdf";
    row[8] = std::string(rng.chance(70) ? "Émis" : "Reçu");
    row[9] = std::string(pick(rng, firstNames())) + " " + std::string(pick(rng, surnames()));
    row[10] = std::to_string(1 + rng.below(60)) + " " + std::string(pick(rng, streetKinds())) + " " +
              std::string(pick(rng, streetNames()));
    row[11] = std::string(rng.chance(5) ? "T" : "F");
    return row;
}

std::vector<std::string> surnamePrefixes(size_t count, uint64_t seed) {
    Rng rng(seed);
    std::vector<std::string> prefixes;
    prefixes.reserve(count);
    for (size_t i = 0; i < count; ++i) {
        std::string_view name = pick(rng, surnames());
        size_t chars = 1 + rng.below(4), end = 0;
        for (size_t n = 0; n < chars && end < name.size(); ++n) decode(name, end);
        prefixes.emplace_back(name.substr(0, end));
    }
    return prefixes;
}

std::string toCp1252(std::string_view utf8) {
    std::string out;
    out.reserve(utf8.size());
    for (size_t i = 0; i < utf8.size();) {
        uint32_t cp = decode(utf8, i);
        if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF)) {
            out += char(cp);
        } else {
            switch (cp) {
                case 0x152:
                    out += char(0x8C);
                    break;
                case 0x153:
                    out += char(0x9C);
                    break;
                case 0x20AC:
                    out += char(0x80);
                    break;
                case 0x2014:
                    out += char(0x97);
                    break;
                case 0x2019:
                    out += char(0x92);
                    break;
                default:
                    out += '?';
            }
        }
    }
    return out;
}

}  // namespace bench
