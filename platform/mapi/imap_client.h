// Downloading from an IMAP4rev1 server without changing anything on it: the mailbox is opened with
// EXAMINE (read-only), listed with UID SEARCH ALL and each message fetched with BODY.PEEK[], which
// leaves the \Seen flag alone. libcurl opens, secures and logs in the connection; the commands are
// ours, so that literals are read whole and one connection serves every fetch.
// Format: commands "<tag> <command> CRLF"; the server answers with untagged lines "* ..." that may carry
// literals "{n} CRLF <n bytes>", then "<tag> OK|NO|BAD text".
#pragma once

#include "mail_connection.h"

#include <optional>
#include <string>
#include <vector>

namespace missiva::mapi {

// The mailbox name as an IMAP quoted string. Throws MapiError(MAPI_E_LOGON_FAILURE) for a name with
// control characters or outside ASCII (which would need the modified UTF-7 form).
std::string imapQuoted(std::string_view mailbox);

class ImapClient {
public:
    // Connects and logs in; the mailbox is the URL's path, INBOX when it has none. Throws MapiError.
    explicit ImapClient(ServerAccount account);

    // Opens the mailbox read-only; returns its UIDVALIDITY.
    std::string examine();
    // The UIDs of every message of the mailbox, in ascending order.
    std::vector<std::string> uids();
    // The whole message, or nothing when it has gone from the server meanwhile.
    std::optional<std::string> fetch(const std::string& uid);

private:
    struct Untagged {
        std::vector<std::string> text;  // the text around the literals: text.size() == literals.size() + 1
        std::vector<std::string> literals;
    };
    std::vector<Untagged> command(const std::string& text);

    ServerAccount account_;
    ServerUrl url_;
    RawConnection connection_;
    unsigned nextTag_ = 1;
};

}  // namespace missiva::mapi
