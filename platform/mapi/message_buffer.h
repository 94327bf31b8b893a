// The memory block MAPIReadMail hands to its caller: one allocation holding the MapiMessage, its
// originator, recipient and file descriptors, and every string they point to, so that one
// MAPIFreeBuffer gives it all back.
// Layout: MapiMessage | MapiRecipDesc originator | MapiRecipDesc[recipients] | MapiFileDesc[files] |
// NUL-terminated UTF-8 strings.
#pragma once

#include "simple_mapi.h"

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

namespace missiva::mapi {

struct MessageContent {
    struct Recipient {
        ULONG recipClass;
        std::string name, address;  // address with its "SMTP:" prefix
    };
    struct File {
        std::string path, fileName;
    };
    std::string subject, noteText, dateReceived;
    bool unread = false, receiptRequested = false;
    Recipient originator{MAPI_ORIG, {}, {}};
    std::vector<Recipient> recipients;
    std::vector<File> files;
};

class MessageBuffer {
public:
    explicit MessageBuffer(const MessageContent& content);
    MapiMessage* message() const { return reinterpret_cast<MapiMessage*>(block_.get()); }

private:
    std::unique_ptr<std::max_align_t[]> block_;
};

}  // namespace missiva::mapi
