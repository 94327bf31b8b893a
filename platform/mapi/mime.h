// Building the RFC 5322 / MIME messages the provider sends and reading the ones it receives (GMime 3).
// Messages built here are in wire form (CRLF line ends): From, To, Cc, Bcc, Subject (RFC 2047 when not
// ASCII), Date, Message-ID, MIME-Version, then a text/plain UTF-8 quoted-printable body, alone or first
// part of a multipart/mixed whose other parts are the attachments, base64, named with RFC 2231 filename*.
#pragma once

#include "simple_mapi.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace missiva::mapi {

struct Mailbox {
    std::string name;     // display name, may be empty
    std::string address;  // bare e-mail address, no "SMTP:" prefix
};

// Whether a text is an e-mail address this provider can send to: local@domain, dot-atom local part,
// domain of letters, digits and hyphens (ASCII).
bool isValidEmailAddress(std::string_view address);

// A recipient as callers give it: the address, possibly "SMTP:"-prefixed, or, with an empty address, the
// address alone given as the name. Throws MapiError: MAPI_E_INVALID_RECIPS for a line break in the name
// or address, MAPI_E_UNKNOWN_RECIPIENT when no valid e-mail address comes out.
Mailbox resolveRecipient(std::string_view name, std::string_view address);

struct OutgoingMessage {
    Mailbox from;
    std::vector<Mailbox> to, cc, bcc;
    std::string subject;
    std::string body;  // UTF-8, any line ends
    struct Attachment {
        std::filesystem::path path;
        std::string fileName;  // the name the recipient sees
    };
    std::vector<Attachment> attachments;
    bool receiptRequested = false;   // adds Disposition-Notification-To: the sender
    std::string messageIdLocalPart;  // Message-ID is <local@domain of the sender>; "" → a fresh one
};

// The message in wire form. Throws MapiError: MAPI_E_INVALID_MESSAGE for a line break in the subject,
// MAPI_E_INVALID_RECIPS with no recipient, MAPI_E_ATTACHMENT_NOT_FOUND / MAPI_E_ATTACHMENT_OPEN_FAILURE
// for an attachment that is missing or cannot be read.
std::string buildMessage(const OutgoingMessage& message);

struct ReceivedMessage {
    std::string subject;  // decoded UTF-8
    std::string body;     // decoded UTF-8 text; an HTML-only message gives its text
    Mailbox from;
    struct Recipient {
        ULONG recipClass;  // MAPI_TO, MAPI_CC, MAPI_BCC
        Mailbox mailbox;
    };
    std::vector<Recipient> recipients;
    std::optional<std::int64_t> date;  // the Date header, seconds since the epoch
    bool receiptRequested = false;
    struct Attachment {
        std::string fileName;  // as the message names it (not yet made safe)
        std::string content;   // decoded bytes
    };
    std::vector<Attachment> attachments;
};

// Reads any message, damaged ones included: what cannot be decoded is left empty. Never writes files.
ReceivedMessage readMessage(std::string_view rawMessage);

// The text of an HTML document: tags, comments, scripts and styles removed, entities decoded, block
// elements turned into line breaks.
std::string htmlToText(std::string_view html);

// "YYYY/MM/DD HH:MM" in local time.
std::string mapiDateText(std::int64_t secondsSinceEpoch);

}  // namespace missiva::mapi
