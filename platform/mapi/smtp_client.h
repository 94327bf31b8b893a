// Sending stored messages over SMTP through libcurl: one connection kept for all messages of an
// exchange; envelope sender the profile's address, envelope recipients To, Cc and Bcc of the message;
// the Bcc field is removed before the message leaves.
#pragma once

#include "mail_connection.h"

#include <string>
#include <string_view>
#include <vector>

namespace missiva::mapi {

// Whether a text can stand between the angle brackets of an SMTP command: no controls, blanks nor
// angle brackets (so that an address never adds to what the command says), an "@" inside.
bool isSafeEnvelopeAddress(std::string_view address);

class SmtpClient {
public:
    // Throws MapiError(MAPI_E_LOGON_FAILURE) for a URL that is not smtp:// or smtps://.
    explicit SmtpClient(ServerAccount account);

    // The envelope recipients of a raw message: To, Cc and Bcc, duplicates removed. Throws
    // MapiError(MAPI_E_INVALID_RECIPS) when there is none or one is not a plain address.
    static std::vector<std::string> envelopeRecipients(std::string_view rawMessage);

    // Sends one message; returns once the server has accepted it. Throws MapiError
    // (MAPI_E_NETWORK_FAILURE, MAPI_E_LOGON_FAILURE, MAPI_E_UNKNOWN_RECIPIENT, MAPI_E_INVALID_RECIPS).
    void send(std::string_view sender, std::string_view rawMessage);

private:
    ServerAccount account_;
    ServerUrl url_;
    char errorBuffer_[CURL_ERROR_SIZE] = {};
    CurlPtr handle_;
};

}  // namespace missiva::mapi
