// A download cut off in the middle of a message: the connection drops inside the literal of the second
// message. Real servers cannot be made to die at that exact byte, so a scripted IMAP peer on loopback
// plays the server. Nothing half-received may be stored, and the next exchange fetches only the rest.
#include "exchange.h"
#include "mapi_error.h"
#include "test_support.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace missiva::mapi {
namespace {

// Lines inside the messages that look like server responses: the client must read them as content.
std::string messageNumber(int n) {
    std::string body;
    for (int i = 0; i < 200; ++i)
        body += "ligne " + std::to_string(i) + " du message " + std::to_string(n) + "\r\n";
    return "From: expediteur@missiva.test\r\nTo: moi@missiva.test\r\nSubject: message " + std::to_string(n) +
           "\r\nMessage-ID: <m" + std::to_string(n) +
           "@missiva.test>\r\n\r\nM4 OK not the end\r\n* BYE not really\r\n" + body;
}

class ScriptedImapServer {
public:
    ScriptedImapServer() {
        listener_ = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof address;
        if (bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
            listen(listener_, 4) != 0 ||
            getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &size) != 0)
            throw std::runtime_error("cannot listen on loopback");
        port_ = ntohs(address.sin_port);
    }
    ~ScriptedImapServer() {
        shutdown(listener_, SHUT_RDWR);
        close(listener_);
        if (thread_.joinable()) thread_.join();
    }

    int port() const { return port_; }

    // Serves one session; with cutOff, the connection drops half-way through message 2.
    void serveOnce(bool cutOff) {
        if (thread_.joinable()) thread_.join();
        thread_ = std::thread([this, cutOff] { session(cutOff); });
    }

private:
    void session(bool cutOff) {
        int fd = accept(listener_, nullptr, nullptr);
        if (fd < 0) return;
        auto put = [fd](const std::string& text) {
            return ::send(fd, text.data(), text.size(), MSG_NOSIGNAL) >= 0;
        };
        put("* OK scripted server ready\r\n");
        std::string pending;
        char chunk[4096];
        for (;;) {
            std::size_t eol;
            while ((eol = pending.find("\r\n")) == std::string::npos) {
                ssize_t n = recv(fd, chunk, sizeof chunk, 0);
                if (n <= 0) {
                    close(fd);
                    return;
                }
                pending.append(chunk, static_cast<std::size_t>(n));
            }
            std::string line = pending.substr(0, eol);
            pending.erase(0, eol + 2);
            std::string tag = line.substr(0, line.find(' '));
            std::string command = line.substr(tag.size() + 1);
            if (command.starts_with("CAPABILITY")) {
                put("* CAPABILITY IMAP4rev1\r\n" + tag + " OK done\r\n");
            } else if (command.starts_with("LOGIN")) {
                put(tag + " OK logged in\r\n");
            } else if (command.starts_with("EXAMINE")) {
                put("* 2 EXISTS\r\n* OK [UIDVALIDITY 77] ok\r\n" + tag + " OK [READ-ONLY] done\r\n");
            } else if (command.starts_with("UID SEARCH")) {
                put("* SEARCH 1 2\r\n" + tag + " OK done\r\n");
            } else if (command.starts_with("UID FETCH")) {
                int uid = std::stoi(command.substr(10));
                std::string raw = messageNumber(uid);
                std::string head = "* " + std::to_string(uid) + " FETCH (UID " + std::to_string(uid) +
                                   " BODY[] {" + std::to_string(raw.size()) + "}\r\n";
                if (cutOff && uid == 2) {
                    put(head + raw.substr(0, raw.size() / 2));
                    close(fd);
                    return;
                }
                put(head + raw + ")\r\n" + tag + " OK done\r\n");
            } else if (command.starts_with("LOGOUT")) {
                put("* BYE\r\n" + tag + " OK bye\r\n");
                close(fd);
                return;
            } else {
                put(tag + " BAD unknown\r\n");
            }
        }
    }

    int listener_ = -1;
    int port_ = 0;
    std::thread thread_;
};

TEST(ExchangeInterruptedTest, HalfReceivedMessageIsNotStoredAndComesWhole) {
    dbase::test::ScratchDir scratch;
    ScriptedImapServer server;
    Profile profile;
    profile.section = "scripted";
    profile.address = "moi@missiva.test";
    profile.incoming = "imap://127.0.0.1:" + std::to_string(server.port()) + "/INBOX";
    profile.user = "moi@missiva.test";
    profile.password_command = "echo secret";
    profile.store = scratch.path() / "store";
    MaildirStore store(profile.store);

    server.serveOnce(true);
    try {
        exchangeMail(profile, store);
        FAIL() << "a cut-off download was reported as done";
    } catch (const MapiError& error) {
        EXPECT_EQ(error.code, static_cast<ULONG>(MAPI_E_NETWORK_FAILURE)) << error.what();
    }
    ASSERT_EQ(store.inbox().size(), 1u);
    EXPECT_EQ(store.readInboxMessage(store.inbox()[0].id), messageNumber(1));
    EXPECT_EQ(store.loadSyncState(profile.incoming + " " + profile.user).uidValidity, "77");

    server.serveOnce(false);
    ExchangeReport report = exchangeMail(profile, store);
    EXPECT_EQ(report.received, std::vector<std::string>{"message 2"});
    ASSERT_EQ(store.inbox().size(), 2u);
    EXPECT_EQ(store.readInboxMessage(store.inbox()[1].id), messageNumber(2));
}

}  // namespace
}  // namespace missiva::mapi
