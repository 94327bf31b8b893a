// load_config and save_config: the start-up values of missiva.ini, read in the order of their table and
// written in the order the options dialog has always saved them.
#include <string>
#include <vector>

#include "config.h"
#include "password.h"
#include "titles_file.h"

namespace missiva {

namespace {

constexpr std::string_view kOwner = "Proprietaire";

std::string numbered(std::string_view stem, size_t index) {
    return std::string(stem) + std::to_string(index + 1);
}

void readValues(const Config& c, Settings& s) {
    s.nom = c.readString(kOwner, "nom", s.nom);
    s.prenom = c.readString(kOwner, "prenom", s.prenom);
    s.societe = c.readString(kOwner, "Societe", s.societe);
    s.adresse1 = c.readString(kOwner, "Adresse1", s.adresse1);
    s.adresse2 = c.readString(kOwner, "Adresse2", s.adresse2);
    s.codep = c.readString(kOwner, "Codep", s.codep);
    s.ville = c.readString(kOwner, "Ville", s.ville);
    s.pays = c.readString(kOwner, "Pays", s.pays);
    s.tel_bur_1 = c.readString(kOwner, "Tel_bur_1", s.tel_bur_1);
    s.tel_bur_2 = c.readString(kOwner, "Tel_bur_2", s.tel_bur_2);
    s.fax_bur = c.readString(kOwner, "Fax_bur", s.fax_bur);
    s.tel_mobile = c.readString(kOwner, "Tel_mobile", s.tel_mobile);
    s.tel_domici = c.readString(kOwner, "Tel_domici", s.tel_domici);
    s.email = c.readString(kOwner, "Email", s.email);
    s.version = c.readString(kOwner, "Version", current_version);
    for (size_t i = 0; i < s.groupe.size(); ++i)
        s.groupe[i] = c.readString("Selection", numbered("groupe_", i), s.groupe[i]);
    for (size_t i = 0; i < s.champ.size(); ++i)
        s.champ[i] = c.readString("Donnees_Libres", numbered("Champ_", i), s.champ[i]);
    s.pswd = c.readString(kOwner, "pswd", s.pswd);
    s.prefixe_telephone = c.readString("Divers", "prefixe_telephone", s.prefixe_telephone);
    s.prefixe_fax = c.readString("Divers", "prefixe_fax", s.prefixe_fax);
    s.profil_mapi[0] = c.readString("Divers", "profil_mapi", s.profil_mapi[0]);
    for (size_t i = 1; i < s.profil_mapi.size(); ++i)
        s.profil_mapi[i] = c.readString("Divers", numbered("profil_mapi_", i), s.profil_mapi[i]);
    s.format_date = c.readString("Divers", "format_date", s.format_date);
    s.auto_code_postal = c.readBool("Divers", "Auto_Code_postal", s.auto_code_postal);
    s.lettres = c.readInteger("Imprimantes", "Lettres", s.lettres);
    s.enveloppes = c.readInteger("Imprimantes", "Enveloppes", s.enveloppes);
    s.fax = c.readInteger("Imprimantes", "Fax", s.fax);
    s.fchiers = c.readString("Dossiers", "Fchiers", s.fchiers);
    s.dernier = c.readInteger("Exchange", "Dernier", s.dernier);
}

// The user's own list, saved by this program, comes before the one installed beside it.
void readTitles(const Config& config, const std::filesystem::path& programDir, Settings& s) {
    for (const auto& path : {config.folder() / "titre.txt", programDir / "titre.txt"}) {
        if (auto titles = read_titles(path)) {
            s.titles = std::move(*titles);
            return;
        }
    }
}

bool sameVersion(std::string_view stored) {
    return stored.substr(0, 3) == current_version.substr(0, 3);
}

void writeVersion(Config& config) {
    config.writeString(kOwner, "Version", current_version);
}

}  // namespace

LoadOutcome load_config(Config& config, Settings& settings, const std::filesystem::path& programDir,
                        UpgradeHooks& hooks) {
    settings = Settings{};
    readValues(config, settings);
    readTitles(config, programDir, settings);
    if (!settings.fchiers.empty()) {
        std::error_code ec;
        if (!std::filesystem::exists(settings.fchiers + ".dbf", ec)) settings.fchiers.clear();
    }
    settings.config_ok = true;

    if (sameVersion(settings.version)) {
        writeVersion(config);
        return LoadOutcome::Proceed;
    }
    // The maintenance window offers only its upgrade page while config_ok is false.
    settings.config_ok = false;
    if (!hooks.runUpgrade() && !hooks.askContinueAfterFailedUpgrade()) return LoadOutcome::EndProgram;
    writeVersion(config);
    settings.config_ok = true;
    return LoadOutcome::Proceed;
}

LoadOutcome load_config(const std::filesystem::path& programDir, UpgradeHooks& hooks) {
    return load_config(open_config(), program_settings(), programDir, hooks);
}

void save_config(Config& config, Settings& s) {
    // Checked before anything reaches a file, so that a refused title leaves both files as they were.
    std::string titles = encode_titles(s.titles);
    std::string pswd = passwordStorageForm(s.pswd);

    std::vector<IniEntry> e;
    auto add = [&](std::string_view section, std::string key, std::string value) {
        e.push_back({std::string(section), std::move(key), std::move(value)});
    };
    add(kOwner, "nom", s.nom);
    add(kOwner, "prenom", s.prenom);
    add(kOwner, "Societe", s.societe);
    add(kOwner, "Adresse1", s.adresse1);
    add(kOwner, "Adresse2", s.adresse2);
    add(kOwner, "Codep", s.codep);
    add(kOwner, "Ville", s.ville);
    add(kOwner, "Pays", s.pays);
    add(kOwner, "Tel_bur_1", s.tel_bur_1);
    add(kOwner, "Tel_bur_2", s.tel_bur_2);
    add(kOwner, "Fax_bur", s.fax_bur);
    add(kOwner, "Tel_mobile", s.tel_mobile);
    add(kOwner, "Tel_domici", s.tel_domici);
    add(kOwner, "Email", s.email);
    add(kOwner, "Version", std::string(current_version));
    add("Imprimantes", "Lettres", std::to_string(s.lettres));
    add("Imprimantes", "Enveloppes", std::to_string(s.enveloppes));
    add("Imprimantes", "Fax", std::to_string(s.fax));
    add("divers", "prefixe_telephone", s.prefixe_telephone);
    add("divers", "prefixe_fax", s.prefixe_fax);
    add("divers", "profil_mapi", s.profil_mapi[0]);
    for (size_t i = 1; i < s.profil_mapi.size(); ++i)
        add("divers", numbered("profil_mapi_", i), s.profil_mapi[i]);
    add("Divers", "format_date", s.format_date);
    for (size_t i = 0; i < s.groupe.size(); ++i) add("Selection", numbered("groupe_", i), s.groupe[i]);
    for (size_t i = 0; i < s.champ.size(); ++i) add("Donnees_Libres", numbered("Champ_", i), s.champ[i]);
    add(kOwner, "pswd", pswd);
    config.write(e);

    s.pswd = std::move(pswd);
    s.version = std::string(current_version);
    replaceFileAtomically(config.folder() / "titre.txt", titles);
}

void save_config() {
    save_config(open_config(), program_settings());
}

}  // namespace missiva
