// Printing a five-page letter to PDF with the page model: laying the text out on the printer and
// writing every page.
#include <benchmark/benchmark.h>

#include <QDir>
#include <QTemporaryDir>
#include <QTextCursor>
#include <QTextDocument>

#include "page_model.h"
#include "pdf_printing.h"

namespace {

// Five A4 pages of Arial 10 with the 50 point indents of a new letter.
std::unique_ptr<QTextDocument> fivePageLetter() {
    auto document = std::make_unique<QTextDocument>();
    QFont font(QStringLiteral("Arial"));
    font.setPointSize(10);
    document->setDefaultFont(font);
    QTextCursor cursor(document.get());
    QTextBlockFormat format;
    format.setLeftMargin(50 * 96 / 72.0);
    format.setRightMargin(50 * 96 / 72.0);
    format.setAlignment(Qt::AlignJustify);
    const QString sentence =
        QStringLiteral("Nous accusons réception de votre courrier du 12 mars et vous en remercions. ");
    for (int paragraph = 0; paragraph < 76; ++paragraph) {
        if (paragraph == 0)
            cursor.setBlockFormat(format);
        else
            cursor.insertBlock(format);
        cursor.insertText(sentence.repeated(5));
    }
    return document;
}

void BM_PrintFivePageLetterToPdf(benchmark::State& state) {
    QTemporaryDir folder;
    const auto letter = fivePageLetter();
    missiva::PdfPrintService printer(
        folder.path(), {missiva::PdfPrinter{QStringLiteral("Bureau"), QPageSize(QPageSize::A4), 600, 4.0}});
    for (auto _ : state) printer.printDocument(*letter, QStringLiteral("Relance 12"));
    state.counters["pages"] = printer.jobs().empty() ? 0 : printer.jobs().back().pages;
    for (const missiva::PdfPrintJob& job : printer.jobs()) QFile::remove(job.file);
}
BENCHMARK(BM_PrintFivePageLetterToPdf)->Unit(benchmark::kMillisecond);

}  // namespace
