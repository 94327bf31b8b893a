// The few header fields the exchange reads from raw RFC 5322 messages: the envelope recipients of an
// outgoing message (To, Cc, Bcc), its subject for the report, its Message-ID against duplicates, and
// the removal of the Bcc field before the message leaves.
// Format: header fields "Name: value" up to the first empty line, a field continued on lines that begin
// with a space or a tab; CR LF or LF line ends.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace missiva::mapi {

// The unfolded value of the first field of that name (case-insensitive), nothing when absent.
std::optional<std::string> headerValue(std::string_view raw, std::string_view name);

// The subject, its encoded words decoded, as UTF-8; "" when absent.
std::string decodedSubject(std::string_view raw);

// The addr-spec of every mailbox in every field of that name (groups opened), in order.
std::vector<std::string> headerAddresses(std::string_view raw, std::string_view name);

// The message without any field of that name (continuation lines included); the body is untouched.
std::string withoutHeader(std::string_view raw, std::string_view name);

// Every line ended by CR LF, as SMTP wants it.
std::string withCrlfLineEnds(std::string_view raw);

}  // namespace missiva::mapi
