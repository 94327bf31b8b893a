// Downloading from a POP3 server without changing anything: UIDL names every message durably, DELE is
// never sent, and a new message is fetched with TOP and all of its lines — servers that share the
// mailbox with IMAP (Dovecot) mark a message read on RETR but not on TOP. When TOP is missing or gives
// less than the size LIST announced, RETR fetches the message. libcurl opens, secures and logs in the
// connection; the commands are ours, on that one connection. Format: commands "VERB args CRLF"; answers "+OK
// ..." or "-ERR ..."; multi-line answers end with a line holding a single ".", and a line of the content that
// begins with "." has one more "." before it.
#pragma once

#include "mail_connection.h"

#include <optional>
#include <string>
#include <vector>

namespace missiva::mapi {

class Pop3Client {
public:
    // Connects and logs in. Throws MapiError.
    explicit Pop3Client(ServerAccount account);

    struct Listed {
        std::string number;    // the message number in this session
        std::string uid;       // its unique id, stable across sessions
        std::size_t size = 0;  // its size in octets as LIST gives it (0 when unknown)
    };
    // Every message of the maildrop with its unique id and size, in the server's order.
    std::vector<Listed> list();
    // The whole message, or nothing when the server no longer has it.
    std::optional<std::string> retrieve(const Listed& message);

private:
    bool command(const std::string& text, std::string* status = nullptr);
    std::string multiLine();

    ServerAccount account_;
    ServerUrl url_;
    RawConnection connection_;
    bool topWorks_ = true;
};

}  // namespace missiva::mapi
