// Tests of the settings file reader and writer: Windows private-profile matching, in-place writes that
// keep the rest of the file, Windows-1252 on disk, and damaged or foreign files.
#include "ini_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <random>

#include "test_support.h"

namespace missiva {
namespace {

using dbase::test::readFile;
using dbase::test::ScratchDir;
using dbase::test::writeFile;

class IniFileTest : public ::testing::Test {
  protected:
    ScratchDir dir;
    std::string path = dir.file("missiva.ini");
    IniFile ini{path};

    std::string contents() const { return readFile(path); }
};

TEST_F(IniFileTest, MissingFileGivesEveryDefaultAndReadsCreateNothing) {
    EXPECT_EQ(ini.readString("Proprietaire", "nom", "Votre Nom"), "Votre Nom");
    EXPECT_EQ(ini.readInteger("Imprimantes", "Lettres", -1), -1);
    EXPECT_TRUE(ini.readBool("Divers", "Auto_Code_postal", true));
    EXPECT_FALSE(ini.hasKey("Proprietaire", "nom"));
    EXPECT_FALSE(std::filesystem::exists(path));
}

TEST_F(IniFileTest, FirstWriteCreatesFileAndFolderWithCrLfLines) {
    IniFile nested(dir.file("a/b/missiva.ini"));
    nested.writeString("Proprietaire", "Version", "1.7 Home");
    EXPECT_EQ(readFile(dir.file("a/b/missiva.ini")), "[Proprietaire]\r\nVersion=1.7 Home\r\n");
    nested.writeInteger("Imprimantes", "Lettres", -1);
    EXPECT_EQ(readFile(dir.file("a/b/missiva.ini")),
              "[Proprietaire]\r\nVersion=1.7 Home\r\n\r\n[Imprimantes]\r\nLettres=-1\r\n");
    // No temporary file is left beside it.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path() / "a/b"),
                            std::filesystem::directory_iterator()),
              1);
}

TEST_F(IniFileTest, NamesMatchWithoutRegardToCaseAndBlanksAreTrimmed) {
    writeFile(path,
              "[PROPRIETAIRE]\r\nNOM=Dupr\xE9\r\n"
              "  Ville  =  Paris  \r\nPays=\r\n"
              "[ Divers ]\r\nformat_date=jjmmaaaa\r\n[\xC9T\xC9]\r\nCL\xC9=x\r\n");
    EXPECT_EQ(ini.readString("proprietaire", "nom", "?"), "Dupré");
    EXPECT_EQ(ini.readString("Proprietaire", "ville", "?"), "Paris");
    EXPECT_EQ(ini.readString("Proprietaire", "Pays", "Votre Pays"), "") << "an empty value is a value";
    EXPECT_EQ(ini.readString("divers", "FORMAT_DATE", "?"), "jjmmaaaa");
    EXPECT_EQ(ini.readString("Divers", "format_date", "?"), "jjmmaaaa");
    EXPECT_EQ(ini.readString("été", "CLÉ", "?"), "x") << "accented letters fold too";
}

TEST_F(IniFileTest, ValuesAreTakenAsWritten) {
    writeFile(path, "[S]\nquoted=\"a b\"\nequals=a=b=c\ntab=\tx y\t\n");
    EXPECT_EQ(ini.readString("S", "quoted", ""), "\"a b\"");
    EXPECT_EQ(ini.readString("S", "equals", ""), "a=b=c");
    EXPECT_EQ(ini.readString("S", "tab", ""), "x y");
}

TEST_F(IniFileTest, FirstOfTwoKeysAndFirstOfTwoSectionsWin) {
    writeFile(path, "[S]\r\nk=first\r\nK=second\r\n[T]\r\n[s]\r\nk=third\r\nonly=later\r\n");
    EXPECT_EQ(ini.readString("S", "k", ""), "first");
    EXPECT_EQ(ini.readString("S", "only", "none"), "none");
    ini.writeString("S", "K", "new");
    EXPECT_EQ(contents(), "[S]\r\nk=new\r\nK=second\r\n[T]\r\n[s]\r\nk=third\r\nonly=later\r\n");
}

TEST_F(IniFileTest, WriteReplacesInPlaceKeepingTheRestOfTheFile) {
    writeFile(path,
              "; written by hand\r\n[Divers]\r\n; the prefix\r\nprefixe_telephone=0\r\nformat_date=jjmmaa\r\n"
              "\r\n[Selection]\r\ngroupe_1=Clients\r\n");
    ini.writeString("divers", "PREFIXE_telephone", "9");
    EXPECT_EQ(contents(),
              "; written by hand\r\n[Divers]\r\n; the prefix\r\nprefixe_telephone=9\r\nformat_date=jjmmaa\r\n"
              "\r\n[Selection]\r\ngroupe_1=Clients\r\n");
}

TEST_F(IniFileTest, NewKeyEndsItsSectionAndNewSectionEndsTheFile) {
    writeFile(path, "[A]\r\nx=1\r\n; end of A\r\n\r\n[B]\r\ny=2\r\n");
    ini.writeString("a", "z", "3");
    ini.writeString("C", "w", "4");
    ini.writeString("B", "v", "5");
    EXPECT_EQ(contents(), "[A]\r\nx=1\r\n; end of A\r\nz=3\r\n\r\n[B]\r\ny=2\r\nv=5\r\n\r\n[C]\r\nw=4\r\n");
}

TEST_F(IniFileTest, LfFileIsReadAndRewrittenWithCrLf) {
    writeFile(path, "[A]\nx=1\n[B]\ny=2");
    EXPECT_EQ(ini.readString("B", "y", ""), "2");
    ini.writeString("A", "x", "9");
    EXPECT_EQ(contents(), "[A]\r\nx=9\r\n[B]\r\ny=2\r\n");
}

TEST_F(IniFileTest, Windows1252OnDiskUtf8InTheInterface) {
    ini.writeString("Proprietaire", "Societe", "Cœur & Frères €");
    EXPECT_EQ(contents(),
              "[Proprietaire]\r\nSociete=C\x9C"
              "ur & Fr\xE8res \x80\r\n");
    EXPECT_EQ(ini.readString("Proprietaire", "Societe", ""), "Cœur & Frères €");
    writeFile(path, "[Donn\xE9\x65s]\r\nChamp_1=Donn\xE9\x65s Libre  1\r\n");
    EXPECT_EQ(ini.readString("Données", "Champ_1", ""), "Données Libre  1");
}

TEST_F(IniFileTest, CharacterOutsideWindows1252IsRefusedWithNothingWritten) {
    writeFile(path, "[Proprietaire]\r\nnom=Dupont\r\n");
    try {
        ini.writeString("Proprietaire", "nom", "Dupont 😀");
        FAIL() << "the emoji was accepted";
    } catch (const IniError& error) {
        std::string message = error.what();
        EXPECT_NE(message.find("Proprietaire/nom"), std::string::npos) << message;
        EXPECT_NE(message.find("😀"), std::string::npos) << message;
        EXPECT_NE(message.find("Windows-1252"), std::string::npos) << message;
    }
    // In a batch, one refused value stops the whole batch.
    std::vector<IniEntry> batch = {{"Proprietaire", "nom", "Martin"}, {"Proprietaire", "Ville", "Łódź"}};
    EXPECT_THROW(ini.write(batch), IniError);
    EXPECT_THROW(ini.writeString("Proprietaire", "nom", "\xC3"), IniError) << "invalid UTF-8";
    EXPECT_EQ(contents(), "[Proprietaire]\r\nnom=Dupont\r\n");
}

TEST_F(IniFileTest, WritesThatWouldChangeTheFileStructureAreRefused) {
    writeFile(path, "[S]\r\nk=v\r\n");
    struct Case {
        const char* section;
        const char* key;
        const char* value;
    };
    for (const Case& c : {Case{"S", "k", "two\r\nlines"}, Case{"S", "k", "x\n[Other]"}, Case{"S", "a=b", "v"},
                          Case{"S", "", "v"}, Case{"S", "[T]", "v"}, Case{"S", ";k", "v"}, Case{"", "k", "v"},
                          Case{"S]x", "k", "v"}, Case{"S\n", "k", "v"}}) {
        EXPECT_THROW(ini.writeString(c.section, c.key, c.value), IniError) << c.section << "/" << c.key;
    }
    EXPECT_EQ(contents(), "[S]\r\nk=v\r\n");
}

TEST_F(IniFileTest, IntegerAndBooleanReads) {
    struct Case {
        const char* text;
        int integer;   // with default 7
        bool boolean;  // with default true
    };
    const Case cases[] = {
        {"12", 12, true},   {"-5", -5, true},   {"0", 0, false},
        {" 42 ", 42, true}, {"12abc", 7, true}, {"abc", 7, true},
        {"", 7, true},      {"+5", 7, true},    {"99999999999", 7, true},
        {"0x10", 7, true},  {"1.5", 7, true},   {"-", 7, true},
        {"-0", 0, false},   {"2", 2, true},     {"-2147483648", -2147483647 - 1, true},
    };
    for (const Case& c : cases) {
        writeFile(path, std::string("[S]\r\nk=") + c.text + "\r\n");
        EXPECT_EQ(ini.readInteger("S", "k", 7), c.integer) << "\"" << c.text << "\"";
        EXPECT_EQ(ini.readBool("S", "k", true), c.boolean) << "\"" << c.text << "\"";
    }
    writeFile(path, "[S]\r\nk=abc\r\n");
    EXPECT_FALSE(ini.readBool("S", "k", false));

    ini.writeBool("S", "on", true);
    ini.writeBool("S", "off", false);
    ini.writeInteger("S", "n", -123);
    EXPECT_EQ(contents(), "[S]\r\nk=abc\r\non=1\r\noff=0\r\nn=-123\r\n");
    EXPECT_TRUE(ini.readBool("S", "on", false));
    EXPECT_FALSE(ini.readBool("S", "off", true));
    EXPECT_EQ(ini.readInteger("S", "n", 0), -123);
}

TEST_F(IniFileTest, GarbledLinesAreIgnoredOnReadingAndKeptOnWriting) {
    const std::string original =
        "orphan=before any section\r\n[S]\r\nno equals sign\r\n[unterminated\r\n=no key\r\nk=v\r\n"
        "[T]\r\n  \t\r\nm=1\r\n";
    writeFile(path, original);
    EXPECT_EQ(ini.readString("S", "k", ""), "v") << "a broken section line does not end the section";
    EXPECT_FALSE(ini.hasKey("unterminated", "k"));
    EXPECT_FALSE(ini.hasKey("S", "orphan"));
    EXPECT_FALSE(ini.hasKey("S", ""));
    ini.writeString("T", "m", "2");
    ini.writeString("S", "new", "x");
    EXPECT_EQ(
        contents(),
        "orphan=before any section\r\n[S]\r\nno equals sign\r\n[unterminated\r\n=no key\r\nk=v\r\nnew=x\r\n"
        "[T]\r\n  \t\r\nm=2\r\n");
}

TEST_F(IniFileTest, BinaryFileDoesNotCrashAndKeepsItsBytes) {
    std::mt19937 random(1234);
    std::string bytes;
    for (int i = 0; i < 20000; ++i) bytes.push_back(char(random() % 256));
    bytes.erase(std::remove(bytes.begin(), bytes.end(), '\r'), bytes.end());
    bytes = "[Bin]\n" + bytes;
    writeFile(path, bytes);
    (void)ini.readString("Bin", "k", "");
    (void)ini.readInteger("x", "y", 0);
    ini.writeString("Added", "k", "v");
    EXPECT_EQ(ini.readString("Added", "k", ""), "v");
    std::string written = contents();
    std::string expected;
    for (char c : bytes) {
        if (c == '\n') expected += '\r';
        expected += c;
    }
    EXPECT_EQ(written.substr(0, expected.size()), expected);
}

TEST_F(IniFileTest, OversizedOrForeignFileIsNeitherReadNorRewritten) {
    std::string huge = "[S]\r\nk=v\r\n" + std::string(IniFile::kMaxFileSize, 'x');
    writeFile(path, huge);
    EXPECT_EQ(ini.readString("S", "k", "default"), "default");
    try {
        ini.writeString("S", "k", "w");
        FAIL() << "an oversized file was rewritten";
    } catch (const IniError& error) {
        EXPECT_NE(std::string(error.what()).find("trop volumineux"), std::string::npos) << error.what();
    }
    EXPECT_EQ(contents().size(), huge.size());

    IniFile folder(dir.path().string());
    EXPECT_EQ(folder.readString("S", "k", "default"), "default");
    EXPECT_THROW(folder.writeString("S", "k", "v"), IniError);
    EXPECT_TRUE(std::filesystem::is_directory(dir.path()));
}

TEST_F(IniFileTest, ReplacementKeepsPermissionsAndLinks) {
    ini.writeString("S", "k", "1");
    struct stat st;
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u) << "a new settings file is private";
    ASSERT_EQ(::chmod(path.c_str(), 0644), 0);
    ini.writeString("S", "k", "2");
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0644u);

    std::filesystem::create_directory(dir.path() / "link");
    std::string link = dir.file("link/missiva.ini");
    std::filesystem::create_symlink(path, link);
    IniFile linked(link);
    linked.writeString("S", "k", "3");
    EXPECT_TRUE(std::filesystem::is_symlink(link));
    EXPECT_EQ(contents(), "[S]\r\nk=3\r\n");
}

TEST(IniCp1252, ConversionNamesWhatItRefuses) {
    EXPECT_EQ(toCp1252OrThrow("x", "é€"), "\xE9\x80");
    try {
        toCp1252OrThrow("titre.txt", "Ω");
        FAIL();
    } catch (const IniError& error) {
        EXPECT_NE(std::string(error.what()).find("« titre.txt »"), std::string::npos) << error.what();
        EXPECT_NE(std::string(error.what()).find("« Ω »"), std::string::npos) << error.what();
    }
}

}  // namespace
}  // namespace missiva
