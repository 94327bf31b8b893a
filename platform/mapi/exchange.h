// The exchange of a mail profile with its servers: what a logon with the force-download flag does.
// Waiting outbox messages leave over SMTP, then new messages come down from IMAP or POP3 into the
// inbox, unread; nothing on the server is deleted or flagged.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "maildir_store.h"
#include "profiles.h"

namespace missiva::mapi {

// Subjects of the messages sent and received by one exchange, in the order they went or came.
struct ExchangeReport {
    std::vector<std::string> sent;
    std::vector<std::string> received;
};

// Sends every outbox message over SMTP (moved to sent once accepted), then downloads new messages into
// the inbox. Throws MapiError (MAPI_E_NETWORK_FAILURE, MAPI_E_LOGON_FAILURE...) on failure; what was
// done before the failure stays done, nothing is lost, a half-downloaded message is not stored.
ExchangeReport exchangeMail(const Profile& profile, MaildirStore& store);

// The profile's password: password_command's first output line, else the desktop keyring (libsecret),
// else nothing. Throws MapiError(MAPI_E_LOGON_FAILURE) when password_command fails.
std::optional<std::string> profilePassword(const Profile& profile);

}  // namespace missiva::mapi
