// missiva-mail: checking a mail profile from a terminal before the program uses it.
//   missiva-mail profiles          the profiles of the profiles file, with their servers and store
//   missiva-mail sync [PROFILE]    one exchange with the servers: what was sent and received
//   missiva-mail inbox [PROFILE]   the messages of the inbox, oldest first
// PROFILE is a section of the profiles file; without it, the first one. Exit status 0 on success, 1 on a
// mail error (its Simple MAPI code is printed), 2 on a usage error.
#include "exchange.h"
#include "maildir_store.h"
#include "mapi_error.h"
#include "mime.h"
#include "profiles.h"

#include <cstdio>
#include <iostream>
#include <string>
#include <string_view>

using namespace missiva::mapi;

namespace {

int usage() {
    std::cerr << "usage: missiva-mail profiles\n"
                 "       missiva-mail sync [PROFILE]\n"
                 "       missiva-mail inbox [PROFILE]\n";
    return 2;
}

Profile profileNamed(const std::string& name) {
    const std::vector<Profile> profiles = loadProfiles(profilesPath());
    std::optional<Profile> profile = findProfile(profiles, name);
    if (!profile)
        throw MapiError(MAPI_E_LOGON_FAILURE, name.empty() ? "no profile in " + profilesPath().string()
                                                           : "no profile named " + name);
    return *profile;
}

int listProfiles() {
    const std::filesystem::path file = profilesPath();
    const std::vector<Profile> profiles = loadProfiles(file);
    std::cout << file.string() << ": " << profiles.size() << " profile(s)\n";
    for (const Profile& profile : profiles) {
        std::cout << "[" << profile.section << "]\n"
                  << "  sender:   " << profile.name << " <" << profile.address << ">\n"
                  << "  smtp:     " << profile.smtp << "\n"
                  << "  incoming: " << profile.incoming << "\n"
                  << "  user:     " << profile.user << "\n"
                  << "  password: "
                  << (profile.password_command.empty() ? "keyring" : "from password_command") << "\n"
                  << "  store:    " << profile.store.string() << "\n";
    }
    return 0;
}

int sync(const std::string& name) {
    const Profile profile = profileNamed(name);
    MaildirStore store(profile.store);
    const ExchangeReport report = exchangeMail(profile, store);
    std::cout << "[" << profile.section << "] sent " << report.sent.size() << ", received "
              << report.received.size() << "\n";
    for (const std::string& subject : report.sent) std::cout << "  sent:     " << subject << "\n";
    for (const std::string& subject : report.received) std::cout << "  received: " << subject << "\n";
    return 0;
}

int inbox(const std::string& name) {
    const Profile profile = profileNamed(name);
    MaildirStore store(profile.store);
    const std::vector<MaildirStore::InboxEntry> entries = store.inbox();
    std::cout << "[" << profile.section << "] " << entries.size() << " message(s) in "
              << store.root().string() << "\n";
    for (const MaildirStore::InboxEntry& entry : entries) {
        const ReceivedMessage message = readMessage(store.readInboxMessage(entry.id));
        std::cout << (entry.read ? "  " : "N ")
                  << (message.date ? mapiDateText(*message.date) : "(no date)       ") << "  "
                  << message.from.address << "  " << message.subject << "  (" << entry.id << ")\n";
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2 || argc > 3) return usage();
    const std::string_view command = argv[1];
    const std::string profile = argc == 3 ? argv[2] : "";
    try {
        if (command == "profiles" && argc == 2) return listProfiles();
        if (command == "sync") return sync(profile);
        if (command == "inbox") return inbox(profile);
        return usage();
    } catch (const MapiError& error) {
        std::cerr << "missiva-mail: " << error.what() << " (MAPI code " << error.code << ")\n";
        return 1;
    } catch (const std::exception& error) {
        std::cerr << "missiva-mail: " << error.what() << "\n";
        return 1;
    }
}
