// Letters printed with the page model on PDF printers and read back: the text, where it stands on
// the page, how it breaks onto pages, the job's title; and the printer selection of the PDF service.
#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <QPagedPaintDevice>
#include <QPainter>
#include <cmath>

#include "fake_ui_services.h"
#include "pdf_printing.h"
#include "pdf_readback.h"
#include "test_documents.h"
#include "test_support.h"

namespace missiva {
namespace {

using test::Indents;
using test::PdfWord;
using test::points;

const PdfPrinter kOffice{QStringLiteral("Bureau"), QPageSize(QPageSize::A4), 600, 4.0};
const PdfPrinter kDraft{QStringLiteral("Brouillon"), QPageSize(QPageSize::A4), 300, 6.5};

class PdfPrinting : public ::testing::Test {
protected:
    void SetUp() override {
        test::application();
        if (!test::havePoppler()) GTEST_SKIP() << "poppler-utils absent";
    }
    QString folder() const { return QString::fromStdString(scratch.path().string()); }

    dbase::test::ScratchDir scratch;
    test::FakeUiServices ui;
};

// The words of one page's lines: words of the same baseline, left to right.
std::vector<std::vector<PdfWord>> linesOf(const std::vector<PdfWord>& words, int page) {
    std::vector<std::vector<PdfWord>> lines;
    for (const PdfWord& word : words) {
        if (word.page != page) continue;
        if (lines.empty() || std::abs(lines.back().front().yMax - word.yMax) > 0.5) lines.emplace_back();
        lines.back().push_back(word);
    }
    return lines;
}

TEST_F(PdfPrinting, ALetterComesOutWithItsTextAndTitleAndNothingElse) {
    PdfPrintService service(folder(), {kOffice, kDraft});
    const QStringList paragraphs{QStringLiteral("Madame,"),
                                 QStringLiteral("Je vous prie de trouver ci-joint la facture n° 2024-17."),
                                 QStringLiteral("Veuillez agréer, Madame, mes salutations distinguées.")};
    const auto document = test::letter(paragraphs, Indents{50, 50, 0});
    service.printDocument(*document, QStringLiteral("Relance 12"));

    ASSERT_EQ(service.jobs().size(), 1u);
    const PdfPrintJob& job = service.jobs()[0];
    EXPECT_EQ(job.title, QStringLiteral("Relance 12"));
    EXPECT_EQ(job.printer, QStringLiteral("Bureau"));
    EXPECT_EQ(job.pages, 1);
    EXPECT_EQ(QFileInfo(job.file).fileName(), QStringLiteral("job-001.pdf"));
    EXPECT_EQ(test::pdfInfo(job.file, QStringLiteral("Title")), QStringLiteral("Relance 12"));
    EXPECT_EQ(test::pdfPages(job.file), 1);
    // Only the letter's own words: no header, footer, page number or date was added.
    EXPECT_EQ(test::joined(test::wordTexts(test::pdfWords(job.file))),
              test::joined(paragraphs.join(QLatin1Char(' ')).split(QLatin1Char(' '))));
    EXPECT_TRUE(test::pdfLayoutText(job.file).contains(QStringLiteral("mes salutations distinguées")));
}

class PdfPrintingOn : public PdfPrinting, public ::testing::WithParamInterface<PdfPrinter> {
protected:
    PdfPrintService service() { return PdfPrintService(folder(), {GetParam()}); }
    double edge() const { return points(GetParam().edgeMillimetres); }
    double rightEdge() const { return points(210.0 - GetParam().edgeMillimetres); }
    double bottomEdge() const { return points(297.0 - GetParam().edgeMillimetres); }
};

TEST_P(PdfPrintingOn, ALongLetterFillsPageAfterPageWithNothingLostOrRepeated) {
    constexpr int kLines = 200;
    PdfPrintService printer = service();
    printer.printDocument(*test::letter(test::numberedLines(kLines)), QStringLiteral("Longue"));
    const PdfPrintJob job = printer.jobs().at(0);
    const std::vector<PdfWord> words = test::visibleWords(test::pdfWords(job.file), edge(), bottomEdge());

    EXPECT_EQ(test::joined(test::wordTexts(words)), test::joined(test::numberedWords(kLines)));
    const auto firstPage = linesOf(words, 0);
    const int perPage = int(firstPage.size());
    ASSERT_GT(perPage, 2);
    // A page holds as many lines of Arial 10 (about 11.5 points each) as its printable height allows.
    const double lineHeight = firstPage[1].front().yMin - firstPage[0].front().yMin;
    EXPECT_NEAR(lineHeight, 11.5, 0.4);
    const double printableHeight = bottomEdge() - edge();
    EXPECT_LE(perPage * lineHeight, printableHeight + 0.5);
    EXPECT_GT((perPage + 1) * lineHeight, printableHeight - 0.5);
    const int expectedPages = (kLines + perPage - 1) / perPage;
    EXPECT_GE(expectedPages, 3);
    EXPECT_EQ(job.pages, expectedPages);
    EXPECT_EQ(test::pdfPages(job.file), expectedPages);
    for (int page = 0; page < expectedPages; ++page) {
        const int lines = int(linesOf(words, page).size());
        EXPECT_EQ(lines, page + 1 < expectedPages ? perPage : kLines - perPage * (expectedPages - 1)) << page;
    }
    // Each page starts at the top of the printable area.
    EXPECT_NEAR(linesOf(words, 1).front().front().yMin, linesOf(words, 0).front().front().yMin, 0.1);
}

TEST_P(PdfPrintingOn, AParagraphWithoutIndentsRunsFromTheLeftToTheRightEdgeOfThePrintableArea) {
    PdfPrintService printer = service();
    printer.printDocument(*test::letter({test::longParagraph(120)}), QStringLiteral("Sans retrait"));
    printer.printDocument(*test::letter({test::longParagraph(120)}, Indents{0, 0, 0, Qt::AlignJustify}),
                          QStringLiteral("Justifié"));

    const auto ragged = linesOf(test::pdfWords(printer.jobs().at(0).file), 0);
    ASSERT_GE(ragged.size(), 3u);
    for (size_t i = 0; i + 1 < ragged.size(); ++i) {
        EXPECT_NEAR(ragged[i].front().xMin, edge(), 0.5) << i;
        // The next word ("mot0 " is about 25 points) did not fit between this line's end and the edge.
        EXPECT_LE(ragged[i].back().xMax, rightEdge() + 0.5) << i;
        EXPECT_GE(ragged[i].back().xMax, rightEdge() - 25.0) << i;
    }
    const auto justified = linesOf(test::pdfWords(printer.jobs().at(1).file), 0);
    ASSERT_GE(justified.size(), 3u);
    for (size_t i = 0; i + 1 < justified.size(); ++i) {
        EXPECT_NEAR(justified[i].front().xMin, edge(), 0.5) << i;
        EXPECT_NEAR(justified[i].back().xMax, rightEdge(), 0.8) << i;
    }
}

TEST_P(PdfPrintingOn, IndentsInPointsAreThatManyPointsOnPaper) {
    PdfPrintService printer = service();
    printer.printDocument(*test::letter({test::longParagraph(60)}, Indents{0, 0, 50}),
                          QStringLiteral("Alinéa"));
    printer.printDocument(*test::letter({test::longParagraph(60)}, Indents{50, 50, 0, Qt::AlignJustify}),
                          QStringLiteral("Nouvelle lettre"));

    const auto firstLine = linesOf(test::pdfWords(printer.jobs().at(0).file), 0);
    ASSERT_GE(firstLine.size(), 2u);
    EXPECT_NEAR(firstLine[0].front().xMin, edge() + 50.0, 0.5);
    EXPECT_NEAR(firstLine[1].front().xMin, edge(), 0.5);

    const auto margins = linesOf(test::pdfWords(printer.jobs().at(1).file), 0);
    ASSERT_GE(margins.size(), 2u);
    EXPECT_NEAR(margins[0].front().xMin, edge() + 50.0, 0.5);
    EXPECT_NEAR(margins[0].back().xMax, rightEdge() - 50.0, 0.8);
}

TEST_P(PdfPrintingOn, TenPointTextIsTenPointsOnPaper) {
    PdfPrintService printer = service();
    printer.printDocument(*test::letter({QStringLiteral("0000000000")}), QStringLiteral("Zéros"));
    const std::vector<PdfWord> words = test::pdfWords(printer.jobs().at(0).file);
    ASSERT_EQ(words.size(), 1u);
    // Ten "0" of Arial (or its metric twin) advance 0.556 em each.
    EXPECT_NEAR(words[0].xMax - words[0].xMin, 55.6, 0.6);
}

INSTANTIATE_TEST_SUITE_P(Resolutions, PdfPrintingOn, ::testing::Values(kOffice, kDraft),
                         [](const auto& info) { return std::to_string(info.param.resolution) + "dpi"; });

TEST_F(PdfPrinting, PagesDrawnByTheProgramAreCountedAndJobsNumberedInOrder) {
    PdfPrintService service(folder(), {kOffice, kDraft});
    service.selectPrinter(1);
    service.printPages(QStringLiteral("Enveloppes"), [](QPainter& painter, QPagedPaintDevice& device) {
        painter.setFont(test::letterFont());
        painter.drawText(QPointF(300, 300), QStringLiteral("Première"));
        device.newPage();
        painter.drawText(QPointF(300, 300), QStringLiteral("Seconde"));
    });
    service.printDocument(*test::letter({QStringLiteral("Suite")}), QStringLiteral("Lettre"));

    ASSERT_EQ(service.jobs().size(), 2u);
    EXPECT_EQ(service.jobs()[0].pages, 2);
    EXPECT_EQ(service.jobs()[0].printer, QStringLiteral("Brouillon"));
    EXPECT_EQ(QFileInfo(service.jobs()[0].file).fileName(), QStringLiteral("job-001.pdf"));
    EXPECT_EQ(QFileInfo(service.jobs()[1].file).fileName(), QStringLiteral("job-002.pdf"));
    EXPECT_EQ(test::pdfPages(service.jobs()[0].file), 2);
    const std::vector<PdfWord> words = test::pdfWords(service.jobs()[0].file);
    ASSERT_EQ(words.size(), 2u);
    EXPECT_EQ(words[0].text, QStringLiteral("Première"));
    EXPECT_EQ(words[1].page, 1);
    // The painter's origin is the top-left corner of the printable area: 300 pixels at 300 dpi is an inch.
    EXPECT_NEAR(words[0].xMin, points(kDraft.edgeMillimetres) + 72.0, 0.5);
    EXPECT_EQ(test::pdfInfo(service.jobs()[1].file, QStringLiteral("Title")), QStringLiteral("Lettre"));
}

TEST_F(PdfPrinting, TheOriginalDocumentIsLeftAsItWas) {
    PdfPrintService service(folder(), {kOffice});
    const auto document = test::letter(test::numberedLines(150));
    document->setTextWidth(700);
    const QSizeF pageSize = document->pageSize();
    const qreal margin = document->documentMargin();
    const QString html = document->toHtml();
    service.printDocument(*document, QStringLiteral("Copie"));
    EXPECT_EQ(document->textWidth(), 700);
    EXPECT_EQ(document->pageSize(), pageSize);
    EXPECT_EQ(document->documentMargin(), margin);
    EXPECT_EQ(document->toHtml(), html);
}

TEST_F(PdfPrinting, AnIndexOutsideTheListIsRefusedAndTheSelectionStays) {
    PdfPrintService service(folder(), {kOffice, kDraft});
    service.selectPrinter(1);
    for (int index : {2, 9, -2}) {
        try {
            service.selectPrinter(index);
            ADD_FAILURE() << index << " accepted";
        } catch (const PrintError& error) {
            EXPECT_STREQ(error.what(), "Index imprimante hors limites");
        }
        EXPECT_EQ(service.selectedPrinter(), 1);
    }
    service.selectPrinter(-1);
    EXPECT_EQ(service.selectedPrinter(), -1);
    service.printDocument(*test::letter({QStringLiteral("Défaut")}), QStringLiteral("Défaut"));
    EXPECT_EQ(service.jobs().at(0).printer, QStringLiteral("Bureau"));
}

TEST_F(PdfPrinting, WithoutADefaultPrinterTheDefaultSelectionPrintsNothing) {
    PdfPrintService service(folder(), {kOffice}, -1);
    EXPECT_EQ(service.defaultPrinterIndex(), -1);
    service.selectPrinter(-1);
    EXPECT_THROW(service.printDocument(*test::letter({QStringLiteral("Rien")}), QStringLiteral("Rien")),
                 PrintError);
    EXPECT_THROW(service.pageGeometry(), PrintError);
    EXPECT_TRUE(service.jobs().empty());
    EXPECT_FALSE(QFile::exists(folder() + QStringLiteral("/job-001.pdf")));
    service.selectPrinter(0);
    EXPECT_NO_THROW(service.printDocument(*test::letter({QStringLiteral("Enfin")}), QStringLiteral("Enfin")));
}

TEST_F(PdfPrinting, ThePrintDialogSelectsThePersonsChoiceOrChangesNothing) {
    PdfPrintService service(folder(), {kOffice, kDraft});
    ui.fileDialogs.answerPrinter(1);
    ui.fileDialogs.answerPrinter(-1);
    EXPECT_TRUE(service.showPrintDialog());
    EXPECT_EQ(service.selectedPrinter(), 1);
    EXPECT_FALSE(service.showPrintDialog());
    EXPECT_EQ(service.selectedPrinter(), 1);
    // The dialog opens on the printer in force: the default one first, then the chosen one.
    EXPECT_EQ(ui.fileDialogs.printerRequests(), (std::vector<int>{0, 1}));
    EXPECT_EQ(service.dialogsShown(), 2);
}

TEST_F(PdfPrinting, TheGeometryIsThePrintableAreaInThePrintersPixels) {
    PdfPrintService service(folder(), {kOffice, kDraft});
    const PageGeometry office = service.pageGeometry();
    EXPECT_EQ(office.resolution, 600);
    // Qt keeps page margins in whole points: a point of slack on each side.
    EXPECT_NEAR(office.widthPixels, (210.0 - 8.0) / 25.4 * 600, 2 * 600 / 72.0);
    EXPECT_NEAR(office.heightPixels, (297.0 - 8.0) / 25.4 * 600, 2 * 600 / 72.0);
    EXPECT_NEAR(service.zeroWidth(10), 5.56 * 600 / 72, 0.2);
    service.selectPrinter(1);
    EXPECT_NEAR(service.pageGeometry().widthPixels, (210.0 - 13.0) / 25.4 * 300, 2 * 300 / 72.0);
    EXPECT_NEAR(service.zeroWidth(12), 0.556 * 12 * 300 / 72, 0.2);
    // The preview of a letter printed on "Bureau": about 102 zeros of Arial 10 across its page.
    const int width = previewWidth(service, 0, 10);
    EXPECT_EQ(service.selectedPrinter(), 0);
    EXPECT_EQ(width, int(office.widthPixels / service.zeroWidth(10)) * 9);
    EXPECT_EQ(width % 9, 0);
    EXPECT_NEAR(width, 918, 18);
}

}  // namespace
}  // namespace missiva
