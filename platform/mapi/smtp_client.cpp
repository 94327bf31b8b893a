// SMTP submission through libcurl's SMTP transfer (MAIL FROM, RCPT TO, DATA with dot-stuffing done by
// libcurl), one easy handle so that its connection serves every message.
#include "smtp_client.h"

#include "mapi_error.h"
#include "message_headers.h"

#include <algorithm>
#include <memory>

namespace missiva::mapi {
namespace {

struct SlistDeleter {
    void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};

struct Upload {
    std::string_view data;
    std::size_t at = 0;
};

size_t readUpload(char* buffer, size_t size, size_t count, void* user) {
    auto* upload = static_cast<Upload*>(user);
    std::size_t n = std::min(size * count, upload->data.size() - upload->at);
    std::copy_n(upload->data.data() + upload->at, n, buffer);
    upload->at += n;
    return n;
}

}  // namespace

bool isSafeEnvelopeAddress(std::string_view address) {
    if (address.empty() || address.size() > 320 || address.find('@') == std::string_view::npos) return false;
    return std::none_of(address.begin(), address.end(), [](char c) {
        auto u = static_cast<unsigned char>(c);
        return u <= 0x20 || u == 0x7f || c == '<' || c == '>';
    });
}

SmtpClient::SmtpClient(ServerAccount account)
    : account_(std::move(account)),
      url_(parseServerUrl(account_.url, "smtp smtps")),
      handle_(newConfiguredHandle(account_, url_, errorBuffer_)) {
    std::string base = url_.scheme + "://" + url_.host + ":" + url_.port + "/";
    curl_easy_setopt(handle_.get(), CURLOPT_URL, base.c_str());
    curl_easy_setopt(handle_.get(), CURLOPT_UPLOAD, 1L);
    curl_easy_setopt(handle_.get(), CURLOPT_READFUNCTION, readUpload);
}

std::vector<std::string> SmtpClient::envelopeRecipients(std::string_view rawMessage) {
    std::vector<std::string> recipients;
    for (const char* field : {"To", "Cc", "Bcc"})
        for (std::string& address : headerAddresses(rawMessage, field))
            if (std::find(recipients.begin(), recipients.end(), address) == recipients.end())
                recipients.push_back(std::move(address));
    if (recipients.empty()) throw MapiError(MAPI_E_INVALID_RECIPS, "the message has no recipient");
    for (const std::string& address : recipients)
        if (!isSafeEnvelopeAddress(address))
            throw MapiError(MAPI_E_INVALID_RECIPS, "the recipient address \"" + address + "\" is not valid");
    return recipients;
}

void SmtpClient::send(std::string_view sender, std::string_view rawMessage) {
    if (!isSafeEnvelopeAddress(sender))
        throw MapiError(MAPI_E_INVALID_RECIPS,
                        "the sender address \"" + std::string(sender) + "\" of the profile is not valid");
    std::vector<std::string> recipients = envelopeRecipients(rawMessage);
    std::unique_ptr<curl_slist, SlistDeleter> rcpt;
    for (const std::string& address : recipients) {
        curl_slist* grown =
            curl_slist_append(rcpt.get(), std::string(1, '<').append(address).append(">").c_str());
        if (!grown) throw MapiError(MAPI_E_INSUFFICIENT_MEMORY, "out of memory");
        rcpt.release();
        rcpt.reset(grown);
    }
    // Blind copies must not show who else received the message.
    std::string data = withCrlfLineEnds(withoutHeader(rawMessage, "Bcc"));
    Upload upload{data};
    std::string from(1, '<');
    from.append(sender).append(">");
    CURL* h = handle_.get();
    curl_easy_setopt(h, CURLOPT_MAIL_FROM, from.c_str());
    curl_easy_setopt(h, CURLOPT_MAIL_RCPT, rcpt.get());
    curl_easy_setopt(h, CURLOPT_READDATA, &upload);
    curl_easy_setopt(h, CURLOPT_INFILESIZE_LARGE, static_cast<curl_off_t>(data.size()));
    errorBuffer_[0] = '\0';
    CURLcode code = curl_easy_perform(h);
    curl_easy_setopt(h, CURLOPT_MAIL_RCPT, nullptr);
    curl_easy_setopt(h, CURLOPT_READDATA, nullptr);
    if (code == CURLE_OK) return;
    long reply = 0;
    curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &reply);
    if (code == CURLE_SEND_ERROR && reply >= 550 && reply <= 553)
        throw MapiError(MAPI_E_UNKNOWN_RECIPIENT, "the server " + url_.host + ":" + url_.port +
                                                      " refused a recipient (reply " + std::to_string(reply) +
                                                      ")");
    throwCurlFailure(code, errorBuffer_, "sending mail", account_, url_);
}

}  // namespace missiva::mapi
