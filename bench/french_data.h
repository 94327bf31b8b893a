// Embedded lists of French names, towns and words from which the benchmark workload draws its rows.
// The lists are fixed so that every run, and every engine in a run, sees the same data.
#pragma once

#include <span>
#include <string_view>

namespace bench {

struct Town {
    std::string_view name;        // as La Poste writes it: capitals, accents kept
    std::string_view postalCode;  // five digits
    int weight;                   // relative share of the correspondents living there
};

std::span<const std::string_view> surnames();
std::span<const std::string_view> firstNames();
std::span<const std::string_view> titles();
std::span<const Town> towns();  // PARIS is not in it: the generator gives Paris its own share
std::span<const std::string_view> parisPostalCodes();
std::span<const std::string_view> streetKinds();
std::span<const std::string_view> streetNames();
std::span<const std::string_view> secondAddressLines();
std::span<const std::string_view> companyKinds();
std::span<const std::string_view> companyTrades();
std::span<const std::string_view> mailDomains();
std::span<const std::string_view> noteTexts();
std::span<const std::string_view> letterSubjects();
std::span<const std::string_view> letterSentences();

}  // namespace bench
