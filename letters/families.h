// The eight paragraph families of the glossary: their names in the configuration (section "familles",
// keys famille_1 .. famille_8, with the defaults of Settings), read where they are shown and written
// when the family labels dialog is confirmed.
#pragma once

#include <QString>
#include <QStringList>

namespace missiva {

class Config;

inline constexpr int kFamilyCount = 8;
// FAMILLE is a text(10): a longer name is cut to this when stored or looked up.
inline constexpr int kFamilyFieldLength = 10;

// The eight names, in order; a missing key gives its default.
QStringList read_families(const Config& config);
// Writes the eight names in one replacement of the file. Throws IniError (nothing written) when a name
// holds a character that the settings file's code page cannot hold.
void write_families(Config& config, const QStringList& names);

}  // namespace missiva
