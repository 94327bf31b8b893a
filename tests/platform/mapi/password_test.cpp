// Passwords from password_command (words split like a shell would, run without one) and the header
// fields the exchange reads from outgoing messages (envelope recipients, Bcc removal).
#include "password.h"
#include "exchange.h"
#include "mapi_error.h"
#include "message_headers.h"
#include "smtp_client.h"
#include "test_support.h"

#include <gtest/gtest.h>

namespace missiva::mapi {
namespace {

struct SplitCase {
    const char* line;
    std::vector<std::string> words;
};

TEST(PasswordCommandTest, SplitsWordsWithSimpleShellQuoting) {
    const SplitCase cases[] = {
        {"pass show mail/bureau", {"pass", "show", "mail/bureau"}},
        {"  cat   '/home/j d/mot de passe'  ", {"cat", "/home/j d/mot de passe"}},
        {R"(printf "%s\n" "dit \"oui\" \\ \$HOME")", {"printf", R"(%s\n)", R"(dit "oui" \ $HOME)"}},
        {R"(echo a\ b 'x'"y"z)", {"echo", "a b", "xyz"}},
        {"echo '' \"\"", {"echo", "", ""}},
        {"echo $(rm -rf /) `id` ; ls | wc", {"echo", "$(rm", "-rf", "/)", "`id`", ";", "ls", "|", "wc"}},
    };
    for (const SplitCase& c : cases) EXPECT_EQ(splitCommandLine(c.line), c.words) << c.line;
    EXPECT_THROW(splitCommandLine("echo 'ouvert"), MapiError);
    EXPECT_THROW(splitCommandLine("echo \"ouvert"), MapiError);
}

TEST(PasswordCommandTest, TakesTheFirstLineAndRunsNoShell) {
    EXPECT_EQ(runPasswordCommand("printf 'premier\\r\\nsecond\\n'"), "premier");
    EXPECT_EQ(runPasswordCommand("echo 'a b  c'"), "a b  c");
    // Shell syntax reaches the program as plain words: nothing is substituted nor chained.
    EXPECT_EQ(runPasswordCommand("echo $HOME;false"), "$HOME;false");
    dbase::test::ScratchDir scratch;
    const std::string marker = scratch.file("created");
    EXPECT_EQ(runPasswordCommand("echo x > " + marker), "x > " + marker);
    EXPECT_FALSE(std::filesystem::exists(marker));
}

TEST(PasswordCommandTest, FailuresAreLogonFailuresThatNeverCarryTheOutput) {
    for (const char* line : {"sh -c 'echo Secret-Qui-Fuit; exit 1'", "programme-qui-n-existe-pas-4712", "",
                             "sh -c 'echo Secret-Qui-Fuit; kill -9 $$'"}) {
        try {
            runPasswordCommand(line);
            ADD_FAILURE() << "no failure for: " << line;
        } catch (const MapiError& error) {
            EXPECT_EQ(error.code, static_cast<ULONG>(MAPI_E_LOGON_FAILURE)) << line;
            EXPECT_EQ(std::string(error.what()).find("Secret-Qui-Fuit"), std::string::npos) << error.what();
        }
    }
}

TEST(PasswordCommandTest, ProfileWithoutCommandNorKeyringHasNoPassword) {
    // No session bus in the test environment: the keyring is not reachable, and none is started.
    const char* bus = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    if (bus && *bus) GTEST_SKIP() << "a desktop session bus is running";
    Profile profile;
    profile.section = "Bureau";
    profile.user = "cabinet@durand.fr";
    profile.incoming = "imaps://imap.durand.fr";
    EXPECT_EQ(profilePassword(profile), std::nullopt);
    profile.password_command = "echo depuis-la-commande";
    EXPECT_EQ(profilePassword(profile), "depuis-la-commande");
}

const std::string kOutgoing =
    "From: =?UTF-8?Q?=C3=89milie?= <emilie@missiva.test>\r\n"
    "To: \"Durand, Jean\" <jean@durand.fr>, marie@durand.fr\r\n"
    "Cc: Equipe: a@x.fr, b@x.fr;\r\n"
    "Bcc: cache@x.fr,\r\n"
    " jean@durand.fr\r\n"
    "Subject: =?UTF-8?Q?R=C3=A9ponse?= au\r\n"
    " courrier\r\n"
    "\r\n"
    "Bcc: dans le corps, pas un champ\r\n";

TEST(MessageHeadersTest, EnvelopeHoldsEveryRecipientOnceAndBccLeavesTheMessage) {
    EXPECT_EQ(
        SmtpClient::envelopeRecipients(kOutgoing),
        (std::vector<std::string>{"jean@durand.fr", "marie@durand.fr", "a@x.fr", "b@x.fr", "cache@x.fr"}));
    std::string sent = withoutHeader(kOutgoing, "bcc");
    EXPECT_EQ(sent.find("cache@x.fr"), std::string::npos);
    EXPECT_NE(sent.find("Cc: Equipe"), std::string::npos);
    EXPECT_NE(sent.find("\r\n\r\nBcc: dans le corps, pas un champ\r\n"), std::string::npos);
    EXPECT_EQ(decodedSubject(kOutgoing), "Réponse au courrier");
}

TEST(MessageHeadersTest, RecipientsThatWouldChangeTheSmtpCommandAreRefused) {
    EXPECT_THROW(SmtpClient::envelopeRecipients("Subject: rien\r\n\r\ncorps\r\n"), MapiError);
    EXPECT_THROW(SmtpClient::envelopeRecipients("To: \"a> NOTIFY=x <b\"@x.fr\r\n\r\n"), MapiError);
    for (const char* bad : {"", "pas-d-arobase", "a b@x.fr", "a>@x.fr", "a@x.fr\r\nRSET", "<a@x.fr>"})
        EXPECT_FALSE(isSafeEnvelopeAddress(bad)) << bad;
    EXPECT_TRUE(isSafeEnvelopeAddress("jean.o'neil+courrier@durand.fr"));
}

TEST(MessageHeadersTest, LineEndsBecomeCrLfWithoutDoubling) {
    EXPECT_EQ(withCrlfLineEnds("a\nb\r\nc\n\nd"), "a\r\nb\r\nc\r\n\r\nd");
    EXPECT_EQ(headerValue("Subject:  x\n y\nTo: z\n\n", "subject"), "x y");
    EXPECT_EQ(headerValue("To: z\n\nSubject: corps\n", "Subject"), std::nullopt);
}

}  // namespace
}  // namespace missiva::mapi
