// Family names of the glossary in the configuration.
#include "families.h"

#include <vector>

#include "config.h"

namespace missiva {

namespace {

constexpr const char* kSection = "familles";

std::string keyOf(int index) {
    return "famille_" + std::to_string(index + 1);
}

}  // namespace

QStringList read_families(const Config& config) {
    const Settings defaults;
    QStringList names;
    for (int i = 0; i < kFamilyCount; ++i)
        names << QString::fromStdString(config.readString(kSection, keyOf(i), defaults.famille[size_t(i)]));
    return names;
}

void write_families(Config& config, const QStringList& names) {
    std::vector<IniEntry> entries;
    for (int i = 0; i < kFamilyCount; ++i)
        entries.push_back({kSection, keyOf(i), i < names.size() ? names[i].toStdString() : std::string()});
    config.write(entries);
}

}  // namespace missiva
