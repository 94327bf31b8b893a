// Real mail servers for the mail tests, on loopback: Dovecot (IMAP, POP3) and the aiosmtpd SMTP server of
// smtp_server.py, delivering into the Maildirs Dovecot serves. Everything lives in a scratch folder:
// a test certificate authority and a server certificate for 127.0.0.1/localhost, the configuration,
// the logs, the users' Maildirs. The servers stop (process groups killed) when the object goes.
#pragma once

#include "profiles.h"

#include <sys/types.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace missiva::mapi::testing {

enum class MailSecurity {
    Clear,  // plain IMAP, POP3 and SMTP, logins in clear text
    Tls,    // implicit TLS ports (imaps, pop3s, smtps) and STARTTLS on the plain ones, logins only under TLS
};

enum class Incoming { Imap, Pop3 };

struct MailUser {
    std::string address;  // also the login
    std::string password;
};

class MailServers {
public:
    // What is missing on this machine for the servers to run ("" when nothing).
    static std::string missingPrograms();

    // Starts both servers with `userCount` users and waits until they accept connections. Throws
    // std::runtime_error with the end of the servers' logs when they do not come up.
    explicit MailServers(MailSecurity security, int userCount = 24);
    ~MailServers();
    MailServers(const MailServers&) = delete;
    MailServers& operator=(const MailServers&) = delete;

    MailSecurity security() const { return security_; }
    const std::filesystem::path& folder() const { return folder_; }
    // The authority that signed the servers' certificate, and one that did not.
    std::filesystem::path caFile() const { return folder_ / "ca.crt"; }
    std::filesystem::path otherCaFile() const { return folder_ / "other-ca.crt"; }

    // The next user no test of this server set has used yet.
    const MailUser& freshUser();

    // Server URLs: implicit TLS ones in Tls mode unless startTls asks for the plain port.
    std::string smtpUrl(bool startTls = false) const;
    std::string imapUrl(bool startTls = false) const;
    std::string pop3Url(bool startTls = false) const;

    // A profile of that user on these servers, with its store under `store` and its password given by
    // a password_command.
    Profile profileFor(const MailUser& user, Incoming incoming, const std::filesystem::path& store) const;

    // The server-side INBOX Maildir of a user, and its message files (new/ and cur/).
    std::filesystem::path serverMaildir(const MailUser& user) const;
    std::vector<std::filesystem::path> serverMessages(const MailUser& user) const;
    // Drops a message straight into a user's server INBOX (owned by the mail user, as Dovecot wants).
    void putIntoServerInbox(const MailUser& user, const std::string& rawMessage, int sequence);

    void stopSmtp();
    void stopDovecot();
    std::string logTail() const;

private:
    struct Child {
        pid_t pid = -1;
        std::string name;
    };
    void writeCertificates();
    void writeUsers(int userCount);
    void startDovecot();
    void startSmtp();
    void waitForPort(const Child& child, int port);
    static void stop(Child& child);

    MailSecurity security_;
    std::filesystem::path folder_;
    uid_t mailUid_ = 0;
    gid_t mailGid_ = 0;
    std::vector<MailUser> users_;
    std::size_t nextUser_ = 0;
    int imapPort_ = 0, imapsPort_ = 0, pop3Port_ = 0, pop3sPort_ = 0, smtpPort_ = 0, smtpsPort_ = 0;
    Child dovecot_, smtp_;
};

}  // namespace missiva::mapi::testing
