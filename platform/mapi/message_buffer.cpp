// Laying a read message out in one block (layout in message_buffer.h).
#include "message_buffer.h"

#include <cstring>
#include <new>

namespace missiva::mapi {

MessageBuffer::MessageBuffer(const MessageContent& content) {
    const size_t headerSize = sizeof(MapiMessage) + sizeof(MapiRecipDesc) * (1 + content.recipients.size()) +
                              sizeof(MapiFileDesc) * content.files.size();
    size_t stringsSize = 0;
    const auto count = [&](const std::string& text) { stringsSize += text.size() + 1; };
    count(content.subject);
    count(content.noteText);
    count(content.dateReceived);
    count(content.originator.name);
    count(content.originator.address);
    for (const MessageContent::Recipient& recip : content.recipients) {
        count(recip.name);
        count(recip.address);
    }
    for (const MessageContent::File& file : content.files) {
        count(file.path);
        count(file.fileName);
    }
    const size_t total = headerSize + stringsSize;
    block_ = std::make_unique<std::max_align_t[]>((total + sizeof(std::max_align_t) - 1) /
                                                  sizeof(std::max_align_t));
    std::byte* base = reinterpret_cast<std::byte*>(block_.get());
    char* strings = reinterpret_cast<char*>(base + headerSize);
    const auto put = [&](const std::string& text) -> char* {
        char* at = strings;
        std::memcpy(at, text.c_str(), text.size() + 1);
        strings += text.size() + 1;
        return at;
    };
    // Empty optional texts are given as null pointers, as the standard's readers expect.
    const auto putOrNull = [&](const std::string& text) -> char* {
        return text.empty() ? nullptr : put(text);
    };

    auto* message = new (base) MapiMessage{};
    auto* originator = new (base + sizeof(MapiMessage)) MapiRecipDesc{};
    auto* recips = reinterpret_cast<MapiRecipDesc*>(base + sizeof(MapiMessage) + sizeof(MapiRecipDesc));
    auto* files =
        reinterpret_cast<MapiFileDesc*>(reinterpret_cast<std::byte*>(recips + content.recipients.size()));

    originator->ulRecipClass = MAPI_ORIG;
    originator->lpszName = put(content.originator.name);
    originator->lpszAddress = putOrNull(content.originator.address);
    for (size_t i = 0; i < content.recipients.size(); ++i) {
        MapiRecipDesc* recip = new (recips + i) MapiRecipDesc{};
        recip->ulRecipClass = content.recipients[i].recipClass;
        recip->lpszName = put(content.recipients[i].name);
        recip->lpszAddress = putOrNull(content.recipients[i].address);
    }
    for (size_t i = 0; i < content.files.size(); ++i) {
        MapiFileDesc* file = new (files + i) MapiFileDesc{};
        file->nPosition = static_cast<ULONG>(-1);
        file->lpszPathName = put(content.files[i].path);
        file->lpszFileName = put(content.files[i].fileName);
    }
    message->lpszSubject = put(content.subject);
    message->lpszNoteText = put(content.noteText);
    message->lpszDateReceived = putOrNull(content.dateReceived);
    message->flFlags =
        (content.unread ? MAPI_UNREAD : 0u) | (content.receiptRequested ? MAPI_RECEIPT_REQUESTED : 0u);
    message->lpOriginator = originator;
    message->nRecipCount = static_cast<ULONG>(content.recipients.size());
    message->lpRecips = content.recipients.empty() ? nullptr : recips;
    message->nFileCount = static_cast<ULONG>(content.files.size());
    message->lpFiles = content.files.empty() ? nullptr : files;
}

}  // namespace missiva::mapi
