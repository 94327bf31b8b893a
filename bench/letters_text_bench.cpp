// Texts of letters: loading and saving a twenty-page letter with varied formatting through its stored
// form, and replacing the merge fields of a 10 KB glossary paragraph holding fifty codes.
#include <benchmark/benchmark.h>

#include <QTextCursor>
#include <QTextDocument>
#include <cstdlib>

#include "config.h"
#include "merge_fields.h"
#include "rich_text.h"

namespace {

// Twenty pages of a letter as an editor leaves it: headings, justified and indented paragraphs, runs in
// bold, italic, colour, other fonts and sizes, accented French text.
QTextDocument& twentyPageLetter() {
    static QTextDocument document;
    if (!document.isEmpty()) return document;
    QTextCursor c(&document);
    const QString words = QStringLiteral(
        "Nous accusons réception de votre courrier du 5 mars et vous prions de trouver ci-joint le "
        "relevé des opérations effectuées pour le compte de la succession, arrêté à la date du dépôt. ");
    const QStringList fonts = {QStringLiteral("Arial"), QStringLiteral("Times New Roman"),
                               QStringLiteral("Courier New")};
    for (int page = 0; page < 20; ++page) {
        QTextBlockFormat heading;
        heading.setAlignment(Qt::AlignCenter);
        QTextCharFormat title;
        title.setFontFamilies({QStringLiteral("Arial")});
        title.setFontPointSize(14);
        title.setFontWeight(QFont::Bold);
        c.insertBlock(heading, title);
        c.insertText(QStringLiteral("Chapitre %1 — état des comptes").arg(page + 1));
        for (int p = 0; p < 8; ++p) {
            QTextBlockFormat body;
            body.setAlignment(p % 3 == 0 ? Qt::AlignJustify : Qt::AlignLeft);
            body.setLeftMargin(p % 2 ? 48 : 0);
            body.setTextIndent(p % 2 ? -24 : 12);
            QTextCharFormat plain;
            plain.setFontFamilies({fonts[p % fonts.size()]});
            plain.setFontPointSize(10 + p % 3);
            c.insertBlock(body, plain);
            for (int run = 0; run < 4; ++run) {
                QTextCharFormat f = plain;
                f.setFontWeight(run == 1 ? QFont::Bold : QFont::Normal);
                f.setFontItalic(run == 2);
                f.setFontUnderline(run == 3 && p % 2);
                if (run == 3) f.setForeground(QColor(p * 40, 0, 128));
                c.insertText(words.left(50 + run * 16), f);
            }
        }
    }
    return document;
}

void BM_SaveTwentyPageLetter(benchmark::State& state) {
    const QTextDocument& letter = twentyPageLetter();
    std::size_t bytes = 0;
    for (auto _ : state) {
        const QByteArray stored = missiva::toStoredForm(letter);
        bytes = static_cast<std::size_t>(stored.size());
        benchmark::DoNotOptimize(stored.constData());
    }
    state.counters["rtf_bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_SaveTwentyPageLetter)->Unit(benchmark::kMillisecond);

void BM_LoadTwentyPageLetter(benchmark::State& state) {
    const QByteArray stored = missiva::toStoredForm(twentyPageLetter());
    QTextDocument target;
    for (auto _ : state) {
        missiva::fromStoredForm(target, stored);
        benchmark::DoNotOptimize(target.characterCount());
    }
    state.counters["rtf_bytes"] = static_cast<double>(stored.size());
}
BENCHMARK(BM_LoadTwentyPageLetter)->Unit(benchmark::kMillisecond);

// A glossary paragraph of about 10 KB of RTF source with fifty codes: owner, date, subject, unknown.
QString tenKilobyteParagraph() {
    const QStringList codes = {QStringLiteral("#O_NOM"), QStringLiteral("#DATE"), QStringLiteral("#SUJET"),
                               QStringLiteral("#O_VILLE"), QStringLiteral("#INCONNU")};
    QString text = QStringLiteral(
        "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0\\fnil\\fcharset0 Arial;}}\r\n"
        "\\viewkind4\\uc1\\pard\\f0\\fs20 ");
    for (int i = 0; i < 50; ++i) {
        text += QStringLiteral("Madame, Monsieur, nous revenons vers vous au sujet du dossier ") +
                codes[i % 5] +
                QStringLiteral(
                    " que vous avez bien voulu nous confier le mois dernier, pour lequel nous "
                    "avons pris les dispositions d\\'e9crites ci-apr\\'e8s.\\par\r\n");
    }
    return text + QStringLiteral("}\r\n");
}

void BM_ReplaceFiftyCodes(benchmark::State& state) {
    missiva::Settings owner;
    owner.nom = "Martin-Lefèvre";
    owner.ville = "Saint-Étienne";
    missiva::MergeSources sources;
    sources.owner = &owner;
    sources.subject = QStringLiteral("Règlement de la succession {Durand}");
    sources.now = QDateTime(QDate(1998, 3, 5), QTime(9, 0));
    const QString paragraph = tenKilobyteParagraph();
    for (auto _ : state) {
        QString text = paragraph;
        missiva::replaceFields(text, sources);
        benchmark::DoNotOptimize(text.constData());
    }
    state.counters["source_chars"] = static_cast<double>(paragraph.size());
}
BENCHMARK(BM_ReplaceFiftyCodes)->Unit(benchmark::kMicrosecond);

}  // namespace
