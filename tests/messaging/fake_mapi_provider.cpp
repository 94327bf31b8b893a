// The fake Simple MAPI provider: the ten entry points with C linkage (built without MAPIFindNext for the
// incomplete-provider test), recording their arguments and answering from the script in Control.
#include <cstring>

#include "fake_mapi_provider.h"

namespace fake_mapi {

// Owns all that one message points into, so dropping its entry in Control::outstanding frees the
// message, the descriptors and the texts in one go.
struct HandedOut {
    MapiMessage message{};
    MapiRecipDesc originator{};
    std::vector<MapiRecipDesc> recips;
    std::vector<MapiFileDesc> files;
    // Copies of the script's texts; the descriptors point into these.
    std::vector<std::unique_ptr<std::string>> texts;

    // Gives each text a heap string of its own, so a pointer returned earlier stays good when the
    // vector grows. Held by value, a short string would move with its characters and leave the
    // descriptors dangling. A null text stays a null pointer; an empty one becomes a pointer to a
    // terminator.
    char* keep(const Text& text) {
        if (!text) return nullptr;
        texts.push_back(std::make_unique<std::string>(*text));
        return texts.back()->data();
    }
};

namespace {

// Built on first use and kept at one address while the library is loaded; each entry point records
// here and takes its script from here.
Control& control() {
    static Control instance;
    return instance;
}

// Keeps null and empty apart: a null pointer gives no value, "" gives a present but empty string.
Text text(const char* s) {
    return s ? Text(s) : std::nullopt;
}

// Copies the texts, since the caller may free its descriptors once the call returns. Of the entry
// ID only its size and whether the pointer was set are kept.
Recipient recipient(const MapiRecipDesc& d) {
    return {d.ulReserved,        d.ulRecipClass, text(d.lpszName),
            text(d.lpszAddress), d.ulEIDSize,    d.lpEntryID != nullptr};
}

Message record(const MapiMessage& m) {
    Message out;
    out.reserved = m.ulReserved;
    out.subject = text(m.lpszSubject);
    out.noteText = text(m.lpszNoteText);
    out.messageType = text(m.lpszMessageType);
    out.dateReceived = text(m.lpszDateReceived);
    out.conversationId = text(m.lpszConversationID);
    out.flags = m.flFlags;
    if (m.lpOriginator) out.originator = recipient(*m.lpOriginator);
    // The count is recorded as passed, apart from the array: a count of 3 with a null lpRecips
    // gives recipCount 3, recipArray false and no recipients. With an array, the count must not
    // exceed its real length, as that many entries are read.
    out.recipCount = m.nRecipCount;
    out.recipArray = m.lpRecips != nullptr;
    if (m.lpRecips)
        for (ULONG i = 0; i < m.nRecipCount; ++i) out.recipients.push_back(recipient(m.lpRecips[i]));
    out.fileCount = m.nFileCount;
    out.fileArray = m.lpFiles != nullptr;
    if (m.lpFiles)
        for (ULONG i = 0; i < m.nFileCount; ++i) {
            const MapiFileDesc& f = m.lpFiles[i];
            out.files.push_back({f.ulReserved, f.flFlags, f.nPosition, text(f.lpszPathName),
                                 text(f.lpszFileName), f.lpFileType != nullptr});
        }
    return out;
}

// Builds the C structures from the script's toRead and leaves their ownership in c.outstanding;
// the caller gets a bare pointer to give back through MAPIFreeBuffer. Reserved fields and entry
// IDs go out as zero or null, whatever the script holds.
MapiMessage* handOut(Control& c) {
    auto held = std::make_unique<HandedOut>();
    const Message& m = c.toRead;
    MapiMessage& out = held->message;
    out.lpszSubject = held->keep(m.subject);
    out.lpszNoteText = held->keep(m.noteText);
    out.lpszMessageType = held->keep(m.messageType);
    out.lpszDateReceived = held->keep(m.dateReceived);
    out.lpszConversationID = held->keep(m.conversationId);
    out.flFlags = m.flags;
    // Without both the switch and a scripted originator, lpOriginator stays null. The class is
    // MAPI_ORIG whatever recipClass the script gives.
    if (c.originatorToRead && m.originator) {
        held->originator = {0, MAPI_ORIG, held->keep(m.originator->name), held->keep(m.originator->address),
                            0, nullptr};
        out.lpOriginator = &held->originator;
    }
    for (const Recipient& r : m.recipients)
        held->recips.push_back({0, r.recipClass, held->keep(r.name), held->keep(r.address), 0, nullptr});
    for (const File& f : m.files)
        held->files.push_back({0, f.flags, f.position, held->keep(f.path), held->keep(f.name), nullptr});
    // Array addresses are taken only now that both vectors are full: a push_back after this could
    // reallocate them and leave lpRecips or lpFiles dangling.
    out.nRecipCount = static_cast<ULONG>(held->recips.size());
    out.lpRecips = held->recips.empty() ? nullptr : held->recips.data();
    out.nFileCount = static_cast<ULONG>(held->files.size());
    out.lpFiles = held->files.empty() ? nullptr : held->files.data();
    // Taken before the move, which empties held. The object itself stays where it is on the heap,
    // so the pointer remains valid and serves as the key that MAPIFreeBuffer looks up.
    MapiMessage* pointer = &held->message;
    c.outstanding[pointer] = std::move(held);
    return pointer;
}

}  // namespace

}  // namespace fake_mapi

using fake_mapi::Call;
using fake_mapi::control;

extern "C" {

__attribute__((visibility("default"))) fake_mapi::Control* fake_mapi_control() {
    return &control();
}

// Assigns into the existing object, so a Control pointer fetched earlier remains usable. Buffers
// still outstanding are destroyed: a pointer kept from before the reset dangles, and freeing it
// afterwards counts as an invalid free.
__attribute__((visibility("default"))) void fake_mapi_reset() {
    control() = fake_mapi::Control();
}

__attribute__((visibility("default"))) ULONG MAPILogon(ULONG_PTR ulUIParam, char* lpszProfileName,
                                                       char* lpszPassword, FLAGS flFlags, ULONG ulReserved,
                                                       LPLHANDLE lplhSession) {
    auto& c = control();
    Call call{"MAPILogon"};
    call.uiParam = ulUIParam;
    call.profile = fake_mapi::text(lpszProfileName);
    call.password = fake_mapi::text(lpszPassword);
    call.flags = flFlags;
    call.reserved = ulReserved;
    // Recorded before the result is chosen, so a failed logon shows up in the calls as well. The
    // handle is then written in both cases, which is why lplhSession must not be null.
    c.calls.push_back(call);
    *lplhSession = c.logonResult == SUCCESS_SUCCESS ? c.sessionToOpen : c.sessionOnFailure;
    return c.logonResult;
}

// The session is recorded but not compared with sessionToOpen; a test that cares about the handle
// has to check it in the call.
__attribute__((visibility("default"))) ULONG MAPILogoff(LHANDLE lhSession, ULONG_PTR ulUIParam, FLAGS flFlags,
                                                        ULONG ulReserved) {
    Call call{"MAPILogoff"};
    call.session = lhSession;
    call.uiParam = ulUIParam;
    call.flags = flFlags;
    call.reserved = ulReserved;
    control().calls.push_back(call);
    return control().logoffResult;
}

__attribute__((visibility("default"))) ULONG MAPISendMail(LHANDLE lhSession, ULONG_PTR ulUIParam,
                                                          lpMapiMessage lpMessage, FLAGS flFlags,
                                                          ULONG ulReserved) {
    Call call{"MAPISendMail"};
    call.session = lhSession;
    call.uiParam = ulUIParam;
    call.flags = flFlags;
    call.reserved = ulReserved;
    // A null message leaves call.message without a value, unlike a message whose fields are all
    // unset. The copy is made whatever sendResult says.
    if (lpMessage) call.message = fake_mapi::record(*lpMessage);
    control().calls.push_back(call);
    return control().sendResult;
}

#ifndef FAKE_MAPI_WITHOUT_FINDNEXT
__attribute__((visibility("default"))) ULONG MAPIFindNext(LHANDLE lhSession, ULONG_PTR ulUIParam,
                                                          char* lpszMessageType, char* lpszSeedMessageID,
                                                          FLAGS flFlags, ULONG ulReserved,
                                                          char* lpszMessageID) {
    auto& c = control();
    Call call{"MAPIFindNext"};
    call.session = lhSession;
    call.uiParam = ulUIParam;
    call.messageType = fake_mapi::text(lpszMessageType);
    call.seed = fake_mapi::text(lpszSeedMessageID);
    call.flags = flFlags;
    call.reserved = ulReserved;
    c.calls.push_back(call);
    // A null seed counts like an empty one and starts at the first identifier. Session, message
    // type and flags are recorded but do not filter the walk.
    size_t next = 0;
    if (lpszSeedMessageID && *lpszSeedMessageID) {
        // Starting past the end makes an unknown seed finish the walk. With an inbox of a, b, c,
        // seed b gives 2 and so c, while seed c or x gives 3 and so MAPI_E_NO_MESSAGES.
        next = c.inbox.size();
        // Runs on after a match, so the last of several equal identifiers wins: with a, b, a, seed
        // a gives 3 and ends the walk instead of going round again.
        for (size_t i = 0; i < c.inbox.size(); ++i)
            if (c.inbox[i] == lpszSeedMessageID) next = i + 1;
    }
    if (next >= c.inbox.size()) return MAPI_E_NO_MESSAGES;
    // Identifiers are at most 64 characters: the buffer is written as the standard allows.
    std::strncpy(lpszMessageID, c.inbox[next].c_str(), 64);
    // strncpy adds no terminator to a text of 64 characters or more; this one then lands at index
    // 64, so the caller's buffer needs 65 bytes.
    lpszMessageID[std::min<size_t>(c.inbox[next].size(), 64)] = '\0';
    return SUCCESS_SUCCESS;
}
#endif

// The identifier is recorded but does not choose the message: each successful read hands out
// toRead again, in a fresh buffer that needs its own MAPIFreeBuffer.
__attribute__((visibility("default"))) ULONG MAPIReadMail(LHANDLE lhSession, ULONG_PTR ulUIParam,
                                                          char* lpszMessageID, FLAGS flFlags,
                                                          ULONG ulReserved, lpMapiMessage* lppMessage) {
    auto& c = control();
    Call call{"MAPIReadMail"};
    call.session = lhSession;
    call.uiParam = ulUIParam;
    call.messageId = fake_mapi::text(lpszMessageID);
    call.flags = flFlags;
    call.reserved = ulReserved;
    c.calls.push_back(call);
    // A scripted failure comes before readReturnsNull, which matters only when readResult is
    // SUCCESS_SUCCESS.
    if (c.readResult != SUCCESS_SUCCESS) {
        // A failing provider leaves rubbish behind; the caller must not take it for a message.
        *lppMessage = reinterpret_cast<lpMapiMessage>(static_cast<uintptr_t>(0xBAD0));
        return c.readResult;
    }
    *lppMessage = c.readReturnsNull ? nullptr : fake_mapi::handOut(c);
    return SUCCESS_SUCCESS;
}

__attribute__((visibility("default"))) ULONG MAPIFreeBuffer(void* pv) {
    auto& c = control();
    Call call{"MAPIFreeBuffer"};
    call.buffer = pv;
    c.calls.push_back(call);
    // Erasing destroys the message with its storage. A second free of the same pointer finds no
    // entry and is noted as invalid; so is a null pointer, which is never a key here.
    if (c.outstanding.erase(pv) == 0) {
        c.invalidFrees.push_back(pv);
        return MAPI_E_FAILURE;
    }
    return SUCCESS_SUCCESS;
}

// Looked up by the component but never called by it: each records that it was called.
__attribute__((visibility("default"))) ULONG MAPISaveMail(LHANDLE, ULONG_PTR, lpMapiMessage, FLAGS, ULONG,
                                                          char*) {
    // Only the function name is kept; the other fields of the call hold their defaults, so tests
    // can count these calls but not look at their arguments.
    control().calls.push_back(Call{"MAPISaveMail"});
    return MAPI_E_NOT_SUPPORTED;
}

__attribute__((visibility("default"))) ULONG MAPIDeleteMail(LHANDLE, ULONG_PTR, char*, FLAGS, ULONG) {
    control().calls.push_back(Call{"MAPIDeleteMail"});
    return MAPI_E_NOT_SUPPORTED;
}

__attribute__((visibility("default"))) ULONG MAPIAddress(LHANDLE, ULONG_PTR, char*, ULONG, char*, ULONG,
                                                         lpMapiRecipDesc, FLAGS, ULONG, ULONG*,
                                                         lpMapiRecipDesc*) {
    control().calls.push_back(Call{"MAPIAddress"});
    return MAPI_E_NOT_SUPPORTED;
}

__attribute__((visibility("default"))) ULONG MAPIResolveName(LHANDLE, ULONG_PTR, char*, FLAGS, ULONG,
                                                             lpMapiRecipDesc*) {
    // The output pointer is left unwritten, so only the return code tells the caller anything.
    control().calls.push_back(Call{"MAPIResolveName"});
    return MAPI_E_NOT_SUPPORTED;
}

}  // extern "C"
