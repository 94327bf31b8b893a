// Tests of the Simple MAPI component's inbox side: the identifier walk, reading a message into the
// properties (reception date, sender, body lines, attachments, recipients) and giving its buffer back.
#include <gtest/gtest.h>

#include "mapi_test_support.h"

namespace missiva::test {
namespace {

class MapiReadTest : public MapiTest {
protected:
    void SetUp() override {
        MapiTest::SetUp();
        fake.inbox = {"id-1", "id-2"};
        fake_mapi::Message& m = fake.toRead;
        m.subject = "Réponse à votre devis";
        m.noteText = "Bonjour,\r\n\r\nMerci.\nCordialement\r\n";
        m.dateReceived = "1999/03/07 14:05";
        m.flags = MAPI_UNREAD | MAPI_SENT;
        m.originator = fake_mapi::Recipient{0, MAPI_ORIG, "Marie Martin", "SMTP:marie@exemple.fr"};
        m.recipients = {{0, MAPI_TO, "Moi", "SMTP:moi@exemple.fr"},
                        {0, MAPI_CC, std::nullopt, "SMTP:copie@exemple.fr"},
                        {0, MAPI_BCC, "Cachée", std::nullopt},
                        {0, MAPI_ORIG, "Jamais", "SMTP:jamais@exemple.fr"},
                        {0, 9, "Inconnue", "SMTP:x@exemple.fr"}};
        m.files = {{0, 0, ULONG(-1), "/tmp/missiva/devis.pdf", "devis.pdf"},
                   {0, 0, 3, std::nullopt, "note.txt"}};
    }
    std::unique_ptr<TISGMapi> readFirst() {
        auto mapi = loggedOn();
        mapi->setOptions({mfUnreadOnly});
        EXPECT_TRUE(mapi->FindNext());
        mapi->ReadMail();
        EXPECT_EQ(mapi->ResultCode(), 0);
        return mapi;
    }
};

TEST_F(MapiReadTest, FindNextWalksTheInboxAndStopsAtItsEnd) {
    auto mapi = loggedOn();
    mapi->setMessageType("IPM.Note");
    EXPECT_TRUE(mapi->FindNext());
    EXPECT_EQ(mapi->MessageID(), "id-1");
    EXPECT_EQ(fake.last().seed, "");
    EXPECT_EQ(fake.last().messageType, "IPM.Note");
    EXPECT_EQ(fake.last().session, 0x5E5510u);
    EXPECT_TRUE(mapi->FindNext());
    EXPECT_EQ(mapi->MessageID(), "id-2");
    EXPECT_EQ(fake.last().seed, "id-1");

    EXPECT_FALSE(mapi->FindNext());
    EXPECT_EQ(mapi->ResultCode(), MAPI_E_NO_MESSAGES);
    EXPECT_EQ(TISGMapi::ErrorText(mapi->ResultCode()), "No Message");
    EXPECT_EQ(mapi->MessageID(), "id-2");  // kept
}

TEST_F(MapiReadTest, FindNextTakesTheLongestStandardIdentifierAndCutsTheSeed) {
    const std::string longest(64, 'z');
    fake.inbox = {"first", longest};
    auto mapi = loggedOn();
    mapi->setMessageID(QString(300, QChar('s')));
    mapi->setMessageType(QString(300, QChar('t')));
    EXPECT_FALSE(mapi->FindNext());
    EXPECT_EQ(fake.last().seed, std::string(255, 's'));
    EXPECT_EQ(fake.last().messageType, std::string(255, 't'));
    mapi->setMessageType("");
    mapi->setMessageID("first");
    EXPECT_TRUE(mapi->FindNext());
    EXPECT_EQ(mapi->MessageID().toStdString(), longest);
}

TEST_F(MapiReadTest, ReadMailFillsThePropertiesFromTheMessage) {
    auto mapi = readFirst();
    EXPECT_EQ(fake.last().function, "MAPIReadMail");
    EXPECT_EQ(fake.last().messageId, "id-1");
    EXPECT_EQ(mapi->Subject(), "Réponse à votre devis");
    EXPECT_EQ(mapi->NoteText(), (QStringList{"Bonjour,", "", "Merci.", "Cordialement"}));
    EXPECT_EQ(mapi->DateReceived(), QDateTime(QDate(1999, 3, 7), QTime(14, 5, 0, 0)));
    EXPECT_EQ(mapi->MessageFlags(), (TMessageFlagList{mmfUnread, mmfSent}));
    EXPECT_EQ(mapi->Originator(), "Marie Martin|SMTP:marie@exemple.fr");
    EXPECT_EQ(PairHead(mapi->Originator()), "Marie Martin");
    EXPECT_EQ(PairTail(mapi->Originator()), "SMTP:marie@exemple.fr");
    EXPECT_EQ(mapi->Attachments(), (QStringList{"/tmp/missiva/devis.pdf|devis.pdf", "|note.txt"}));
    EXPECT_EQ(mapi->RecipientsTo(), QStringList{"Moi|SMTP:moi@exemple.fr"});
    EXPECT_EQ(mapi->RecipientsCC(), QStringList{"|SMTP:copie@exemple.fr"});
    EXPECT_EQ(mapi->RecipientsBCC(), QStringList{"Cachée|"});  // other classes are dropped
    EXPECT_NE(mapi->MessageBuffer(), nullptr);
    EXPECT_EQ(fake.outstanding.count(mapi->MessageBuffer()), 1u);
    mapi->FreeMessage();
}

TEST_F(MapiReadTest, ReadMailReplacesWhatAnEarlierReadOrTheCallerLeft) {
    auto mapi = loggedOn();
    mapi->setRecipientsTo({"ancien|a"});
    mapi->setAttachments({"ancien"});
    mapi->setAttachmentPosition(0, 4);
    mapi->setNoteText({"ancien"});
    mapi->setMessageFlags({mmfReceiptRequested});
    fake.toRead = fake_mapi::Message{};  // nothing but what the structure must hold
    fake.toRead.flags = MAPI_RECEIPT_REQUESTED;
    mapi->setMessageID("id-1");
    mapi->ReadMail();
    ASSERT_EQ(mapi->ResultCode(), 0);
    EXPECT_EQ(mapi->Subject(), "");
    EXPECT_TRUE(mapi->NoteText().isEmpty());
    EXPECT_TRUE(mapi->Attachments().isEmpty());
    EXPECT_FALSE(mapi->attachmentPosition(0).has_value());
    EXPECT_TRUE(mapi->RecipientsTo().isEmpty() && mapi->RecipientsCC().isEmpty());
    EXPECT_EQ(mapi->Originator(), "|");  // no sender at all
    EXPECT_EQ(mapi->MessageFlags(), TMessageFlagList{mmfReceiptRequested});
    mapi->FreeMessage();
}

TEST_F(MapiReadTest, OriginatorWithAPartMissing) {
    const std::tuple<fake_mapi::Text, fake_mapi::Text, const char*> cases[] = {
        {std::nullopt, "SMTP:a@exemple.fr", "|SMTP:a@exemple.fr"},
        {"Anne", std::nullopt, "Anne|"},
        {std::nullopt, std::nullopt, "|"},
    };
    auto mapi = loggedOn();
    mapi->setMessageID("id-1");
    for (const auto& [name, address, line] : cases) {
        fake.toRead.originator = fake_mapi::Recipient{0, MAPI_ORIG, name, address};
        mapi->ReadMail();
        EXPECT_EQ(mapi->Originator(), line);
    }
    mapi->FreeMessage();
}

TEST_F(MapiReadTest, MissingOrGarbledReceptionDateGivesTheCurrentMoment) {
    const QDateTime now(QDate(2024, 5, 2), QTime(9, 41, 17));
    services.fixedClock.set(now);
    const std::pair<fake_mapi::Text, QDateTime> cases[] = {
        {"2001/12/31 23:59", QDateTime(QDate(2001, 12, 31), QTime(23, 59))},
        {"2000-02-29T08:07", QDateTime(QDate(2000, 2, 29), QTime(8, 7))},  // separators are not read
        {"1999/03/07 14:05:33", QDateTime(QDate(1999, 3, 7), QTime(14, 5))},
        {std::nullopt, now},
        {"", now},
        {"1999/03/07", now},
        {"1999/03/07 14:5", now},
        {"19x9/03/07 14:05", now},
        {"1999/13/07 14:05", now},
        {"1999/02/30 14:05", now},
        {"1999/03/07 24:00", now},
        {"1999/03/07 14:60", now},
        {"0000/03/07 14:05", now},
        {"1999/+3/07 14:05", now},
    };
    auto mapi = loggedOn();
    mapi->setMessageID("id-1");
    for (const auto& [text, moment] : cases) {
        SCOPED_TRACE(text.value_or("(none)"));
        fake.toRead.dateReceived = text;
        mapi->ReadMail();
        ASSERT_EQ(mapi->ResultCode(), 0);
        EXPECT_EQ(mapi->DateReceived(), moment);
    }
    mapi->FreeMessage();
}

TEST_F(MapiReadTest, SuppressAttachLeavesTheAttachmentsEmpty) {
    auto mapi = loggedOn();
    mapi->setOptions({mfSuppressAttach});
    mapi->setMessageID("id-1");
    mapi->ReadMail();
    EXPECT_EQ(fake.last().flags, MAPI_SUPPRESS_ATTACH);
    EXPECT_TRUE(mapi->Attachments().isEmpty());
    EXPECT_EQ(mapi->RecipientsTo().size(), 1);
    mapi->FreeMessage();
}

TEST_F(MapiReadTest, ReadMailWithoutMessageIdChangesNothingButResultCode) {
    auto mapi = loggedOn();
    mapi->setSubject("sujet");
    mapi->setNoteText({"texte"});
    mapi->setRecipientsTo({"a|b"});
    const size_t calls = fake.calls.size();
    mapi->ReadMail();
    EXPECT_EQ(mapi->ResultCode(), -1);
    EXPECT_EQ(fake.calls.size(), calls);
    EXPECT_EQ(mapi->Subject(), "sujet");
    EXPECT_EQ(mapi->NoteText(), QStringList{"texte"});
    EXPECT_EQ(mapi->RecipientsTo(), QStringList{"a|b"});
    EXPECT_EQ(mapi->Originator(), "");
    EXPECT_EQ(mapi->MessageBuffer(), nullptr);
}

TEST_F(MapiReadTest, FailedReadChangesNothingAndKeepsTheHeldMessage) {
    auto mapi = readFirst();
    lpMapiMessage held = mapi->MessageBuffer();
    fake.readResult = MAPI_E_INVALID_MESSAGE;
    mapi->ReadMail();
    EXPECT_EQ(mapi->ResultCode(), MAPI_E_INVALID_MESSAGE);
    EXPECT_EQ(mapi->MessageBuffer(), held);  // not the rubbish the provider wrote
    EXPECT_EQ(mapi->Subject(), "Réponse à votre devis");
    mapi->FreeMessage();
    EXPECT_EQ(fake.last().buffer, held);
    EXPECT_TRUE(fake.outstanding.empty());
}

TEST_F(MapiReadTest, SuccessWithoutAMessageIsAFailure) {
    auto mapi = loggedOn();
    fake.readReturnsNull = true;
    mapi->setMessageID("id-1");
    mapi->setSubject("sujet");
    mapi->ReadMail();
    EXPECT_EQ(mapi->ResultCode(), MAPI_E_FAILURE);
    EXPECT_EQ(mapi->Subject(), "sujet");
    EXPECT_EQ(mapi->MessageBuffer(), nullptr);
}

TEST_F(MapiReadTest, EveryMessageReadIsGivenBackExactlyOnce) {
    auto mapi = readFirst();
    lpMapiMessage first = mapi->MessageBuffer();
    mapi->FreeMessage();
    EXPECT_EQ(fake.last().function, "MAPIFreeBuffer");
    EXPECT_EQ(fake.last().buffer, first);
    EXPECT_EQ(mapi->MessageBuffer(), nullptr);
    mapi->FreeMessage();  // nothing held: nothing given back twice
    EXPECT_EQ(fake.count("MAPIFreeBuffer"), 1u);

    // A read while a message is still held gives the older one back.
    mapi->ReadMail();
    lpMapiMessage second = mapi->MessageBuffer();
    mapi->ReadMail();
    EXPECT_EQ(fake.count("MAPIFreeBuffer"), 2u);
    EXPECT_EQ(fake.outstanding.count(second), 0u);
    EXPECT_EQ(fake.outstanding.size(), 1u);

    mapi.reset();  // and destruction gives back the last one
    EXPECT_TRUE(fake.outstanding.empty());
}

}  // namespace
}  // namespace missiva::test
