// Reading received messages: sender, recipients, date, subject, the body text (text/plain preferred,
// HTML reduced to its text) and the attachments, whatever their charsets and transfer encodings.
#include "gmime_support.h"
#include "mime.h"

#include <ctime>

namespace missiva::mapi {
namespace {

// Deeply nested multiparts are a denial of service, not a letter: parts below this depth are ignored.
constexpr int maxDepth = 32;

void addMailboxes(InternetAddressList* list, ULONG recipClass, std::vector<ReceivedMessage::Recipient>& out,
                  int depth = 0) {
    if (!list || depth > 4) return;
    for (int i = 0; i < internet_address_list_length(list); ++i) {
        InternetAddress* address = internet_address_list_get_address(list, i);
        if (INTERNET_ADDRESS_IS_MAILBOX(address)) {
            Mailbox mailbox{gmime::validUtf8(gmime::text(internet_address_get_name(address))),
                            gmime::validUtf8(gmime::text(
                                internet_address_mailbox_get_addr(INTERNET_ADDRESS_MAILBOX(address))))};
            out.push_back({recipClass, std::move(mailbox)});
        } else if (INTERNET_ADDRESS_IS_GROUP(address)) {
            addMailboxes(internet_address_group_get_members(INTERNET_ADDRESS_GROUP(address)), recipClass, out,
                         depth + 1);
        }
    }
}

bool isType(GMimeObject* object, const char* type, const char* subtype) {
    GMimeContentType* contentType = g_mime_object_get_content_type(object);
    return contentType && g_mime_content_type_is_type(contentType, type, subtype);
}

std::string textOf(GMimePart* part) {
    if (GMIME_IS_TEXT_PART(part))
        return gmime::validUtf8(gmime::take(g_mime_text_part_get_text(GMIME_TEXT_PART(part))));
    return gmime::validUtf8(gmime::partContent(part));
}

struct Walker {
    ReceivedMessage& out;
    bool haveBody = false;

    // The text of a text/plain or text/html leaf, HTML reduced.
    std::string bodyText(GMimePart* part) {
        const std::string text = textOf(part);
        return isType(GMIME_OBJECT(part), "text", "html") ? htmlToText(text) : text;
    }

    bool isBodyCandidate(GMimeObject* object) {
        return GMIME_IS_PART(object) && !g_mime_part_is_attachment(GMIME_PART(object)) &&
               !g_mime_part_get_filename(GMIME_PART(object)) &&
               (isType(object, "text", "plain") || isType(object, "text", "html"));
    }

    void addBody(const std::string& wireText) {
        const std::string text = gmime::unixLines(wireText);
        if (!haveBody) {
            out.body = text;
            haveBody = true;
        } else if (!text.empty()) {
            out.body += "\n" + text;  // text split around inline pictures stays one text
        }
    }

    void attachment(GMimeObject* object) {
        ReceivedMessage::Attachment file;
        if (GMIME_IS_MESSAGE_PART(object)) {
            GMimeMessage* inner = g_mime_message_part_get_message(GMIME_MESSAGE_PART(object));
            const char* name = g_mime_object_get_content_disposition_parameter(object, "filename");
            file.fileName = name ? gmime::validUtf8(name) : "message.eml";
            if (inner) file.content = gmime::take(g_mime_object_to_string(GMIME_OBJECT(inner), nullptr));
        } else if (GMIME_IS_PART(object)) {
            GMimePart* part = GMIME_PART(object);
            file.fileName = gmime::validUtf8(gmime::text(g_mime_part_get_filename(part)));
            file.content = gmime::partContent(part);
        } else {
            return;
        }
        out.attachments.push_back(std::move(file));
    }

    void walk(GMimeObject* object, int depth) {
        if (!object || depth > maxDepth) return;
        if (GMIME_IS_MULTIPART(object)) {
            GMimeMultipart* multipart = GMIME_MULTIPART(object);
            const int count = g_mime_multipart_get_count(multipart);
            if (isType(object, "multipart", "alternative")) {
                // One text in several forms: the plain one is the letter's own.
                GMimeObject* chosen = nullptr;
                for (int i = 0; i < count && !chosen; ++i) {
                    GMimeObject* child = g_mime_multipart_get_part(multipart, i);
                    if (isBodyCandidate(child) && isType(child, "text", "plain")) chosen = child;
                }
                for (int i = 0; i < count && !chosen; ++i) {
                    GMimeObject* child = g_mime_multipart_get_part(multipart, i);
                    if (isBodyCandidate(child) || GMIME_IS_MULTIPART(child)) chosen = child;
                }
                if (chosen) walk(chosen, depth + 1);
                return;
            }
            for (int i = 0; i < count; ++i) walk(g_mime_multipart_get_part(multipart, i), depth + 1);
            return;
        }
        if (isBodyCandidate(object)) {
            addBody(bodyText(GMIME_PART(object)));
            return;
        }
        attachment(object);
    }
};

}  // namespace

ReceivedMessage readMessage(std::string_view rawMessage) {
    ReceivedMessage out;
    gmime::Ref<GMimeMessage> message = gmime::parse(rawMessage);
    if (!message) return out;
    out.subject = gmime::validUtf8(gmime::text(g_mime_message_get_subject(message.get())));
    std::vector<ReceivedMessage::Recipient> from;
    addMailboxes(g_mime_message_get_from(message.get()), MAPI_ORIG, from);
    if (from.empty()) addMailboxes(g_mime_message_get_sender(message.get()), MAPI_ORIG, from);
    if (!from.empty()) out.from = from.front().mailbox;
    addMailboxes(g_mime_message_get_addresses(message.get(), GMIME_ADDRESS_TYPE_TO), MAPI_TO, out.recipients);
    addMailboxes(g_mime_message_get_addresses(message.get(), GMIME_ADDRESS_TYPE_CC), MAPI_CC, out.recipients);
    addMailboxes(g_mime_message_get_addresses(message.get(), GMIME_ADDRESS_TYPE_BCC), MAPI_BCC,
                 out.recipients);
    if (GDateTime* date = g_mime_message_get_date(message.get())) out.date = g_date_time_to_unix(date);
    out.receiptRequested =
        g_mime_object_get_header(GMIME_OBJECT(message.get()), "Disposition-Notification-To") != nullptr;
    Walker walker{out};
    walker.walk(g_mime_message_get_mime_part(message.get()), 0);
    return out;
}

std::string mapiDateText(std::int64_t secondsSinceEpoch) {
    const std::time_t time = static_cast<std::time_t>(secondsSinceEpoch);
    std::tm local{};
    if (!localtime_r(&time, &local) || local.tm_year + 1900 < 1 || local.tm_year + 1900 > 9999) return {};
    char text[64];
    std::snprintf(text, sizeof text, "%04d/%02d/%02d %02d:%02d", local.tm_year + 1900, local.tm_mon + 1,
                  local.tm_mday, local.tm_hour, local.tm_min);
    return text;
}

}  // namespace missiva::mapi
