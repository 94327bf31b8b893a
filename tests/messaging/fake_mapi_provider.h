// A fake Simple MAPI provider for the component's tests, built as its own libmissiva-mapi.so: it records
// every call with its exact arguments and answers from a script. The test reaches the one control object
// through the exported fake_mapi_control() and fake_mapi_reset(), looked up in the same loaded library.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "simple_mapi.h"

namespace fake_mapi {

using Text = std::optional<std::string>;  // nothing for a null pointer

struct Recipient {
    ULONG reserved = 0;
    ULONG recipClass = 0;
    Text name{}, address{};
    ULONG entryIdSize = 0;
    bool hasEntryId = false;
};

struct File {
    ULONG reserved = 0;
    ULONG flags = 0;
    ULONG position = 0;
    Text path{}, name{};
    bool hasFileType = false;
};

// A message as it crossed the interface, in either direction.
struct Message {
    ULONG reserved = 0;
    Text subject{}, noteText{}, messageType{}, dateReceived{}, conversationId{};
    FLAGS flags = 0;
    std::optional<Recipient> originator{};
    ULONG recipCount = 0;
    bool recipArray = false;  // whether lpRecips was set
    std::vector<Recipient> recipients{};
    ULONG fileCount = 0;
    bool fileArray = false;
    std::vector<File> files{};
};

struct Call {
    std::string function{};
    LHANDLE session = 0;
    ULONG_PTR uiParam = 0;
    FLAGS flags = 0;
    ULONG reserved = 0;
    Text profile{}, password{};        // MAPILogon
    Text messageType{}, seed{};        // MAPIFindNext
    Text messageId{};                  // MAPIReadMail
    std::optional<Message> message{};  // MAPISendMail
    void* buffer = nullptr;            // MAPIFreeBuffer
};

// A message handed out by MAPIReadMail and the storage its pointers point into.
struct HandedOut;

struct Control {
    // --- Recorded ---
    std::vector<Call> calls;
    std::vector<void*> invalidFrees;  // MAPIFreeBuffer on a pointer never handed out (or freed twice)

    // --- Script ---
    ULONG logonResult = SUCCESS_SUCCESS;
    LHANDLE sessionToOpen = 0x5E5510;
    LHANDLE sessionOnFailure = 0xBAD;  // written to the handle by a failing logon
    ULONG logoffResult = SUCCESS_SUCCESS;
    ULONG sendResult = SUCCESS_SUCCESS;
    // MAPIFindNext walks these: empty seed gives the first, a seed the one after it, past the end
    // MAPI_E_NO_MESSAGES.
    std::vector<std::string> inbox;
    ULONG readResult = SUCCESS_SUCCESS;
    bool readReturnsNull = false;  // success without a message
    Message toRead;                // what MAPIReadMail returns (its counts follow the vectors)
    bool originatorToRead = true;  // false: lpOriginator null

    std::map<void*, std::unique_ptr<HandedOut>> outstanding;  // buffers handed out, not yet freed

    const Call& last() const { return calls.back(); }
    size_t count(const std::string& function) const {
        size_t n = 0;
        for (const Call& call : calls) n += call.function == function;
        return n;
    }
};

}  // namespace fake_mapi

// The control object, and its reset to a fresh script (every buffer handed out forgotten).
extern "C" fake_mapi::Control* fake_mapi_control();
extern "C" void fake_mapi_reset();
