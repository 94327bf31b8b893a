// Reading mapi-profiles.ini. Format: UTF-8 text, "[section]" lines open a profile, "key = value" lines
// fill it (keys name, address, smtp, incoming, user, password_command, ca_file, store; case-insensitive),
// lines starting with ";" or "#" and blank lines are ignored. Any "password" key is ignored: passwords
// come from password_command or the keyring, never from this file.
#include "profiles.h"

#include "mapi_error.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace missiva::mapi {
namespace {

std::string envOr(const char* name) {
    const char* value = std::getenv(name);
    return value ? std::string(value) : std::string();
}

std::filesystem::path homeDir() {
    const std::string home = envOr("HOME");
    return home.empty() ? std::filesystem::path("/") : std::filesystem::path(home);
}

std::string_view trim(std::string_view text) {
    const auto isSpace = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    while (!text.empty() && isSpace(text.front())) text.remove_prefix(1);
    while (!text.empty() && isSpace(text.back())) text.remove_suffix(1);
    return text;
}

std::string lower(std::string_view text) {
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return out;
}

// "~/x" is the user's x; a relative store is taken from the folder of the profiles file.
std::filesystem::path storePath(std::string_view value, const std::filesystem::path& file) {
    if (value == "~" || value.starts_with("~/"))
        return homeDir() /
               std::filesystem::path(std::string(value.substr(std::min<size_t>(2, value.size()))));
    std::filesystem::path path{std::string(value)};
    if (path.is_relative()) path = file.parent_path() / path;
    return path;
}

}  // namespace

std::filesystem::path profilesPath() {
    const std::string overridden = envOr("MISSIVA_MAPI_PROFILES");
    if (!overridden.empty()) return overridden;
    const std::string config = envOr("XDG_CONFIG_HOME");
    const std::filesystem::path base = config.empty() ? homeDir() / ".config" : std::filesystem::path(config);
    return base / "missiva" / "mapi-profiles.ini";
}

std::filesystem::path defaultStorePath(std::string_view section) {
    // The section names a folder: nothing in it may climb out of the mail folder.
    std::string folder;
    for (const char c : section)
        folder += (c == '/' || c == '\\' || static_cast<unsigned char>(c) < 0x20) ? '_' : c;
    if (folder.empty() || folder == "." || folder == "..") folder = "_" + folder;
    const std::string data = envOr("XDG_DATA_HOME");
    const std::filesystem::path base =
        data.empty() ? homeDir() / ".local" / "share" : std::filesystem::path(data);
    return base / "missiva" / "mail" / folder;
}

std::vector<Profile> loadProfiles(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) throw MapiError(MAPI_E_LOGON_FAILURE, "cannot read the profiles file " + file.string());
    std::vector<Profile> profiles;
    std::vector<bool> storeGiven;
    constexpr size_t none = static_cast<size_t>(-1);
    size_t current = none;
    std::string line;
    int number = 0;
    const auto fail = [&](const std::string& why) {
        throw MapiError(MAPI_E_LOGON_FAILURE, file.string() + ":" + std::to_string(number) + ": " + why);
    };
    while (std::getline(in, line)) {
        ++number;
        std::string_view text = trim(line);
        if (number == 1 && text.starts_with("\xEF\xBB\xBF")) text = trim(text.substr(3));
        if (text.empty() || text.front() == ';' || text.front() == '#') continue;
        if (text.front() == '[') {
            if (text.back() != ']') fail("a section line must end with ]");
            const std::string section(trim(text.substr(1, text.size() - 2)));
            if (section.empty()) fail("empty section name");
            // A section given twice goes on filling the same profile.
            const auto found = std::find_if(profiles.begin(), profiles.end(),
                                            [&](const Profile& p) { return p.section == section; });
            if (found != profiles.end()) {
                current = static_cast<size_t>(found - profiles.begin());
            } else {
                current = profiles.size();
                profiles.push_back(Profile{});
                profiles.back().section = section;
                storeGiven.push_back(false);
            }
            continue;
        }
        const size_t equal = text.find('=');
        if (equal == std::string_view::npos) fail("expected key = value");
        if (current == none) fail("key outside any [profile] section");
        const std::string key = lower(trim(text.substr(0, equal)));
        const std::string value(trim(text.substr(equal + 1)));
        Profile& profile = profiles[current];
        if (key == "name")
            profile.name = value;
        else if (key == "address")
            profile.address = value;
        else if (key == "smtp")
            profile.smtp = value;
        else if (key == "incoming")
            profile.incoming = value;
        else if (key == "user")
            profile.user = value;
        else if (key == "password_command")
            profile.password_command = value;
        else if (key == "ca_file")
            profile.ca_file = value;
        else if (key == "store") {
            profile.store = storePath(value, file);
            storeGiven[current] = !value.empty();
        }
        // Any other key (a "password" among them) is not ours to honour.
    }
    for (size_t i = 0; i < profiles.size(); ++i)
        if (!storeGiven[i]) profiles[i].store = defaultStorePath(profiles[i].section);
    return profiles;
}

std::optional<Profile> findProfile(const std::vector<Profile>& profiles, std::string_view name) {
    if (name.empty()) return profiles.empty() ? std::nullopt : std::optional<Profile>(profiles.front());
    for (const Profile& profile : profiles)
        if (profile.section == name) return profile;
    const std::string wanted = lower(name);
    for (const Profile& profile : profiles)
        if (lower(profile.section) == wanted) return profile;
    return std::nullopt;
}

}  // namespace missiva::mapi
