// The order of character keys: a French dictionary order over Windows-1252 text, as the Western-European
// ANSI language drivers of dBase had it. Letter case and accents are folded at the first level, so
// "dupont", "Dupont" and "DUPONT" sort together and "Émile" beside "Emile"; ties are broken by the raw
// bytes, which makes the order total (two keys compare equal only when their bytes are equal).
#pragma once

#include <cstdint>
#include <string_view>

namespace dbase {

// Language-driver byte written in the header of the tables we create; it names the order above.
inline constexpr uint8_t kLanguageDriver = 0x58;  // Western European ANSI (Windows-1252)

// Total order used to place keys in an index: first-level (folded) comparison, then raw bytes.
// Trailing blanks are not significant ("AB" == "AB  "). Returns <0, 0 or >0.
int compareKeys(std::string_view a, std::string_view b);

// First-level comparison only (case and accents folded; trailing blanks not significant).
int compareFolded(std::string_view a, std::string_view b);

// Whether `key` begins with `prefix` at the first level ("DUPONT" begins with "du").
// Trailing blanks of `prefix` are not significant; an empty prefix is a prefix of every key.
bool hasFoldedPrefix(std::string_view key, std::string_view prefix);

}  // namespace dbase
