// The password dialog: its window, its masked edit, and the stored forms it accepts.
#include "password_dialog.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>

#include "fake_ui_services.h"
#include "password.h"

namespace missiva {
namespace {

TEST(PasswordDialog, IsASmallFixedWindowWithAMaskedEditOfTwelveCharacters) {
    test::application();
    TForm_pswd dialog(hashPassword("abc"));
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Mot de passe"));
    EXPECT_EQ(dialog.size(), QSize(240, 100));
    EXPECT_FALSE(dialog.windowFlags().testFlag(Qt::WindowCloseButtonHint));
    EXPECT_FALSE(dialog.windowFlags().testFlag(Qt::WindowSystemMenuHint));
    QLabel* label = test::findNamed<QLabel>(dialog, QStringLiteral("Label1"));
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->text(), QStringLiteral("Entrez votre mot de passe"));
    EXPECT_EQ(dialog.edit()->echoMode(), QLineEdit::Password);
    EXPECT_EQ(dialog.edit()->maxLength(), 12);
    dialog.edit()->setText(QStringLiteral("0123456789abcdef"));
    EXPECT_EQ(dialog.edit()->text(), QStringLiteral("0123456789ab"));
}

struct StoredCase {
    const char* name;
    std::string stored;
    QString entry;
    bool accepted;
};

class PasswordDialogEntry : public ::testing::TestWithParam<StoredCase> {};

TEST_P(PasswordDialogEntry, AcceptsTheConfiguredPasswordExactly) {
    test::application();
    test::FakeUiServices ui;
    const StoredCase& c = GetParam();
    ui.modalRunner.expect([&](QWidget& w) {
        auto& dialog = static_cast<TForm_pswd&>(w);
        dialog.edit()->setText(c.entry);
        dialog.BitBtn1Click();
        EXPECT_EQ(dialog.tries(), 1);
        EXPECT_EQ(dialog.isVisible(), !c.accepted);
        if (!c.accepted) {
            // Closed any other way: still refused.
            dialog.reject();
        }
    });
    if (!c.accepted) ui.messageBoxes.reply(MessageButton::Ok);
    EXPECT_EQ(askStartupPassword(c.stored), c.accepted);
}

INSTANTIATE_TEST_SUITE_P(
    Forms, PasswordDialogEntry,
    ::testing::Values(StoredCase{"Digest", hashPassword("Été 2024"), QStringLiteral("Été 2024"), true},
                      StoredCase{"DigestOtherCase", hashPassword("Été 2024"), QStringLiteral("été 2024"),
                                 false},
                      StoredCase{"Clear", "motdepasse", QStringLiteral("motdepasse"), true},
                      StoredCase{"ClearPrefix", "motdepasse", QStringLiteral("motdepass"), false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(PasswordDialog, TriesCountAgainFromEachShowing) {
    test::application();
    test::FakeUiServices ui;
    TForm_pswd dialog(hashPassword("abc"));
    dialog.show();
    ui.messageBoxes.reply(MessageButton::Ok);
    dialog.BitBtn1Click();
    EXPECT_EQ(dialog.tries(), 1);
    dialog.hide();
    dialog.show();
    EXPECT_EQ(dialog.tries(), 0);
}

}  // namespace
}  // namespace missiva
