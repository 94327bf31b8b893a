// Building outgoing messages (format described in mime.h).
#include "gmime_support.h"
#include "maildir_store.h"
#include "mapi_error.h"
#include "mime.h"

#include <algorithm>
#include <cctype>
#include <ctime>
#include <fstream>
#include <random>
#include <sstream>

namespace missiva::mapi {
namespace {

bool hasLineBreak(std::string_view text) {
    return text.find_first_of("\r\n") != std::string_view::npos;
}

bool isAtext(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) ||
           std::string_view("!#$%&'*+-/=?^_`{|}~").find(c) != std::string_view::npos;
}

bool startsWithNoCase(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() &&
           std::equal(prefix.begin(), prefix.end(), text.begin(), [](char a, char b) {
               return std::tolower(static_cast<unsigned char>(a)) ==
                      std::tolower(static_cast<unsigned char>(b));
           });
}

std::string_view trimmed(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    return text;
}

std::string contentTypeOf(const std::string& fileName) {
    static const std::pair<std::string_view, std::string_view> types[] = {
        {".pdf", "application/pdf"},
        {".rtf", "application/rtf"},
        {".txt", "text/plain"},
        {".htm", "text/html"},
        {".html", "text/html"},
        {".jpg", "image/jpeg"},
        {".jpeg", "image/jpeg"},
        {".png", "image/png"},
        {".gif", "image/gif"},
        {".doc", "application/msword"},
        {".odt", "application/vnd.oasis.opendocument.text"},
        {".zip", "application/zip"},
        {".csv", "text/csv"}};
    std::string lower = fileName;
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    for (const auto& [extension, type] : types)
        if (lower.ends_with(extension)) return std::string(type);
    return "application/octet-stream";
}

std::string readAttachment(const OutgoingMessage::Attachment& attachment) {
    std::error_code error;
    if (!std::filesystem::is_regular_file(attachment.path, error))
        throw MapiError(MAPI_E_ATTACHMENT_NOT_FOUND, "attachment not found: " + attachment.path.string());
    std::ifstream in(attachment.path, std::ios::binary);
    if (!in)
        throw MapiError(MAPI_E_ATTACHMENT_OPEN_FAILURE,
                        "cannot open the attachment " + attachment.path.string());
    std::ostringstream bytes;
    bytes << in.rdbuf();
    if (in.bad())
        throw MapiError(MAPI_E_ATTACHMENT_OPEN_FAILURE,
                        "cannot read the attachment " + attachment.path.string());
    return std::move(bytes).str();
}

gmime::Ref<GMimePart> leafPart(const std::string& type, std::string_view content,
                               GMimeContentEncoding encoding) {
    const size_t slash = type.find('/');
    gmime::Ref<GMimePart> part(
        g_mime_part_new_with_type(type.substr(0, slash).c_str(), type.substr(slash + 1).c_str()));
    gmime::Ref<GMimeStream> stream(g_mime_stream_mem_new_with_buffer(content.data(), content.size()));
    gmime::Ref<GMimeDataWrapper> wrapper(
        g_mime_data_wrapper_new_with_stream(stream.get(), GMIME_CONTENT_ENCODING_DEFAULT));
    g_mime_part_set_content(part.get(), wrapper.get());
    g_mime_part_set_content_encoding(part.get(), encoding);
    return part;
}

void addMailboxes(GMimeMessage* message, GMimeAddressType type, const std::vector<Mailbox>& mailboxes) {
    for (const Mailbox& mailbox : mailboxes)
        g_mime_message_add_mailbox(message, type, mailbox.name.c_str(), mailbox.address.c_str());
}

std::string toWire(GMimeObject* object) {
    GMimeFormatOptions* options = g_mime_format_options_clone(nullptr);
    g_mime_format_options_set_newline_format(options, GMIME_NEWLINE_FORMAT_DOS);
    std::string text = gmime::take(g_mime_object_to_string(object, options));
    g_mime_format_options_free(options);
    return text;
}

// Time and 64 random bits: unique without telling anything about this machine.
std::string uniqueLocalPart() {
    std::random_device random;
    const std::uint64_t bits = (static_cast<std::uint64_t>(random()) << 32) ^ random();
    char text[64];
    std::snprintf(text, sizeof text, "%lld.%016llx.missiva", static_cast<long long>(std::time(nullptr)),
                  static_cast<unsigned long long>(bits));
    return text;
}

}  // namespace

bool isValidEmailAddress(std::string_view address) {
    if (address.size() > 254) return false;
    const size_t at = address.rfind('@');
    if (at == std::string_view::npos || at == 0 || at > 64 || at + 1 == address.size()) return false;
    const std::string_view local = address.substr(0, at);
    const std::string_view domain = address.substr(at + 1);
    if (local.front() == '.' || local.back() == '.' || local.find("..") != std::string_view::npos ||
        !std::all_of(local.begin(), local.end(), [](char c) { return c == '.' || isAtext(c); }))
        return false;
    size_t start = 0;
    while (start <= domain.size()) {
        const size_t dot = std::min(domain.find('.', start), domain.size());
        const std::string_view label = domain.substr(start, dot - start);
        if (label.empty() || label.size() > 63 || label.front() == '-' || label.back() == '-' ||
            !std::all_of(label.begin(), label.end(),
                         [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '-'; }))
            return false;
        start = dot + 1;
    }
    return true;
}

Mailbox resolveRecipient(std::string_view name, std::string_view address) {
    if (hasLineBreak(name) || hasLineBreak(address))
        throw MapiError(MAPI_E_INVALID_RECIPS, "a recipient holds a line break");
    std::string_view wanted = trimmed(address);
    Mailbox mailbox;
    mailbox.name = std::string(trimmed(name));
    if (wanted.empty()) {
        // The address alone, given as the name: there is no address book to look a name up in.
        wanted = trimmed(name);
        mailbox.name.clear();
    }
    if (startsWithNoCase(wanted, "SMTP:")) wanted = trimmed(wanted.substr(5));
    if (!isValidEmailAddress(wanted))
        throw MapiError(MAPI_E_UNKNOWN_RECIPIENT, "not an e-mail address: " + std::string(wanted));
    mailbox.address = std::string(wanted);
    if (mailbox.name == mailbox.address) mailbox.name.clear();
    return mailbox;
}

std::string buildMessage(const OutgoingMessage& message) {
    gmime::ensureInitialised();
    if (hasLineBreak(message.subject))
        throw MapiError(MAPI_E_INVALID_MESSAGE, "the subject holds a line break");
    if (hasLineBreak(message.from.name) || hasLineBreak(message.from.address) ||
        !isValidEmailAddress(message.from.address))
        throw MapiError(MAPI_E_FAILURE, "the profile's sender address is not an e-mail address");
    if (message.to.empty() && message.cc.empty() && message.bcc.empty())
        throw MapiError(MAPI_E_INVALID_RECIPS, "a message needs at least one recipient");
    for (const auto* list : {&message.to, &message.cc, &message.bcc})
        for (const Mailbox& mailbox : *list)
            if (hasLineBreak(mailbox.name) || !isValidEmailAddress(mailbox.address))
                throw MapiError(MAPI_E_INVALID_RECIPS, "invalid recipient " + mailbox.address);
    if (!message.messageIdLocalPart.empty() && !isValidMessageId(message.messageIdLocalPart))
        throw MapiError(MAPI_E_FAILURE, "invalid Message-ID");

    gmime::Ref<GMimeMessage> mime(g_mime_message_new(TRUE));
    g_mime_message_add_mailbox(mime.get(), GMIME_ADDRESS_TYPE_FROM, message.from.name.c_str(),
                               message.from.address.c_str());
    addMailboxes(mime.get(), GMIME_ADDRESS_TYPE_TO, message.to);
    addMailboxes(mime.get(), GMIME_ADDRESS_TYPE_CC, message.cc);
    addMailboxes(mime.get(), GMIME_ADDRESS_TYPE_BCC, message.bcc);
    g_mime_message_set_subject(mime.get(), gmime::validUtf8(message.subject).c_str(), "utf-8");
    GDateTime* now = g_date_time_new_now_local();
    g_mime_message_set_date(mime.get(), now);
    g_date_time_unref(now);
    const std::string domain = message.from.address.substr(message.from.address.rfind('@') + 1);
    const std::string local =
        message.messageIdLocalPart.empty() ? uniqueLocalPart() : message.messageIdLocalPart;
    g_mime_message_set_message_id(mime.get(), (local + "@" + domain).c_str());
    if (message.receiptRequested) {
        gmime::Ref<InternetAddress> sender(
            internet_address_mailbox_new(message.from.name.c_str(), message.from.address.c_str()));
        const std::string value = gmime::take(internet_address_to_string(sender.get(), nullptr, TRUE));
        g_mime_object_set_header(GMIME_OBJECT(mime.get()), "Disposition-Notification-To", value.c_str(),
                                 nullptr);
    }

    gmime::Ref<GMimePart> body = leafPart("text/plain", gmime::unixLines(gmime::validUtf8(message.body)),
                                          GMIME_CONTENT_ENCODING_QUOTEDPRINTABLE);
    g_mime_object_set_content_type_parameter(GMIME_OBJECT(body.get()), "charset", "utf-8");
    if (message.attachments.empty()) {
        g_mime_message_set_mime_part(mime.get(), GMIME_OBJECT(body.get()));
    } else {
        gmime::Ref<GMimeMultipart> mixed(g_mime_multipart_new_with_subtype("mixed"));
        g_mime_multipart_add(mixed.get(), GMIME_OBJECT(body.get()));
        for (const OutgoingMessage::Attachment& attachment : message.attachments) {
            if (hasLineBreak(attachment.fileName))
                throw MapiError(MAPI_E_INVALID_MESSAGE, "an attachment name holds a line break");
            std::string fileName =
                attachment.fileName.empty() ? attachment.path.filename().string() : attachment.fileName;
            fileName = gmime::validUtf8(fileName);
            gmime::Ref<GMimePart> part =
                leafPart(contentTypeOf(fileName), readAttachment(attachment), GMIME_CONTENT_ENCODING_BASE64);
            g_mime_part_set_filename(part.get(), fileName.c_str());
            g_mime_multipart_add(mixed.get(), GMIME_OBJECT(part.get()));
        }
        g_mime_message_set_mime_part(mime.get(), GMIME_OBJECT(mixed.get()));
    }
    return toWire(GMIME_OBJECT(mime.get()));
}

}  // namespace missiva::mapi
