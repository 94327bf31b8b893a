// The read-only IMAP download.
#include "imap_client.h"

#include "mapi_error.h"

#include <algorithm>
#include <charconv>

namespace missiva::mapi {
namespace {

// A literal larger than this is no mail message: refusing it keeps memory bounded.
constexpr std::size_t kMaxLiteral = 512u * 1024 * 1024;

bool startsWithNoCase(std::string_view text, std::string_view prefix) {
    if (text.size() < prefix.size()) return false;
    for (std::size_t i = 0; i < prefix.size(); ++i)
        if (std::toupper(static_cast<unsigned char>(text[i])) !=
            std::toupper(static_cast<unsigned char>(prefix[i])))
            return false;
    return true;
}

std::size_t findNoCase(std::string_view text, std::string_view needle, std::size_t from = 0) {
    for (std::size_t at = from; at + needle.size() <= text.size(); ++at)
        if (startsWithNoCase(text.substr(at), needle)) return at;
    return std::string_view::npos;
}

// The literal announced at the end of a line ("... {123}"), if any.
std::optional<std::size_t> literalLength(std::string_view line) {
    if (line.empty() || line.back() != '}') return std::nullopt;
    std::size_t open = line.rfind('{');
    if (open == std::string_view::npos) return std::nullopt;
    std::string_view digits = line.substr(open + 1, line.size() - open - 2);
    std::size_t n = 0;
    auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), n);
    if (digits.empty() || error != std::errc{} || end != digits.data() + digits.size()) return std::nullopt;
    return n;
}

bool isDigits(std::string_view text) {
    return !text.empty() &&
           std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// The number after "key " in text ("UID 42", "[UIDVALIDITY 7]").
std::string numberAfter(std::string_view text, std::string_view key) {
    std::size_t at = findNoCase(text, key);
    while (at != std::string_view::npos) {
        bool wordStart = at == 0 || text[at - 1] == ' ' || text[at - 1] == '(' || text[at - 1] == '[';
        std::size_t begin = at + key.size();
        std::size_t end = begin;
        while (end < text.size() && text[end] >= '0' && text[end] <= '9') ++end;
        if (wordStart && end > begin) return std::string(text.substr(begin, end - begin));
        at = findNoCase(text, key, at + 1);
    }
    return {};
}

}  // namespace

std::string imapQuoted(std::string_view mailbox) {
    std::string quoted = "\"";
    for (char c : mailbox) {
        auto u = static_cast<unsigned char>(c);
        if (u < 0x20 || u >= 0x7f)
            throw MapiError(MAPI_E_LOGON_FAILURE,
                            "the mailbox name of the incoming server address is not "
                            "plain ASCII text");
        if (c == '"' || c == '\\') quoted += '\\';
        quoted += c;
    }
    return quoted + "\"";
}

ImapClient::ImapClient(ServerAccount account)
    : account_(std::move(account)),
      url_(parseServerUrl(account_.url, "imap imaps")),
      connection_(account_, url_) {}

std::vector<ImapClient::Untagged> ImapClient::command(const std::string& text) {
    // Built by appending: GCC 12 at -O3 warns falsely about "literal" + std::string.
    std::string tag(1, 'M');
    tag += std::to_string(nextTag_++);
    connection_.send(tag + " " + text + "\r\n");
    std::vector<Untagged> untagged;
    for (;;) {
        std::string line = connection_.readLine();
        if (line.starts_with(tag + " ")) {
            std::string_view status = std::string_view(line).substr(tag.size() + 1);
            if (startsWithNoCase(status, "OK")) return untagged;
            std::string verb = text.substr(0, text.find(' ', text.starts_with("UID ") ? 4 : 0));
            connection_.fail("the IMAP server refused " + verb + ": " + std::string(status.substr(0, 200)));
        }
        if (!line.starts_with("* ")) {
            if (line.starts_with("+")) connection_.fail("the IMAP server asked for data it should not need");
            continue;
        }
        Untagged response;
        for (;;) {
            std::optional<std::size_t> literal = literalLength(line);
            if (!literal) {
                response.text.push_back(std::move(line));
                break;
            }
            if (*literal > kMaxLiteral) connection_.fail("the IMAP server sent a message too large to store");
            response.text.push_back(line.substr(0, line.rfind('{')));
            response.literals.push_back(connection_.readExact(*literal));
            line = connection_.readLine();
        }
        if (startsWithNoCase(response.text.front(), "* BYE"))
            connection_.fail("the IMAP server closed the session: " + response.text.front().substr(0, 200));
        untagged.push_back(std::move(response));
    }
}

std::string ImapClient::examine() {
    std::string mailbox = url_.path.substr(0, url_.path.find(';'));
    if (!mailbox.empty() && mailbox.back() == '/') mailbox.pop_back();
    if (mailbox.empty()) mailbox = "INBOX";
    for (const Untagged& response : command("EXAMINE " + imapQuoted(mailbox))) {
        std::string validity = numberAfter(response.text.front(), "UIDVALIDITY ");
        if (!validity.empty()) return validity;
    }
    connection_.fail("the IMAP server gave no UIDVALIDITY for the mailbox");
}

std::vector<std::string> ImapClient::uids() {
    std::vector<std::pair<unsigned long long, std::string>> found;
    for (const Untagged& response : command("UID SEARCH ALL")) {
        std::string_view line = response.text.front();
        if (!startsWithNoCase(line, "* SEARCH")) continue;
        line.remove_prefix(8);
        while (!line.empty()) {
            std::size_t end = line.find(' ');
            std::string_view word = line.substr(0, end);
            if (isDigits(word)) found.emplace_back(std::stoull(std::string(word)), std::string(word));
            line.remove_prefix(end == std::string_view::npos ? line.size() : end + 1);
        }
    }
    std::sort(found.begin(), found.end());
    std::vector<std::string> result;
    for (auto& entry : found) result.push_back(std::move(entry.second));
    return result;
}

std::optional<std::string> ImapClient::fetch(const std::string& uid) {
    if (!isDigits(uid)) throw MapiError(MAPI_E_FAILURE, "not an IMAP UID: " + uid);
    std::vector<Untagged> responses = command("UID FETCH " + uid + " (UID BODY.PEEK[])");
    for (Untagged& response : responses) {
        if (findNoCase(response.text.front(), " FETCH ") == std::string::npos) continue;
        std::string all;
        for (const std::string& part : response.text) all += part;
        if (numberAfter(all, "UID ") != uid) continue;  // an unsolicited update about another message
        for (std::size_t i = 0; i < response.literals.size(); ++i) {
            std::string_view before = response.text[i];
            while (!before.empty() && before.back() == ' ') before.remove_suffix(1);
            if (before.size() >= 6 && startsWithNoCase(before.substr(before.size() - 6), "BODY[]"))
                return std::move(response.literals[i]);
        }
    }
    return std::nullopt;
}

}  // namespace missiva::mapi
