// Fuzz harness for the MIME reader: any bytes read as a received message must give valid UTF-8 texts
// without fault, and every attachment name it reports must come out of the store's rules as a plain
// file name (the reader's output decides which files the provider writes).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include <glib.h>

#include "maildir_store.h"
#include "mime.h"

namespace {

void requireUtf8(const std::string& text) {
    if (!g_utf8_validate(text.data(), static_cast<gssize>(text.size()), nullptr)) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const missiva::mapi::ReceivedMessage message = missiva::mapi::readMessage(bytes);
    requireUtf8(message.subject);
    requireUtf8(message.body);
    requireUtf8(message.from.name);
    requireUtf8(message.from.address);
    for (const auto& recipient : message.recipients) {
        requireUtf8(recipient.mailbox.name);
        requireUtf8(recipient.mailbox.address);
    }
    for (const auto& attachment : message.attachments) {
        const std::string name = missiva::mapi::safeAttachmentName(attachment.fileName);
        if (name.empty() || name.find('/') != std::string::npos || name.front() == '.' || name.size() > 240)
            std::abort();
        for (const char c : name)
            if (static_cast<unsigned char>(c) < 0x20) std::abort();
    }
    if (message.date) (void)missiva::mapi::mapiDateText(*message.date);
    return 0;
}
