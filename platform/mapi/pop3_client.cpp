// The non-destructive POP3 download.
#include "pop3_client.h"

#include "mapi_error.h"

#include <algorithm>
#include <charconv>
#include <unordered_map>

namespace missiva::mapi {

Pop3Client::Pop3Client(ServerAccount account)
    : account_(std::move(account)),
      url_(parseServerUrl(account_.url, "pop3 pop3s")),
      connection_(account_, url_) {}

bool Pop3Client::command(const std::string& text, std::string* status) {
    connection_.send(text + "\r\n");
    std::string line = connection_.readLine();
    if (status) *status = line;
    if (line.starts_with("+OK")) return true;
    if (line.starts_with("-ERR")) return false;
    connection_.fail("the POP3 server answered what is not POP3");
}

std::string Pop3Client::multiLine() {
    std::string content;
    for (;;) {
        std::string line = connection_.readLine();
        if (line == ".") return content;
        content.append(line.starts_with('.') ? std::string_view(line).substr(1) : std::string_view(line));
        content += "\r\n";
    }
}

std::vector<Pop3Client::Listed> Pop3Client::list() {
    std::string status;
    if (!command("UIDL", &status))
        // Without unique ids every exchange would download the whole maildrop again.
        connection_.fail("the POP3 server does not give unique message ids (UIDL): " + status.substr(0, 200));
    std::string content = multiLine();
    std::vector<Listed> result;
    std::size_t at = 0;
    while (at < content.size()) {
        std::size_t end = content.find("\r\n", at);
        std::string_view line = std::string_view(content).substr(at, end - at);
        at = end + 2;
        std::size_t space = line.find(' ');
        if (space == std::string_view::npos) continue;
        std::string number(line.substr(0, space));
        std::string uid(line.substr(space + 1));
        while (!uid.empty() && uid.back() == ' ') uid.pop_back();
        if (number.empty() || uid.empty() ||
            !std::all_of(number.begin(), number.end(), [](char c) { return c >= '0' && c <= '9'; }))
            continue;
        result.push_back(Listed{std::move(number), std::move(uid), 0});
    }
    std::unordered_map<std::string, std::size_t> byNumber;
    for (std::size_t i = 0; i < result.size(); ++i) byNumber.emplace(result[i].number, i);
    if (command("LIST")) {
        std::string sizes = multiLine();
        for (std::size_t at = 0; at < sizes.size();) {
            std::size_t end = sizes.find("\r\n", at);
            std::string_view line = std::string_view(sizes).substr(at, end - at);
            at = end + 2;
            std::size_t space = line.find(' ');
            if (space == std::string_view::npos) continue;
            std::string_view number = line.substr(0, space);
            std::size_t size = 0;
            std::from_chars(line.data() + space + 1, line.data() + line.size(), size);
            if (auto found = byNumber.find(std::string(number)); found != byNumber.end())
                result[found->second].size = size;
        }
    }
    return result;
}

std::optional<std::string> Pop3Client::retrieve(const Listed& message) {
    if (topWorks_ && message.size > 0) {
        if (command("TOP " + message.number + " 2147483647")) {
            std::string content = multiLine();
            if (content.size() == message.size) return content;
        } else {
            topWorks_ = false;
        }
    }
    if (!command("RETR " + message.number)) return std::nullopt;
    return multiLine();
}

}  // namespace missiva::mapi
