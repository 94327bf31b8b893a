// Sessions and the operations of the Simple MAPI entry points. A session handle is a number looked up in
// a table, never a pointer, so a stale or forged handle gives MAPI_E_INVALID_SESSION; buffers handed out
// are remembered, so freeing one twice or freeing a foreign pointer is refused instead of corrupting
// memory.
#include "provider.h"

#include "exchange.h"
#include "maildir_store.h"
#include "mapi_error.h"
#include "message_buffer.h"
#include "mime.h"
#include "profiles.h"

#include <sys/stat.h>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <new>

namespace missiva::mapi::provider {
namespace {

constexpr size_t maxSessions = 64;

struct Session {
    Profile profile;
    MaildirStore store;
    explicit Session(Profile p) : profile(std::move(p)), store(profile.store) {}
};

struct Registry {
    std::mutex mutex;
    std::map<LHANDLE, std::shared_ptr<Session>> sessions;
    LHANDLE lastHandle = 0;
    std::map<const void*, MessageBuffer> buffers;
};

Registry& registry() {
    static Registry instance;
    return instance;
}

template <typename Body>
ULONG guarded(Body&& body) {
    try {
        return body();
    } catch (const MapiError& error) {
        return error.code;
    } catch (const std::bad_alloc&) {
        return MAPI_E_INSUFFICIENT_MEMORY;
    } catch (...) {
        return MAPI_E_FAILURE;
    }
}

std::shared_ptr<Session> openSession(const char* profileName) {
    const std::string name = profileName ? profileName : "";
    const std::vector<Profile> profiles = loadProfiles(profilesPath());
    std::optional<Profile> profile = findProfile(profiles, name);
    if (!profile)
        throw MapiError(MAPI_E_LOGON_FAILURE,
                        name.empty() ? "no mail profile" : "no mail profile named " + name);
    return std::make_shared<Session>(std::move(*profile));
}

std::shared_ptr<Session> findSession(LHANDLE handle) {
    Registry& r = registry();
    const std::lock_guard lock(r.mutex);
    const auto found = r.sessions.find(handle);
    if (found == r.sessions.end()) throw MapiError(MAPI_E_INVALID_SESSION, "no such session");
    return found->second;
}

std::string textOf(const char* text) {
    return text ? std::string(text) : std::string();
}

OutgoingMessage outgoingFrom(const Profile& profile, const MapiMessage& message) {
    OutgoingMessage out;
    out.from = Mailbox{profile.name, profile.address};
    out.subject = textOf(message.lpszSubject);
    out.body = textOf(message.lpszNoteText);
    out.receiptRequested = (message.flFlags & MAPI_RECEIPT_REQUESTED) != 0;
    if (message.nRecipCount > 0 && !message.lpRecips)
        throw MapiError(MAPI_E_INVALID_RECIPS, "recipients announced but not given");
    for (ULONG i = 0; i < message.nRecipCount; ++i) {
        const MapiRecipDesc& recip = message.lpRecips[i];
        std::vector<Mailbox>* list = recip.ulRecipClass == MAPI_TO    ? &out.to
                                     : recip.ulRecipClass == MAPI_CC  ? &out.cc
                                     : recip.ulRecipClass == MAPI_BCC ? &out.bcc
                                                                      : nullptr;
        if (!list) throw MapiError(MAPI_E_BAD_RECIPTYPE, "unknown recipient class");
        list->push_back(resolveRecipient(textOf(recip.lpszName), textOf(recip.lpszAddress)));
    }
    if (message.nFileCount > 0 && !message.lpFiles)
        throw MapiError(MAPI_E_ATTACHMENT_NOT_FOUND, "attachments announced but not given");
    for (ULONG i = 0; i < message.nFileCount; ++i) {
        const MapiFileDesc& file = message.lpFiles[i];
        const std::string path = textOf(file.lpszPathName);
        if (path.empty()) throw MapiError(MAPI_E_ATTACHMENT_NOT_FOUND, "an attachment has no path");
        // The name the recipient sees: never a path of this machine.
        const std::string shown = textOf(file.lpszFileName);
        out.attachments.push_back({path, safeAttachmentName(shown.empty() ? path : shown)});
    }
    return out;
}

// The note text as Simple MAPI callers expect it: CR LF between lines.
std::string withCrlfLines(const std::string& text) {
    std::string out;
    out.reserve(text.size() + text.size() / 32);
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
        if (text[i] == '\n' || text[i] == '\r')
            out += "\r\n";
        else
            out += text[i];
    }
    return out;
}

bool ordinaryMessageType(const char* type) {
    if (!type || !*type) return true;
    const std::string text = type;
    return strcasecmp(text.c_str(), "IPM") == 0 || strcasecmp(text.c_str(), "IPM.Note") == 0;
}

}  // namespace

ULONG logon(const char* profileName, FLAGS flags, LHANDLE* session) {
    return guarded([&]() -> ULONG {
        if (!session) return MAPI_E_FAILURE;
        *session = 0;
        std::shared_ptr<Session> opened = openSession(profileName);
        if (flags & MAPI_FORCE_DOWNLOAD) exchangeMail(opened->profile, opened->store);
        Registry& r = registry();
        const std::lock_guard lock(r.mutex);
        if (r.sessions.size() >= maxSessions) return MAPI_E_TOO_MANY_SESSIONS;
        // Small positive numbers: the program keeps the handle in a signed 32-bit value.
        do r.lastHandle = r.lastHandle >= 0x7FFFFFFF ? 1 : r.lastHandle + 1;
        while (r.sessions.count(r.lastHandle));
        r.sessions.emplace(r.lastHandle, std::move(opened));
        *session = r.lastHandle;
        return SUCCESS_SUCCESS;
    });
}

ULONG logoff(LHANDLE session) {
    return guarded([&]() -> ULONG {
        Registry& r = registry();
        const std::lock_guard lock(r.mutex);
        return r.sessions.erase(session) ? SUCCESS_SUCCESS : MAPI_E_INVALID_SESSION;
    });
}

ULONG sendMail(LHANDLE session, const MapiMessage* message, FLAGS) {
    return guarded([&]() -> ULONG {
        if (!message) return MAPI_E_FAILURE;
        const std::shared_ptr<Session> current = session == 0 ? openSession("") : findSession(session);
        const std::string raw = buildMessage(outgoingFrom(current->profile, *message));
        current->store.addToOutbox(raw);
        return SUCCESS_SUCCESS;
    });
}

ULONG findNext(LHANDLE session, const char* messageType, const char* seed, FLAGS flags, char* messageId) {
    return guarded([&]() -> ULONG {
        const std::shared_ptr<Session> current = findSession(session);
        if (!messageId) return MAPI_E_FAILURE;
        if (!ordinaryMessageType(messageType))
            return MAPI_E_NO_MESSAGES;  // this store holds ordinary messages only
        const std::optional<std::string> next =
            current->store.nextInInbox(textOf(seed), (flags & MAPI_UNREAD_ONLY) != 0);
        if (!next) return MAPI_E_NO_MESSAGES;
        std::memcpy(messageId, next->c_str(), next->size() + 1);
        return SUCCESS_SUCCESS;
    });
}

ULONG readMail(LHANDLE session, const char* messageId, FLAGS flags, MapiMessage** message) {
    return guarded([&]() -> ULONG {
        const std::shared_ptr<Session> current = findSession(session);
        if (!message) return MAPI_E_FAILURE;
        *message = nullptr;
        const std::string id = textOf(messageId);
        MaildirStore& store = current->store;
        const std::filesystem::path file = store.inboxFile(id);  // refuses ids that are not ours
        const bool wasRead = store.isRead(id);
        const ReceivedMessage received = readMessage(store.readInboxMessage(id));

        MessageContent content;
        content.subject = received.subject;
        content.unread = !wasRead;
        content.receiptRequested = received.receiptRequested;
        content.originator = {MAPI_ORIG, received.from.name,
                              received.from.address.empty() ? "" : "SMTP:" + received.from.address};
        for (const ReceivedMessage::Recipient& recip : received.recipients)
            content.recipients.push_back(
                {recip.recipClass, recip.mailbox.name,
                 recip.mailbox.address.empty() ? "" : "SMTP:" + recip.mailbox.address});
        if (received.date) content.dateReceived = mapiDateText(*received.date);
        if (content.dateReceived.empty()) {
            struct stat info {};
            if (::stat(file.c_str(), &info) == 0) content.dateReceived = mapiDateText(info.st_mtime);
        }
        if (!(flags & MAPI_ENVELOPE_ONLY)) {
            const std::string body = withCrlfLines(received.body);
            if (flags & MAPI_BODY_AS_FILE) {
                const auto path = store.saveAttachment(id, "message.txt", body);
                content.files.push_back({path.string(), "message.txt"});
            } else {
                content.noteText = body;
            }
            if (!(flags & MAPI_SUPPRESS_ATTACH))
                for (const ReceivedMessage::Attachment& attachment : received.attachments) {
                    const auto path = store.saveAttachment(id, attachment.fileName, attachment.content);
                    content.files.push_back({path.string(), safeAttachmentName(attachment.fileName)});
                }
        }
        MessageBuffer buffer(content);
        if (!(flags & MAPI_PEEK)) store.markRead(id);
        Registry& r = registry();
        const std::lock_guard lock(r.mutex);
        MapiMessage* handed = buffer.message();
        r.buffers.emplace(handed, std::move(buffer));
        *message = handed;
        return SUCCESS_SUCCESS;
    });
}

ULONG freeBuffer(void* pointer) {
    return guarded([&]() -> ULONG {
        Registry& r = registry();
        const std::lock_guard lock(r.mutex);
        return r.buffers.erase(pointer) ? SUCCESS_SUCCESS : MAPI_E_FAILURE;
    });
}

}  // namespace missiva::mapi::provider
