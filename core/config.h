// The program's configuration: the one settings file missiva.ini opened for the program's life, the
// values that start-up reads into memory (Settings), their loading with the version check that starts a
// data upgrade, and their saving when the options dialog closes with "OK".
#pragma once

#include <array>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "ini_file.h"

namespace missiva {

// Version text of this program; the first three characters decide whether the data must be upgraded.
inline constexpr std::string_view current_version = "1.7 Home";

// Typed reads and writes by section and key; each write reaches the file at once.
class Config {
public:
    explicit Config(std::filesystem::path iniPath) : ini_(std::move(iniPath)) {}

    const std::filesystem::path& path() const { return ini_.path(); }
    // The folder of missiva.ini, where the user's own titre.txt is written.
    std::filesystem::path folder() const { return path().parent_path(); }

    std::string readString(std::string_view section, std::string_view key,
                           std::string_view defaultValue) const {
        return ini_.readString(section, key, defaultValue);
    }
    int readInteger(std::string_view section, std::string_view key, int defaultValue) const {
        return ini_.readInteger(section, key, defaultValue);
    }
    bool readBool(std::string_view section, std::string_view key, bool defaultValue) const {
        return ini_.readBool(section, key, defaultValue);
    }
    void writeString(std::string_view section, std::string_view key, std::string_view value) {
        ini_.writeString(section, key, value);
    }
    void writeInteger(std::string_view section, std::string_view key, int value) {
        ini_.writeInteger(section, key, value);
    }
    void writeBool(std::string_view section, std::string_view key, bool value) {
        ini_.writeBool(section, key, value);
    }
    // Several keys in one replacement of the file, all or none.
    void write(std::span<const IniEntry> entries) { ini_.write(entries); }

private:
    IniFile ini_;
};

// $XDG_CONFIG_HOME/missiva/missiva.ini, XDG_CONFIG_HOME defaulting to ~/.config (a relative value is
// ignored, as the XDG rules ask). The same place whatever the data directory. Throws IniError when no
// home folder is known.
std::filesystem::path default_config_path();

// The program's one configuration object, created on default_config_path() by the first call.
Config& open_config();

// The title list offered by the title box of an address when no titre.txt is found.
const std::vector<std::string>& builtin_titles();

// The values read at start-up, named after their keys, with the defaults of a first start.
struct Settings {
    // Proprietaire
    std::string nom = "Votre Nom";  // this default also marks a first run
    std::string prenom = "Votre Préom";
    std::string societe = "Votre Société";
    std::string adresse1 = "Votre Adresse (1)";
    std::string adresse2 = "Votre Adresse (2)";
    std::string codep = "99999";
    std::string ville = "Votre Ville";
    std::string pays = "Votre Pays";
    std::string tel_bur_1 = "Votre Tel Bureau 1";
    std::string tel_bur_2 = "Votre Tel Bureau 2";
    std::string fax_bur = "Votre Fax Bureau";
    std::string tel_mobile = "Votre Tel Mobile";
    std::string tel_domici = "Votre Tel Domicile";
    std::string email = "Votre Adresse Electronique Email";
    std::string version{current_version};  // as stored in the file before the version check
    // Selection groupe_1 .. groupe_8
    std::array<std::string, 8> groupe = {"Relations Professionnelles",
                                         "Clients",
                                         "Fournisseurs",
                                         "Famille",
                                         "Amis",
                                         "Libre 1",
                                         "Libre 2",
                                         "Libre 3"};
    // Donnees_Libres Champ_1 .. Champ_8
    std::array<std::string, 8> champ = {"Données Libre  1", "Données Libre  2", "Données Libre  3",
                                        "Données Libre  4", "Données Libre  5", "Données Libre  6",
                                        "Données Libre  7", "Données Libre  8"};
    // The stored form: empty (no password), a digest, or a clear password from an older file. The options
    // dialog may put a new password here in clear: save_config stores its digest and keeps only that.
    std::string pswd;
    // Divers
    std::string prefixe_telephone;
    std::string prefixe_fax;
    std::array<std::string, 4> profil_mapi = {"Microsoft Exchange", "", "", ""};  // profil_mapi, _2 .. _4
    std::string format_date = "jjmmaa";
    bool auto_code_postal = true;
    // Imprimantes: indexes in the system's printer list, -1 for the default printer
    int lettres = -1;
    int enveloppes = -1;
    int fax = -1;
    // familles famille_1 .. famille_8: the defaults only. The glossary and the paragraph picker read the
    // keys each time they need them and the family labels dialog writes them, so they are not loaded here.
    std::array<std::string, 8> famille = {"Entêtes", "Formules", "Lettres", "Mailings",
                                          "Fax",     "Libre 1",  "Libre 2", "Libre 3"};
    // Dossiers: dossier table without ".dbf"; empty when none or when that table no longer exists
    std::string fchiers;
    // Exchange: highest letter REFERENCE before the last mail reception
    int dernier = -1;

    std::vector<std::string> titles = builtin_titles();
    // Whether start-up may go on; also whether the shutdown asks for confirmation.
    bool config_ok = false;

    bool operator==(const Settings&) const = default;
};

// The settings of the running program, shared by every window.
Settings& program_settings();

// What load_config needs from the windows when the stored version differs; the UI layer implements it.
struct UpgradeHooks {
    virtual ~UpgradeHooks() = default;
    // Shows the data maintenance window modally in upgrade mode; returns whether the upgrade succeeded.
    virtual bool runUpgrade() = 0;
    // Asks "Un probleme s'est produit lors de la mise à jour : Continuer ?"; true for Yes.
    virtual bool askContinueAfterFailedUpgrade() = 0;
};

enum class LoadOutcome {
    Proceed,     // config_ok is true
    EndProgram,  // a failed upgrade the person chose not to go past: the program must end
};

// Reads every start-up value, the title list (the user's titre.txt in the configuration folder first,
// else the one in `programDir`, else the built-in list), then checks the version. Throws IniError when
// the version cannot be written back.
LoadOutcome load_config(Config& config, Settings& settings, const std::filesystem::path& programDir,
                        UpgradeHooks& hooks);
LoadOutcome load_config(const std::filesystem::path& programDir, UpgradeHooks& hooks);  // open_config()

// Writes the settings in the order the file has always received them, the password as its digest, then
// the titles to the user's titre.txt. Everything is checked first: a value that Windows-1252 cannot hold
// throws IniError with nothing written.
void save_config(Config& config, Settings& settings);
void save_config();  // open_config(), program_settings()

}  // namespace missiva
