// Mail profiles: one INI section per profile in the user's mapi-profiles.ini, naming the sender, the
// servers and the local store. Passwords never live in this file (see profilePassword in exchange.h).
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace missiva::mapi {

struct Profile {
    std::string section;         // the profile name (INI section)
    std::string name, address;   // sender's display name and e-mail address
    std::string smtp, incoming;  // smtp:// or smtps:// URL; imap://, imaps://, pop3://, pop3s:// URL
    std::string user, password_command, ca_file;
    std::filesystem::path store;  // default $XDG_DATA_HOME/missiva/mail/<section> (~/.local/share)
};

// $MISSIVA_MAPI_PROFILES, else $XDG_CONFIG_HOME/missiva/mapi-profiles.ini (~/.config when unset).
std::filesystem::path profilesPath();

// Reads every profile of the file, in file order. Throws MapiError (MAPI_E_LOGON_FAILURE) when the file
// cannot be read or a line is neither a section, a key = value pair, a comment nor blank.
std::vector<Profile> loadProfiles(const std::filesystem::path& file);

// "" → the first profile; otherwise the section of that name (exact, then case-insensitive).
std::optional<Profile> findProfile(const std::vector<Profile>& profiles, std::string_view name);

// The default store folder of a profile section: $XDG_DATA_HOME/missiva/mail/<section>.
std::filesystem::path defaultStorePath(std::string_view section);

}  // namespace missiva::mapi
