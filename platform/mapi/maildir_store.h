// The local message store of one profile: a Maildir per folder (inbox, outbox, sent), the attachments
// saved from read messages, and what each incoming account has already delivered.
//
// On disk, under root: inbox/, outbox/, sent/, each with tmp/ new/ cur/; attachments/<message id>/;
// state/. A message is one file of raw RFC 5322 bytes, written in tmp/ then renamed into new/ (never seen
// half-written). Its name is its id — "<seconds>.<microseconds>P<pid>Q<n>", only [A-Za-z0-9._-], at most
// 64 characters, sorting in delivery order — followed in cur/ by the Maildir info ":2," and its flags
// ("S" once read). A sync state file, state/<16 hex digits of the key's FNV-1a hash>.state, holds lines
// "key <key>", "uidvalidity <value>" and one "seen <uid>" per message already downloaded.
// Directories are 0700 and files 0600: mail is the owner's alone.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace missiva::mapi {

// Whether a text can be a message id: 1 to 64 characters of [A-Za-z0-9._-], not "." nor "..".
bool isValidMessageId(std::string_view id);

// The name an attachment is saved under: the last path component of the MIME file name, without control
// characters or leading dots, "piece-jointe" when nothing is left.
std::string safeAttachmentName(std::string_view mimeFileName);

class MaildirStore {
public:
    explicit MaildirStore(std::filesystem::path root);  // creates what is missing
    ~MaildirStore();
    MaildirStore(const MaildirStore&) = delete;
    MaildirStore& operator=(const MaildirStore&) = delete;

    const std::filesystem::path& root() const;

    std::string addToOutbox(std::string_view rawMessage);    // returns the message's id
    std::vector<std::filesystem::path> outbox() const;       // waiting messages, oldest first
    void markSent(const std::filesystem::path& outboxFile);  // moves it into sent/cur

    // Stores a downloaded message in inbox/new, unread, atomically; returns its id. Reception order
    // is the order of calls (the id sorts in that order).
    std::string deliverToInbox(std::string_view rawMessage);

    // What has been downloaded from one incoming account (key = the incoming URL and user):
    // IMAP UIDVALIDITY and UIDs, or POP3 UIDLs. Saved atomically.
    struct SyncState {
        std::string uidValidity;
        std::set<std::string> seen;
    };
    SyncState loadSyncState(const std::string& key) const;
    void saveSyncState(const std::string& key, const SyncState& state);

    // The inbox in reception order. Files whose name is not a valid id (dropped in by hand) are left
    // alone and not listed.
    struct InboxEntry {
        std::string id;
        bool read = false;
    };
    std::vector<InboxEntry> inbox() const;
    // The first inbox message after `seed` in reception order ("" → the very first), skipping read
    // ones when unreadOnly; nothing at the end. Throws MapiError(MAPI_E_INVALID_MESSAGE) for a seed
    // that is not a valid id.
    std::optional<std::string> nextInInbox(std::string_view seed, bool unreadOnly) const;
    // The file holding an inbox message. Throws MapiError(MAPI_E_INVALID_MESSAGE) when the id is not
    // valid or names no inbox message.
    std::filesystem::path inboxFile(std::string_view id) const;
    std::string readInboxMessage(std::string_view id) const;
    bool isRead(std::string_view id) const;
    // Moves the message to cur/ with the "seen" flag (":2,S"), keeping its other flags.
    void markRead(std::string_view id);
    // Saves one attachment of an inbox message under attachments/<id>/, with " (2)", " (3)"... before
    // the extension when the name is taken by other bytes (the same bytes under that name are the same
    // attachment, read again: its file is reused); returns the file's path.
    std::filesystem::path saveAttachment(std::string_view id, std::string_view mimeFileName,
                                         std::string_view bytes);

private:
    struct Index;
    const Index& freshIndex() const;  // under mutex_
    std::filesystem::path root_;
    mutable std::mutex mutex_;
    mutable std::unique_ptr<Index> index_;
};

}  // namespace missiva::mapi
