// One exchange of a profile: the outbox leaves over SMTP, then new mail comes down from IMAP or POP3.
// Every step is kept as soon as it is done (a message moved to sent once accepted, the sync state saved
// after each message stored), so that a failure part-way loses nothing and repeats nothing.
#include "exchange.h"

#include "imap_client.h"
#include "mapi_error.h"
#include "message_headers.h"
#include "pop3_client.h"
#include "smtp_client.h"

#include <fstream>
#include <iterator>
#include <sstream>

namespace missiva::mapi {
namespace {

// The sync state keeps UIDs (or UIDLs) and Message-IDs side by side, told apart by these prefixes.
constexpr std::string_view kUidEntry = "uid:";
constexpr std::string_view kMessageIdEntry = "mid:";

std::string readWholeFile(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) throw MapiError(MAPI_E_FAILURE, "cannot read the outbox message " + file.filename().string());
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

ServerAccount accountFor(const Profile& profile, const std::string& url,
                         const std::optional<std::string>& password) {
    return ServerAccount{url, profile.user, password, profile.ca_file};
}

std::string senderOf(const Profile& profile, std::string_view raw) {
    if (!profile.address.empty()) return profile.address;
    std::vector<std::string> from = headerAddresses(raw, "From");
    return from.empty() ? std::string{} : from.front();
}

void sendOutbox(const Profile& profile, MaildirStore& store, const std::optional<std::string>& password,
                ExchangeReport& report) {
    std::vector<std::filesystem::path> waiting = store.outbox();
    if (waiting.empty()) return;
    if (profile.smtp.empty())
        throw MapiError(MAPI_E_FAILURE, "the profile \"" + profile.section +
                                            "\" names no SMTP server; the outbox keeps its messages");
    SmtpClient smtp(accountFor(profile, profile.smtp, password));
    for (const std::filesystem::path& file : waiting) {
        std::string raw = readWholeFile(file);
        smtp.send(senderOf(profile, raw), raw);
        store.markSent(file);
        report.sent.push_back(decodedSubject(raw));
    }
}

// Stores a downloaded message unless the same Message-ID came already (a mailbox whose UIDVALIDITY
// changed lists again what was downloaded before), and records it as seen.
void deliver(MaildirStore& store, MaildirStore::SyncState& state, const std::string& key,
             const std::string& uid, const std::string& raw, ExchangeReport& report) {
    std::optional<std::string> messageId = headerValue(raw, "Message-ID");
    bool known =
        messageId && !messageId->empty() && state.seen.contains(std::string(kMessageIdEntry) + *messageId);
    if (!known) {
        store.deliverToInbox(raw);
        report.received.push_back(decodedSubject(raw));
    }
    state.seen.insert(std::string(kUidEntry) + uid);
    if (messageId && !messageId->empty()) state.seen.insert(std::string(kMessageIdEntry) + *messageId);
    store.saveSyncState(key, state);
}

void downloadImap(const Profile& profile, MaildirStore& store, const std::optional<std::string>& password,
                  const std::string& key, ExchangeReport& report) {
    ImapClient imap(accountFor(profile, profile.incoming, password));
    std::string validity = imap.examine();
    MaildirStore::SyncState state = store.loadSyncState(key);
    if (state.uidValidity != validity) {
        // The server renumbered the mailbox: its old UIDs mean nothing now.
        std::erase_if(state.seen, [](const std::string& entry) { return entry.starts_with(kUidEntry); });
        state.uidValidity = validity;
        store.saveSyncState(key, state);
    }
    for (const std::string& uid : imap.uids()) {
        if (state.seen.contains(std::string(kUidEntry) + uid)) continue;
        if (std::optional<std::string> raw = imap.fetch(uid)) deliver(store, state, key, uid, *raw, report);
    }
}

void downloadPop3(const Profile& profile, MaildirStore& store, const std::optional<std::string>& password,
                  const std::string& key, ExchangeReport& report) {
    Pop3Client pop3(accountFor(profile, profile.incoming, password));
    MaildirStore::SyncState state = store.loadSyncState(key);
    for (const Pop3Client::Listed& message : pop3.list()) {
        if (state.seen.contains(std::string(kUidEntry) + message.uid)) continue;
        if (std::optional<std::string> raw = pop3.retrieve(message))
            deliver(store, state, key, message.uid, *raw, report);
    }
}

}  // namespace

ExchangeReport exchangeMail(const Profile& profile, MaildirStore& store) {
    ExchangeReport report;
    std::optional<std::string> password;
    if (!profile.user.empty()) password = profilePassword(profile);

    // A message that cannot leave must not keep new mail from coming in: the download still runs, and
    // the first failure is reported at the end.
    std::optional<MapiError> sendFailure;
    try {
        sendOutbox(profile, store, password, report);
    } catch (const MapiError& error) {
        sendFailure = error;
    }

    if (!profile.incoming.empty()) {
        std::string key = profile.incoming + " " + profile.user;
        std::string scheme = parseServerUrl(profile.incoming, "imap imaps pop3 pop3s").scheme;
        if (scheme.starts_with("imap"))
            downloadImap(profile, store, password, key, report);
        else
            downloadPop3(profile, store, password, key, report);
    }
    if (sendFailure) throw *sendFailure;
    return report;
}

}  // namespace missiva::mapi
