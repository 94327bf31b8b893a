// The exchange with real mail servers on loopback (Dovecot, aiosmtpd): round trips in clear and over
// TLS, IMAP and POP3, nothing changed on the server, and the failures that must lose nothing.
#include "exchange.h"
#include "mail_servers_support.h"
#include "mapi_error.h"
#include "mime.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <fstream>
#include <memory>

namespace missiva::mapi {
namespace {

namespace fs = std::filesystem;
using testing::Incoming;
using testing::MailSecurity;
using testing::MailServers;
using testing::MailUser;

std::string attachmentBytes() {
    std::string bytes;
    for (int i = 0; i < 3000; ++i) bytes += static_cast<char>((i * 37 + 11) % 256);
    return bytes;
}

// Outbox messages of `from` to `to` (and a blind copy to `bcc` when given), built as the provider does.
std::string composeInto(MaildirStore& store, const MailUser& from, const MailUser& to,
                        const std::string& subject, const fs::path& scratch, const MailUser* bcc = nullptr) {
    fs::path attachment = scratch / "relevé.bin";
    dbase::test::writeFile(attachment.string(), attachmentBytes());
    OutgoingMessage message;
    message.from = Mailbox{"Émetteur Test", from.address};
    message.to = {Mailbox{"Destinataire", to.address}};
    if (bcc) message.bcc = {Mailbox{"", bcc->address}};
    message.subject = subject;
    message.body = "Madame, je vous écris à propos du dossier « été ».\nCordialement.\n";
    message.attachments = {OutgoingMessage::Attachment{attachment, "relevé.bin"}};
    return store.addToOutbox(buildMessage(message));
}

bool hasSeenFlag(const fs::path& file) {
    std::string name = file.filename().string();
    std::size_t info = name.find(":2,");
    return info != std::string::npos && name.find('S', info + 3) != std::string::npos;
}

std::size_t filesIn(const fs::path& dir) {
    std::size_t count = 0;
    for (const char* sub : {"new", "cur"})
        if (fs::exists(dir / sub))
            for ([[maybe_unused]] const auto& entry : fs::directory_iterator(dir / sub)) ++count;
    return count;
}

// One set of servers per security mode for the whole program: Dovecot takes a while to start and
// stop, and every test takes users of its own.
MailServers* servers(MailSecurity security) {
    static std::unique_ptr<MailServers> clear, tls;
    std::unique_ptr<MailServers>& slot = security == MailSecurity::Clear ? clear : tls;
    if (!slot) slot = std::make_unique<MailServers>(security);
    return slot.get();
}

class ExchangeTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string missing = MailServers::missingPrograms();
        if (!missing.empty())
            GTEST_SKIP() << "missing: " << missing << "(scripts/install-deps installs them)";
    }
    dbase::test::ScratchDir scratch_;
};

struct RoundTripCase {
    const char* name;
    MailSecurity security;
    Incoming incoming;
    bool startTls;
};

class RoundTripTest : public ExchangeTest, public ::testing::WithParamInterface<RoundTripCase> {};

TEST_P(RoundTripTest, SentMessageArrivesIntactOnceAndServerKeepsItUnread) {
    const RoundTripCase& param = GetParam();
    MailServers& mail = *servers(param.security);
    const MailUser& alice = mail.freshUser();
    const MailUser& bruno = mail.freshUser();
    const MailUser& carole = mail.freshUser();
    Profile sender = mail.profileFor(alice, param.incoming, scratch_.path() / "alice");
    Profile receiver = mail.profileFor(bruno, param.incoming, scratch_.path() / "bruno");
    Profile blind = mail.profileFor(carole, param.incoming, scratch_.path() / "carole");
    if (param.startTls) {
        sender.smtp = mail.smtpUrl(true);
        receiver.incoming = param.incoming == Incoming::Imap ? mail.imapUrl(true) : mail.pop3Url(true);
    }
    MaildirStore senderStore(sender.store), receiverStore(receiver.store), blindStore(blind.store);
    const std::string subject = "Réponse à votre lettre n° 42 — « été »";
    composeInto(senderStore, alice, bruno, subject, scratch_.path(), &carole);

    ExchangeReport sent = exchangeMail(sender, senderStore);
    EXPECT_EQ(sent.sent, std::vector<std::string>{subject});
    EXPECT_TRUE(senderStore.outbox().empty());
    EXPECT_EQ(filesIn(sender.store / "sent"), 1u);

    ExchangeReport received = exchangeMail(receiver, receiverStore);
    ASSERT_EQ(received.received, std::vector<std::string>{subject});
    ASSERT_EQ(receiverStore.inbox().size(), 1u);
    const std::string raw = receiverStore.readInboxMessage(receiverStore.inbox().front().id);
    EXPECT_FALSE(receiverStore.inbox().front().read);
    ReceivedMessage message = readMessage(raw);
    EXPECT_EQ(message.subject, subject);
    EXPECT_NE(message.body.find("je vous écris à propos du dossier « été »"), std::string::npos)
        << message.body;
    EXPECT_EQ(message.from.address, alice.address);
    ASSERT_EQ(message.attachments.size(), 1u);
    EXPECT_EQ(message.attachments[0].fileName, "relevé.bin");
    EXPECT_EQ(message.attachments[0].content, attachmentBytes());
    EXPECT_EQ(raw.find("Bcc:"), std::string::npos) << "the blind copy must not show";
    EXPECT_EQ(raw.find(carole.address), std::string::npos);

    // The blind copy reached its recipient all the same.
    EXPECT_EQ(exchangeMail(blind, blindStore).received, std::vector<std::string>{subject});

    // Nothing new the second time, and the server still holds the message, not marked as read.
    EXPECT_TRUE(exchangeMail(receiver, receiverStore).received.empty());
    EXPECT_EQ(receiverStore.inbox().size(), 1u);
    std::vector<fs::path> onServer = mail.serverMessages(bruno);
    ASSERT_EQ(onServer.size(), 1u);
    EXPECT_FALSE(hasSeenFlag(onServer.front())) << onServer.front();
}

INSTANTIATE_TEST_SUITE_P(
    Servers, RoundTripTest,
    ::testing::Values(RoundTripCase{"ClearImap", MailSecurity::Clear, Incoming::Imap, false},
                      RoundTripCase{"ClearPop3", MailSecurity::Clear, Incoming::Pop3, false},
                      RoundTripCase{"TlsImap", MailSecurity::Tls, Incoming::Imap, false},
                      RoundTripCase{"TlsPop3", MailSecurity::Tls, Incoming::Pop3, false},
                      RoundTripCase{"StartTlsImap", MailSecurity::Tls, Incoming::Imap, true},
                      RoundTripCase{"StartTlsPop3", MailSecurity::Tls, Incoming::Pop3, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ExchangeTest, EveryWaitingMessageLeavesInOrderAndArrivesInOrder) {
    MailServers& mail = *servers(MailSecurity::Clear);
    const MailUser& alice = mail.freshUser();
    const MailUser& bruno = mail.freshUser();
    Profile sender = mail.profileFor(alice, Incoming::Imap, scratch_.path() / "alice");
    Profile receiver = mail.profileFor(bruno, Incoming::Imap, scratch_.path() / "bruno");
    MaildirStore senderStore(sender.store), receiverStore(receiver.store);
    for (const char* subject : {"premier", "deuxième", "troisième"})
        composeInto(senderStore, alice, bruno, subject, scratch_.path());

    EXPECT_EQ(exchangeMail(sender, senderStore).sent,
              (std::vector<std::string>{"premier", "deuxième", "troisième"}));
    EXPECT_EQ(exchangeMail(receiver, receiverStore).received,
              (std::vector<std::string>{"premier", "deuxième", "troisième"}));
    // A message arriving later comes alone in the next exchange.
    composeInto(senderStore, alice, bruno, "quatrième", scratch_.path());
    exchangeMail(sender, senderStore);
    EXPECT_EQ(exchangeMail(receiver, receiverStore).received, std::vector<std::string>{"quatrième"});
    EXPECT_EQ(receiverStore.inbox().size(), 4u);
}

TEST_F(ExchangeTest, ServerThatRenumbersItsMailboxDoesNotDuplicateTheInbox) {
    MailServers& mail = *servers(MailSecurity::Clear);
    const MailUser& alice = mail.freshUser();
    const MailUser& bruno = mail.freshUser();
    Profile sender = mail.profileFor(alice, Incoming::Imap, scratch_.path() / "alice");
    Profile receiver = mail.profileFor(bruno, Incoming::Imap, scratch_.path() / "bruno");
    MaildirStore senderStore(sender.store), receiverStore(receiver.store);
    composeInto(senderStore, alice, bruno, "avant", scratch_.path());
    exchangeMail(sender, senderStore);
    ASSERT_EQ(exchangeMail(receiver, receiverStore).received.size(), 1u);

    // A stored UIDVALIDITY that no longer matches is what a renumbered mailbox looks like to us.
    const std::string key = receiver.incoming + " " + receiver.user;
    MaildirStore::SyncState state = receiverStore.loadSyncState(key);
    ASSERT_FALSE(state.uidValidity.empty());
    state.uidValidity = "1";
    receiverStore.saveSyncState(key, state);
    composeInto(senderStore, alice, bruno, "après", scratch_.path());
    exchangeMail(sender, senderStore);

    EXPECT_EQ(exchangeMail(receiver, receiverStore).received, std::vector<std::string>{"après"});
    EXPECT_EQ(receiverStore.inbox().size(), 2u);
    EXPECT_NE(receiverStore.loadSyncState(key).uidValidity, "1");
}

TEST_F(ExchangeTest, UntrustedCertificateFailsAndLosesNothing) {
    MailServers& mail = *servers(MailSecurity::Tls);
    const MailUser& alice = mail.freshUser();
    const MailUser& bruno = mail.freshUser();
    Profile sender = mail.profileFor(alice, Incoming::Imap, scratch_.path() / "alice");
    sender.ca_file = mail.otherCaFile().string();
    MaildirStore store(sender.store);
    composeInto(store, alice, bruno, "jamais parti", scratch_.path());

    try {
        exchangeMail(sender, store);
        FAIL() << "a server signed by an authority the profile does not trust was accepted";
    } catch (const MapiError& error) {
        EXPECT_EQ(error.code, static_cast<ULONG>(MAPI_E_NETWORK_FAILURE)) << error.what();
        EXPECT_EQ(std::string(error.what()).find(alice.password), std::string::npos);
    }
    EXPECT_EQ(store.outbox().size(), 1u);
    EXPECT_TRUE(mail.serverMessages(bruno).empty());
    // The system's authorities do not know the test authority either.
    sender.ca_file.clear();
    EXPECT_THROW(exchangeMail(sender, store), MapiError);
    EXPECT_EQ(store.outbox().size(), 1u);
}

struct WrongLoginCase {
    const char* name;
    Incoming incoming;
    bool withOutbox;
};

class WrongPasswordTest : public ExchangeTest, public ::testing::WithParamInterface<WrongLoginCase> {};

TEST_P(WrongPasswordTest, FailsAsLogonFailureKeepingTheOutboxAndNeverShowsThePassword) {
    MailServers& mail = *servers(MailSecurity::Tls);
    const MailUser& alice = mail.freshUser();
    const MailUser& bruno = mail.freshUser();
    Profile profile = mail.profileFor(alice, GetParam().incoming, scratch_.path() / "alice");
    const std::string wrong = "Faux-Secret-9731";
    profile.password_command = "printf '%s\\n' " + wrong;
    MaildirStore store(profile.store);
    if (GetParam().withOutbox) composeInto(store, alice, bruno, "bloqué", scratch_.path());

    try {
        exchangeMail(profile, store);
        FAIL() << "a wrong password was accepted";
    } catch (const MapiError& error) {
        EXPECT_EQ(error.code, static_cast<ULONG>(MAPI_E_LOGON_FAILURE)) << error.what();
        EXPECT_EQ(std::string(error.what()).find(wrong), std::string::npos) << error.what();
    }
    EXPECT_EQ(store.outbox().size(), GetParam().withOutbox ? 1u : 0u);
    EXPECT_TRUE(store.inbox().empty());
    EXPECT_TRUE(mail.serverMessages(bruno).empty());
}

INSTANTIATE_TEST_SUITE_P(Logins, WrongPasswordTest,
                         ::testing::Values(WrongLoginCase{"SmtpAndImap", Incoming::Imap, true},
                                           WrongLoginCase{"ImapOnly", Incoming::Imap, false},
                                           WrongLoginCase{"Pop3Only", Incoming::Pop3, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ExchangeTest, FailingPasswordCommandIsALogonFailureWithoutItsOutput) {
    MailServers& mail = *servers(MailSecurity::Clear);
    const MailUser& alice = mail.freshUser();
    Profile profile = mail.profileFor(alice, Incoming::Imap, scratch_.path() / "alice");
    profile.password_command = "sh -c 'echo Sortie-Secrete-55; exit 3'";
    MaildirStore store(profile.store);
    try {
        exchangeMail(profile, store);
        FAIL() << "a failing password command was taken for a password";
    } catch (const MapiError& error) {
        EXPECT_EQ(error.code, static_cast<ULONG>(MAPI_E_LOGON_FAILURE));
        EXPECT_EQ(std::string(error.what()).find("Sortie-Secrete-55"), std::string::npos) << error.what();
    }
}

TEST_F(ExchangeTest, SmtpServerThatIsGoneKeepsTheOutboxAndStillReceives) {
    // Servers of this test's own: one of them is stopped.
    MailServers mail(MailSecurity::Clear, 2);
    const MailUser& alice = mail.freshUser();
    const MailUser& bruno = mail.freshUser();
    Profile sender = mail.profileFor(alice, Incoming::Imap, scratch_.path() / "alice");
    Profile receiver = mail.profileFor(bruno, Incoming::Imap, scratch_.path() / "bruno");
    MaildirStore senderStore(sender.store), receiverStore(receiver.store);
    composeInto(senderStore, alice, bruno, "un", scratch_.path());
    exchangeMail(sender, senderStore);
    composeInto(receiverStore, bruno, alice, "réponse", scratch_.path());
    mail.stopSmtp();

    try {
        exchangeMail(receiver, receiverStore);
        FAIL() << "sending to a stopped server succeeded";
    } catch (const MapiError& error) {
        EXPECT_EQ(error.code, static_cast<ULONG>(MAPI_E_NETWORK_FAILURE)) << error.what();
    }
    // The reply waits in the outbox; what was there to receive came in anyway.
    EXPECT_EQ(receiverStore.outbox().size(), 1u);
    EXPECT_EQ(receiverStore.inbox().size(), 1u);

    mail.stopDovecot();
    EXPECT_THROW(exchangeMail(receiver, receiverStore), MapiError);
    EXPECT_EQ(receiverStore.outbox().size(), 1u);
    EXPECT_EQ(receiverStore.inbox().size(), 1u);
}

TEST_F(ExchangeTest, MessageTheServerRefusesStaysInTheOutbox) {
    MailServers& mail = *servers(MailSecurity::Clear);
    const MailUser& alice = mail.freshUser();
    Profile sender = mail.profileFor(alice, Incoming::Imap, scratch_.path() / "alice");
    MaildirStore store(sender.store);
    MailUser nobody{"personne@missiva.test", ""};
    composeInto(store, alice, nobody, "à personne", scratch_.path());
    try {
        exchangeMail(sender, store);
        FAIL() << "a refused recipient was reported as sent";
    } catch (const MapiError& error) {
        EXPECT_EQ(error.code, static_cast<ULONG>(MAPI_E_UNKNOWN_RECIPIENT)) << error.what();
    }
    EXPECT_EQ(store.outbox().size(), 1u);
    EXPECT_EQ(filesIn(sender.store / "sent"), 0u);
}

}  // namespace
}  // namespace missiva::mapi
