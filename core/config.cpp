// Where the settings file lives, and the program's one configuration object and settings.
#include "config.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <memory>

namespace missiva {

namespace {

// An environment variable that names an absolute folder, or nothing.
std::filesystem::path absoluteFromEnvironment(const char* name) {
    const char* value = std::getenv(name);
    if (!value || !*value) return {};
    std::filesystem::path path(value);
    return path.is_absolute() ? path : std::filesystem::path();
}

std::filesystem::path homeFolder() {
    std::filesystem::path home = absoluteFromEnvironment("HOME");
    if (!home.empty()) return home;
    if (const passwd* entry = ::getpwuid(::getuid()); entry && entry->pw_dir && *entry->pw_dir)
        return entry->pw_dir;
    throw IniError(
        "Impossible de trouver le dossier de configuration : ni XDG_CONFIG_HOME ni le dossier personnel ne "
        "sont connus.");
}

}  // namespace

std::filesystem::path default_config_path() {
    std::filesystem::path base = absoluteFromEnvironment("XDG_CONFIG_HOME");
    if (base.empty()) base = homeFolder() / ".config";
    return base / "missiva" / "missiva.ini";
}

Config& open_config() {
    static std::unique_ptr<Config> config;
    if (!config) config = std::make_unique<Config>(default_config_path());
    return *config;
}

const std::vector<std::string>& builtin_titles() {
    static const std::vector<std::string> titles = {"Monsieur", "Madame", "Mademoiselle", "Société",
                                                    "Mr",       "Mme",    "Mle",          "Sté"};
    return titles;
}

Settings& program_settings() {
    static Settings settings;
    return settings;
}

}  // namespace missiva
