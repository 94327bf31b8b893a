// The Maildir store: layout and permissions, atomic delivery, reception order, read flags, the outbox,
// attachment names, sync states.
#include "maildir_store.h"
#include "mapi_error.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace missiva::mapi {
namespace {

namespace fs = std::filesystem;
using dbase::test::readFile;
using dbase::test::ScratchDir;
using dbase::test::writeFile;

mode_t modeOf(const fs::path& path) {
    struct stat info {};
    EXPECT_EQ(::stat(path.c_str(), &info), 0) << path;
    return info.st_mode & 0777;
}

std::vector<std::string> filesUnder(const fs::path& dir) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

class Store : public ::testing::Test {
protected:
    ScratchDir scratch_;
    fs::path root_ = scratch_.path() / "profil";
    MaildirStore store_{root_};
};

TEST_F(Store, CreatesEveryFolderForTheOwnerOnlyAndFilesTooAfterAnAtomicWrite) {
    ::umask(022);
    for (const char* folder : {"inbox", "outbox", "sent"})
        for (const char* sub : {"", "/tmp", "/new", "/cur"})
            EXPECT_EQ(modeOf(root_ / (std::string(folder) + sub)), 0700u) << folder << sub;
    EXPECT_EQ(modeOf(root_ / "attachments"), 0700u);
    EXPECT_EQ(modeOf(root_ / "state"), 0700u);

    const std::string id = store_.deliverToInbox("Subject: a\r\n\r\nb\r\n");
    EXPECT_EQ(modeOf(root_ / "inbox" / "new" / id), 0600u);
    EXPECT_EQ(readFile((root_ / "inbox" / "new" / id).string()), "Subject: a\r\n\r\nb\r\n");
    EXPECT_TRUE(filesUnder(root_ / "inbox" / "tmp").empty());  // nothing left half-written
    const std::string out = store_.addToOutbox("Subject: c\r\n\r\nd\r\n");
    EXPECT_EQ(modeOf(root_ / "outbox" / "new" / out), 0600u);
    EXPECT_TRUE(filesUnder(root_ / "outbox" / "tmp").empty());

    // A folder a careless tool opened to everyone is closed again.
    ::chmod((root_ / "inbox").c_str(), 0755);
    MaildirStore again(root_);
    EXPECT_EQ(modeOf(root_ / "inbox"), 0700u);
}

TEST_F(Store, IdsAreSafeAndSortInDeliveryOrder) {
    std::vector<std::string> ids;
    for (int i = 0; i < 50; ++i)
        ids.push_back(store_.deliverToInbox("Subject: " + std::to_string(i) + "\r\n\r\n"));
    for (const std::string& id : ids) {
        EXPECT_TRUE(isValidMessageId(id)) << id;
        EXPECT_LE(id.size(), 64u);
    }
    EXPECT_TRUE(std::is_sorted(ids.begin(), ids.end()));
    EXPECT_EQ(std::set<std::string>(ids.begin(), ids.end()).size(), ids.size());
    const auto inbox = store_.inbox();
    ASSERT_EQ(inbox.size(), ids.size());
    for (size_t i = 0; i < ids.size(); ++i) {
        EXPECT_EQ(inbox[i].id, ids[i]);
        EXPECT_FALSE(inbox[i].read);
    }
}

TEST_F(Store, WalksTheInboxInOrderSkippingReadOnesWhenAsked) {
    const std::string a = store_.deliverToInbox("Subject: a\r\n\r\n");
    const std::string b = store_.deliverToInbox("Subject: b\r\n\r\n");
    const std::string c = store_.deliverToInbox("Subject: c\r\n\r\n");
    store_.markRead(b);
    EXPECT_TRUE(store_.isRead(b));
    EXPECT_FALSE(store_.isRead(a));
    EXPECT_TRUE(fs::exists(root_ / "inbox" / "cur" / (b + ":2,S")));
    EXPECT_EQ(readFile(store_.inboxFile(b).string()), "Subject: b\r\n\r\n");

    EXPECT_EQ(store_.nextInInbox("", false), a);
    EXPECT_EQ(store_.nextInInbox(a, false), b);
    EXPECT_EQ(store_.nextInInbox(a, true), c);
    EXPECT_EQ(store_.nextInInbox(c, false), std::nullopt);
    store_.markRead(a);
    store_.markRead(c);
    EXPECT_EQ(store_.nextInInbox("", true), std::nullopt);
    store_.markRead(c);  // twice: nothing changes
    EXPECT_TRUE(store_.isRead(c));

    for (const char* seed : {"../../etc/passwd", "a/b", "..", "x:2,S"}) {
        EXPECT_THROW(store_.nextInInbox(seed, false), MapiError) << seed;
        EXPECT_THROW(store_.inboxFile(seed), MapiError) << seed;
    }
    try {
        store_.inboxFile("0000000001.000000P1Q1");
        ADD_FAILURE();
    } catch (const MapiError& error) {
        EXPECT_EQ(error.code, static_cast<ULONG>(MAPI_E_INVALID_MESSAGE));
    }
}

TEST_F(Store, SeesMessagesAnotherProcessDeliveredOrRead) {
    const std::string a = store_.deliverToInbox("Subject: a\r\n\r\n");
    ASSERT_EQ(store_.inbox().size(), 1u);
    // Another tool (another store object: another index) delivers and flags.
    MaildirStore other(root_);
    const std::string b = other.deliverToInbox("Subject: b\r\n\r\n");
    other.markRead(a);
    // A file dropped in by hand with a name of the Maildir convention, and one whose name is no id.
    writeFile((root_ / "inbox" / "cur" / "0000000005.M1P2.hote:2,").string(), "Subject: old\r\n\r\n");
    writeFile((root_ / "inbox" / "new" / "bad,name=1").string(), "Subject: x\r\n\r\n");
    const auto inbox = store_.inbox();
    ASSERT_EQ(inbox.size(), 3u);
    EXPECT_EQ(inbox[0].id, "0000000005.M1P2.hote");
    EXPECT_EQ(inbox[1].id, a);
    EXPECT_TRUE(inbox[1].read);
    EXPECT_EQ(inbox[2].id, b);
    EXPECT_EQ(store_.nextInInbox("", true), "0000000005.M1P2.hote");
}

TEST_F(Store, OutboxOldestFirstThenSent) {
    const std::string first = store_.addToOutbox("Subject: 1\r\n\r\n");
    const std::string second = store_.addToOutbox("Subject: 2\r\n\r\n");
    auto waiting = store_.outbox();
    ASSERT_EQ(waiting.size(), 2u);
    EXPECT_EQ(waiting[0].filename(), first);
    EXPECT_EQ(waiting[1].filename(), second);
    store_.markSent(waiting[0]);
    waiting = store_.outbox();
    ASSERT_EQ(waiting.size(), 1u);
    EXPECT_EQ(waiting[0].filename(), second);
    EXPECT_EQ(readFile((root_ / "sent" / "cur" / (first + ":2,S")).string()), "Subject: 1\r\n\r\n");
    // Only outbox messages can be marked sent.
    EXPECT_THROW(store_.markSent(root_ / "inbox" / "new" / "x"), MapiError);
    EXPECT_THROW(store_.markSent("/etc/passwd"), MapiError);
}

TEST(AttachmentName, KeepsOnlyASafeLastComponent) {
    const struct {
        const char* given;
        const char* expected;
    } cases[] = {{"facture.pdf", "facture.pdf"},
                 {"../../etc/passwd", "passwd"},
                 {"C:\\Documents\\lettre.doc", "lettre.doc"},
                 {"..", "piece-jointe"},
                 {"", "piece-jointe"},
                 {"/", "piece-jointe"},
                 {".bashrc", "bashrc"},
                 {"rapport\n\r\t.txt", "rapport.txt"},
                 {"été 2024.odt", "été 2024.odt"},
                 {"  . .cache ", "cache"}};
    for (const auto& c : cases) EXPECT_EQ(safeAttachmentName(c.given), c.expected) << c.given;
    const std::string longName = std::string(300, 'a') + ".pdf";
    EXPECT_LE(safeAttachmentName(longName).size(), 240u);
}

TEST_F(Store, SavesAttachmentsWithoutClobberingAndReusesTheSameBytes) {
    const std::string id = store_.deliverToInbox("Subject: a\r\n\r\n");
    const fs::path first = store_.saveAttachment(id, "../../etc/passwd", "un");
    const fs::path second = store_.saveAttachment(id, "passwd", "deux");
    const fs::path third = store_.saveAttachment(id, "lettre.pdf", "trois");
    const fs::path fourth = store_.saveAttachment(id, "lettre.pdf", "quatre");
    const fs::path fifth = store_.saveAttachment(id, "lettre.pdf", "cinq");
    const fs::path dir = root_ / "attachments" / id;
    EXPECT_EQ(first, dir / "passwd");
    EXPECT_EQ(second, dir / "passwd (2)");
    EXPECT_EQ(third, dir / "lettre.pdf");
    EXPECT_EQ(fourth, dir / "lettre (2).pdf");
    EXPECT_EQ(fifth, dir / "lettre (3).pdf");
    EXPECT_EQ(readFile(first.string()), "un");
    EXPECT_EQ(readFile(fourth.string()), "quatre");
    EXPECT_EQ(modeOf(fourth), 0600u);
    // Reading the message again gives the same files, not copies.
    EXPECT_EQ(store_.saveAttachment(id, "lettre.pdf", "quatre"), fourth);
    EXPECT_EQ(filesUnder(dir).size(), 5u);
    EXPECT_TRUE(filesUnder(root_ / "inbox" / "tmp").empty());
    EXPECT_THROW(store_.saveAttachment("../x", "a", "b"), MapiError);
}

TEST_F(Store, SyncStatesArePerKeyAndSurviveReopening) {
    MaildirStore::SyncState imap{"1700000000", {"1", "2", "17"}};
    store_.saveSyncState("imaps://imap.durand.fr cabinet", imap);
    store_.saveSyncState("pop3://pop.durand.fr jeanne", {"", {"UIDL-a"}});
    MaildirStore reopened(root_);
    const auto loaded = reopened.loadSyncState("imaps://imap.durand.fr cabinet");
    EXPECT_EQ(loaded.uidValidity, "1700000000");
    EXPECT_EQ(loaded.seen, imap.seen);
    EXPECT_EQ(reopened.loadSyncState("pop3://pop.durand.fr jeanne").seen, std::set<std::string>{"UIDL-a"});
    EXPECT_TRUE(reopened.loadSyncState("imap://autre").seen.empty());
    EXPECT_THROW(store_.saveSyncState("k", {"", {"a\nseen b"}}), MapiError);
    for (const auto& name : filesUnder(root_ / "state")) EXPECT_EQ(modeOf(root_ / "state" / name), 0600u);
}

}  // namespace
}  // namespace missiva::mapi
