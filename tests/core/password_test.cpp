// Tests of the start-up password's stored form: digests made and verified, clear values of older files
// accepted until the next save, and the file never holding the password itself.
#include "password.h"

#include <gtest/gtest.h>

#include "config.h"
#include "test_support.h"

namespace missiva {
namespace {

using dbase::test::readFile;
using dbase::test::ScratchDir;
using dbase::test::writeFile;

TEST(Password, DigestIsSaltedAndVerified) {
    std::string digest = hashPassword("Sésame 42");
    EXPECT_TRUE(digest.starts_with("$argon2id$")) << digest;
    EXPECT_TRUE(isPasswordDigest(digest));
    EXPECT_EQ(digest.find("Sésame"), std::string::npos);
    EXPECT_NE(hashPassword("Sésame 42"), digest) << "each digest has its own salt";

    struct Case {
        const char* entry;
        bool matches;
    };
    for (const Case& c : {Case{"Sésame 42", true}, Case{"sésame 42", false}, Case{"SÉSAME 42", false},
                          Case{"Sésame 4", false}, Case{"Sésame 42 ", false}, Case{"", false}}) {
        EXPECT_EQ(passwordMatches(digest, c.entry), c.matches) << "\"" << c.entry << "\"";
    }
    EXPECT_EQ(passwordStorageForm(digest), digest) << "a digest is stored as it is";
}

TEST(Password, EmptyPasswordIsTheEmptyValue) {
    EXPECT_EQ(hashPassword(""), "");
    EXPECT_EQ(passwordStorageForm(""), "");
    EXPECT_TRUE(passwordMatches("", ""));
    EXPECT_FALSE(passwordMatches("", "x"));
}

TEST(Password, ClearValueOfAnOlderFileIsComparedExactly) {
    EXPECT_FALSE(isPasswordDigest("Secret"));
    EXPECT_FALSE(isPasswordDigest("$argon2i$v=19$m=4096,t=3,p=1$abc$def"));
    struct Case {
        const char* entry;
        bool matches;
    };
    for (const Case& c : {Case{"Secret", true}, Case{"secret", false}, Case{"SECRET", false},
                          Case{"Secre", false}, Case{"Secret!", false}, Case{"", false}}) {
        EXPECT_EQ(passwordMatches("Secret", c.entry), c.matches) << "\"" << c.entry << "\"";
    }
    std::string stored = passwordStorageForm("Secret");
    EXPECT_TRUE(isPasswordDigest(stored));
    EXPECT_TRUE(passwordMatches(stored, "Secret"));
    EXPECT_FALSE(passwordMatches(stored, "secret"));
}

TEST(Password, DamagedDigestMatchesNothing) {
    std::string digest = hashPassword("abc");
    EXPECT_FALSE(passwordMatches(digest.substr(0, digest.size() / 2), "abc"));
    EXPECT_FALSE(passwordMatches("$argon2id$", "abc"));
    EXPECT_FALSE(passwordMatches("$argon2id$", ""));
}

// Answers nothing: the files of these tests are of this version.
struct NoUpgrade : UpgradeHooks {
    bool runUpgrade() override { return true; }
    bool askContinueAfterFailedUpgrade() override { return true; }
};

TEST(PasswordInConfig, SaveStoresTheDigestAndReplacesAClearValue) {
    ScratchDir dir;
    Config config(dir.path() / "missiva.ini");
    NoUpgrade hooks;
    Settings settings;

    writeFile(config.path().string(), "[Proprietaire]\r\nVersion=1.7 Home\r\npswd=Ancien\r\n");
    load_config(config, settings, dir.path(), hooks);
    EXPECT_TRUE(passwordMatches(settings.pswd, "Ancien")) << "a clear value of an older file is accepted";
    EXPECT_FALSE(passwordMatches(settings.pswd, "ancien"));

    save_config(config, settings);
    std::string stored = config.readString("Proprietaire", "pswd", "");
    EXPECT_TRUE(isPasswordDigest(stored)) << stored;
    EXPECT_EQ(readFile(config.path().string()).find("Ancien"), std::string::npos);
    load_config(config, settings, dir.path(), hooks);
    EXPECT_TRUE(passwordMatches(settings.pswd, "Ancien"));

    // A save without a change keeps the same digest; a new password in clear is stored as its digest.
    save_config(config, settings);
    EXPECT_EQ(config.readString("Proprietaire", "pswd", ""), stored);
    settings.pswd = "Nouveau";
    save_config(config, settings);
    EXPECT_EQ(readFile(config.path().string()).find("Nouveau"), std::string::npos);
    load_config(config, settings, dir.path(), hooks);
    EXPECT_TRUE(passwordMatches(settings.pswd, "Nouveau"));
    EXPECT_FALSE(passwordMatches(settings.pswd, "Ancien"));

    settings.pswd = "";
    save_config(config, settings);
    EXPECT_NE(readFile(config.path().string()).find("pswd=\r\n"), std::string::npos);
}

}  // namespace
}  // namespace missiva
