// Tests of the text utilities on real rich-text areas (Qt's offscreen platform): the stored form in and
// out of areas and holders, link and address marking and detection under the caret, the opening of
// links through the launcher, and the file copy on real files.
#include "text_utils.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextEdit>
#include <filesystem>

#include "fake_ui_services.h"
#include "test_support.h"

namespace missiva {
namespace {

class TextUtils : public ::testing::Test {
protected:
    static QTextCharFormat formatAt(QTextEdit& area, int position) {
        QTextCursor c(area.document());
        c.setPosition(position + 1);  // the format of the character before the cursor
        return c.charFormat();
    }
    static bool markedAt(QTextEdit& area, int position) {
        const QTextCharFormat f = formatAt(area, position);
        return f.foreground().color() == QColor(0, 0, 255) && f.fontUnderline();
    }
    // The characters given the link format, as one text per run.
    static QStringList markedRuns(QTextEdit& area) {
        const QString text = area.document()->toRawText();
        QStringList runs;
        QString run;
        for (int i = 0; i < text.size(); ++i) {
            if (markedAt(area, i)) {
                run += text[i];
            } else if (!run.isEmpty()) {
                runs << run;
                run.clear();
            }
        }
        if (!run.isEmpty()) runs << run;
        return runs;
    }
    static void setCaret(QTextEdit& area, int position) {
        QTextCursor c = area.textCursor();
        c.setPosition(position);
        area.setTextCursor(c);
    }
    static QString selected(const QTextEdit& area) { return area.textCursor().selectedText(); }

    test::FakeUiServices fake;  // made first: it makes the application the widgets need
    QTextEdit area;
    QTextEdit other;
    QPlainTextEdit holder;
};

// --- Stored form ---

TEST_F(TextUtils, PlainTextLoadsInTheStandardFontWithoutIndentsAndKeepsEveryCharacter) {
    stored_to_rich(QStringLiteral("Cher Éric,\r\nà bientôt — 20 €\r\n"), area);
    EXPECT_EQ(area.toPlainText(), QStringLiteral("Cher Éric,\nà bientôt — 20 €"));
    const QTextCharFormat f = formatAt(area, 2);
    EXPECT_EQ(f.font().family(), QStringLiteral("Arial"));
    EXPECT_EQ(f.font().pointSizeF(), 10.0);
    EXPECT_FALSE(f.font().bold());
    const QTextBlockFormat b = area.document()->begin().blockFormat();
    EXPECT_EQ(b.leftMargin(), 0);
    EXPECT_EQ(b.rightMargin(), 0);
    EXPECT_EQ(b.textIndent(), 0);
}

TEST_F(TextUtils, RtfKeepsItsFontsAndIndentsAndASavedFormReadsBackTheSame) {
    stored_to_rich(
        QStringLiteral("{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\fnil Arial;}{\\f1\\fnil Times New Roman;}}\r\n"
                       "\\pard\\li1440\\fi-360\\f1\\fs28 Gros \\b titre\\b0\\par\r\n"
                       "\\pard\\f0\\fs20 Suite \\'e9t\\'e9\r\n}"),
        area);
    ASSERT_EQ(area.toPlainText(), QStringLiteral("Gros titre\nSuite été"));
    EXPECT_EQ(formatAt(area, 0).font().family(), QStringLiteral("Times New Roman"));
    EXPECT_EQ(formatAt(area, 0).font().pointSizeF(), 14.0);
    EXPECT_TRUE(formatAt(area, 6).font().bold());
    EXPECT_EQ(area.document()->begin().blockFormat().leftMargin(), 96.0);

    const QString saved = storedForm(area);
    EXPECT_TRUE(saved.contains(QStringLiteral("\r\n")));
    stored_to_rich(saved, other);
    EXPECT_EQ(other.toPlainText(), area.toPlainText());
    EXPECT_EQ(storedForm(other), saved);
}

TEST_F(TextUtils, HolderTakesTheStoredFormAsLinesAndGivesItBack) {
    stored_to_rich(QStringLiteral("{\\rtf1\\ansi{\\fonttbl{\\f0\\fnil Arial;}}\\pard\\f0\\fs20 Un\\par\r\n"
                                  "\\pard\\i deux\\i0\r\n}"),
                   area);
    rich_to_stored(area, holder);
    EXPECT_FALSE(holder.toPlainText().contains(QLatin1Char('\r')));
    QString lines = holder.toPlainText();
    lines.replace(QStringLiteral("\n"), QStringLiteral("\r\n"));
    EXPECT_EQ(lines + QStringLiteral("\r\n"), storedForm(area));
    stored_to_rich(holder, other);
    EXPECT_EQ(other.toPlainText(), QStringLiteral("Un\ndeux"));
    EXPECT_TRUE(formatAt(other, 4).font().italic());

    // rich_to_stored replaces what the holder had.
    stored_to_rich(QStringLiteral("court"), area);
    rich_to_stored(area, holder);
    stored_to_rich(holder, other);
    EXPECT_EQ(other.toPlainText(), QStringLiteral("court"));
}

TEST_F(TextUtils, RtfSourceHeldAsCharactersKeepsCharactersBeyondAscii) {
    // The merge holder may hold RTF source with a value typed in as characters.
    holder.setPlainText(
        QStringLiteral("{\\rtf1\\ansi{\\fonttbl{\\f0\\fnil Arial;}}\n\\pard\\f0\\fs20 Chère Zoë — ☺\n}"));
    rich_to_rich(holder, area);
    EXPECT_EQ(area.toPlainText(), QStringLiteral("Chère Zoë — ☺"));
}

TEST_F(TextUtils, RichToRichCopiesTextAndFormat) {
    stored_to_rich(
        QStringLiteral(
            "{\\rtf1\\ansi{\\fonttbl{\\f0\\fnil Arial;}}\\pard\\qc\\f0\\fs20\\ul Centré\\ulnone\r\n}"),
        area);
    other.setPlainText(QStringLiteral("ancien texte"));
    rich_to_rich(area, other);
    EXPECT_EQ(other.toPlainText(), QStringLiteral("Centré"));
    EXPECT_EQ(other.document()->begin().blockFormat().alignment() & Qt::AlignHorizontal_Mask,
              Qt::AlignHCenter);
    EXPECT_TRUE(formatAt(other, 1).fontUnderline());
}

// --- Links and addresses ---

TEST_F(TextUtils, MarkLinksMarksWhatIsLongEnoughWithItsDotFarEnough) {
    struct Case {
        QString text;
        QStringList marked;
    };
    const std::vector<Case> cases = {
        {QStringLiteral("voir http://a.b ici"), {}},                                // 10 characters
        {QStringLiteral("voir http://a.bc ici"), {QStringLiteral("http://a.bc")}},  // 11
        {QStringLiteral("voir ftp://a.bcd ici"), {}},                               // dot eighth
        {QStringLiteral("voir ftp://ab.cd ici"), {QStringLiteral("ftp://ab.cd")}},  // dot ninth
        {QStringLiteral("http://www.exemple.fr en tête"), {}},                      // first character
        {QStringLiteral("Site HTTP://WWW.EXEMPLE.FR, puis"), {QStringLiteral("HTTP://WWW.EXEMPLE.FR,")}},
        {QStringLiteral("voir http://www.exemple.fr/a_b~c?x=1"),
         {QStringLiteral("http://www.exemple.fr/a_b~c")}},
        {QStringLiteral("http://x.fr et http://www.un.fr"), {QStringLiteral("http://www.un.fr")}},
        {QStringLiteral("écrire à jean@ex.fr ou à jeanne@ex.fr."),
         {QStringLiteral("jeanne@ex.fr.")}},  // 10, 13
        {QStringLiteral("@ seul et abcdefghij@x"), {QStringLiteral("abcdefghij@x")}},
        {QStringLiteral("aucun lien ici"), {}},
    };
    for (const Case& c : cases) {
        stored_to_rich(c.text, area);
        mark_links(area);
        EXPECT_EQ(markedRuns(area), c.marked) << c.text.toStdString();
    }
}

TEST_F(TextUtils, MarkLinksKeepsTheSelectionAndAddsUnderlineToTheStyle) {
    stored_to_rich(QStringLiteral("{\\rtf1\\ansi{\\fonttbl{\\f0\\fnil Arial;}}\\pard\\f0\\fs20 Lien \\b "
                                  "http://www.exemple.fr\\b0  fin\r\n}"),
                   area);
    QTextCursor c = area.textCursor();
    c.setPosition(1);
    c.setPosition(3, QTextCursor::KeepAnchor);
    area.setTextCursor(c);
    mark_links(area);
    EXPECT_EQ(selected(area), QStringLiteral("ie"));
    EXPECT_TRUE(markedAt(area, 5));
    EXPECT_TRUE(formatAt(area, 5).font().bold());
    EXPECT_FALSE(markedAt(area, 27));
}

TEST_F(TextUtils, MarkersAreSoughtOnlyWithinTheSearchWindow) {
    const QString far =
        QStringLiteral("a ") + QString(32700, QLatin1Char(' ')) + QStringLiteral("http://www.loin.fr");
    stored_to_rich(far, area);
    mark_links(area);
    EXPECT_TRUE(markedRuns(area).isEmpty());
    const QString near =
        QStringLiteral("a ") + QString(32000, QLatin1Char(' ')) + QStringLiteral("http://www.pres.fr");
    stored_to_rich(near, area);
    mark_links(area);
    EXPECT_EQ(markedRuns(area), QStringList{QStringLiteral("http://www.pres.fr")});
}

TEST_F(TextUtils, LinkUnderTheCaretIsSelectedWholeFromAnyOfItsCharacters) {
    const QString text = QStringLiteral("Voir http://www.exemple.fr suite, ftp://ab.cd fin");
    stored_to_rich(text, area);
    const int start = static_cast<int>(text.indexOf(QStringLiteral("http")));
    const int end = start + 21;
    for (int p : {start, start + 3, start + 12, end - 1}) {
        setCaret(area, p);
        EXPECT_TRUE(link_at_caret(area)) << p;
        EXPECT_EQ(selected(area), QStringLiteral("http://www.exemple.fr")) << p;
    }
    setCaret(area, static_cast<int>(text.indexOf(QStringLiteral("ab.cd"))));
    EXPECT_TRUE(link_at_caret(area));
    EXPECT_EQ(selected(area), QStringLiteral("ftp://ab.cd"));

    // On the word after the link: nothing found, the selection as it was.
    QTextCursor c = area.textCursor();
    c.setPosition(end + 2);
    c.setPosition(end + 4, QTextCursor::KeepAnchor);
    area.setTextCursor(c);
    EXPECT_FALSE(link_at_caret(area));
    EXPECT_EQ(selected(area), QStringLiteral("ui"));
    setCaret(area, 1);
    EXPECT_FALSE(link_at_caret(area));
}

TEST_F(TextUtils, AddressUnderTheCaretMustBeLongerThanTenCharacters) {
    struct Case {
        QString text;
        int caret;
        QString found;  // empty: none
    };
    const std::vector<Case> cases = {
        {QStringLiteral("à jean@ex.fr merci"), 5, {}},                              // 10 characters
        {QStringLiteral("à jeann@ex.fr merci"), 5, QStringLiteral("jeann@ex.fr")},  // 11
        {QStringLiteral("à jeann@ex.fr merci"), 2, QStringLiteral("jeann@ex.fr")},  // first character
        {QStringLiteral("à jeann@ex.fr merci"), 12, QStringLiteral("jeann@ex.fr")},
        {QStringLiteral("à jeann@ex.fr merci"), 15, {}},  // on the word after it
        {QStringLiteral("à jeann@ex.fr merci"), 0, {}},   // before it
    };
    for (const Case& c : cases) {
        stored_to_rich(c.text, area);
        setCaret(area, c.caret);
        EXPECT_EQ(address_at_caret(area), !c.found.isEmpty()) << c.text.toStdString() << " @" << c.caret;
        EXPECT_EQ(selected(area), c.found) << c.text.toStdString() << " @" << c.caret;
    }
}

// --- Opening a link ---

TEST_F(TextUtils, OnlyWebAndFileTransferLinksAreHandedToTheLauncher) {
    for (const char* link :
         {"http://www.exemple.fr/page?a=1", "HTTP://WWW.EXEMPLE.FR", "ftp://ftp.exemple.fr/pub"})
        open_link(QString::fromLatin1(link));
    for (const char* other : {"file:///etc/passwd", "www.exemple.fr", "javascript:alert(1)", " http://x.fr",
                              "mailto:jean@ex.fr", "http:/x.fr", "https://www.exemple.fr", ""})
        open_link(QString::fromLatin1(other));
    const QList<QUrl> opened = fake.urlLauncher.opened();
    ASSERT_EQ(opened.size(), 3);
    EXPECT_EQ(opened[0], QUrl(QStringLiteral("http://www.exemple.fr/page?a=1")));
    EXPECT_EQ(opened[1].host(), QStringLiteral("www.exemple.fr"));
    EXPECT_EQ(opened[2].scheme(), QStringLiteral("ftp"));
}

// --- File copy ---

class CopyFile : public ::testing::Test {
protected:
    QString path(const char* name) const { return QString::fromStdString(dir.file(name)); }
    dbase::test::ScratchDir dir;
};

TEST_F(CopyFile, CopiesAndReplacesTheTargetLeavingNoTemporaryFile) {
    std::string big(300000, 'x');
    for (std::size_t i = 0; i < big.size(); i += 7) big[i] = static_cast<char>(i % 251);
    dbase::test::writeFile(dir.file("source.dbf"), big);
    dbase::test::writeFile(dir.file("target.dbf"), "ancien contenu plus long que rien");
    EXPECT_TRUE(copy_file(path("source.dbf"), path("target.dbf")));
    EXPECT_EQ(dbase::test::readFile(dir.file("target.dbf")), big);
    EXPECT_TRUE(copy_file(path("source.dbf"), path("new.dbf")));
    EXPECT_EQ(dbase::test::readFile(dir.file("new.dbf")), big);
    EXPECT_EQ(QDir(QString::fromStdString(dir.path().string())).entryList(QDir::Files).size(), 3);
}

TEST_F(CopyFile, FailureGivesFalseAndLeavesTheTargetAsItWas) {
    dbase::test::writeFile(dir.file("target.dbf"), "bon contenu");
    EXPECT_FALSE(copy_file(path("absent.dbf"), path("target.dbf")));
    EXPECT_EQ(dbase::test::readFile(dir.file("target.dbf")), "bon contenu");

    dbase::test::writeFile(dir.file("source.dbf"), "nouveau");
    EXPECT_FALSE(copy_file(path("source.dbf"), path("pas/de/dossier.dbf")));
    std::filesystem::create_directory(dir.path() / "dossier");
    EXPECT_FALSE(copy_file(path("source.dbf"), path("dossier")));
    EXPECT_TRUE(std::filesystem::is_directory(dir.path() / "dossier"));
    EXPECT_FALSE(copy_file(path("dossier"), path("target.dbf")));
    EXPECT_EQ(dbase::test::readFile(dir.file("target.dbf")), "bon contenu");
}

}  // namespace
}  // namespace missiva
