// The page model on a PDF device of the test's own: the page count it announces is the count it
// paints, a page breaks exactly when the next line no longer fits, a paragraph crossing a page break
// loses and repeats nothing.
#include <gtest/gtest.h>

#include <QPainter>
#include <QPdfWriter>

#include "fake_ui_services.h"
#include "page_model.h"
#include "pdf_readback.h"
#include "test_documents.h"
#include "test_support.h"

namespace missiva {
namespace {

class PageModel : public ::testing::Test {
protected:
    void SetUp() override { test::application(); }

    QString file(const char* name) const { return QString::fromStdString(scratch.file(name)); }

    static void setUp(QPdfWriter& writer) {
        writer.setResolution(600);
        writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait,
                                         QMarginsF(5, 5, 5, 5), QPageLayout::Millimeter));
    }

    int countPages(const QTextDocument& document) {
        QPdfWriter writer(file("count.pdf"));
        setUp(writer);
        return pageCount(document, writer);
    }

    // Prints and returns the pages painted.
    int paint(const QTextDocument& document, const QString& path) {
        QPdfWriter writer(path);
        setUp(writer);
        QPainter painter(&writer);
        const int pages = paintDocument(document, writer, painter);
        painter.end();
        return pages;
    }

    static std::vector<test::PdfWord> visible(const QString& path) {
        return test::visibleWords(test::pdfWords(path), test::points(5), test::points(297 - 5));
    }

    dbase::test::ScratchDir scratch;
};

TEST_F(PageModel, ANewPageStartsExactlyWhenTheNextLineNoLongerFits) {
    // The number of lines a page holds: the first count that needs a second page, less one.
    int perPage = 0;
    for (int lines = 1; lines <= 120 && perPage == 0; ++lines) {
        if (countPages(*test::letter(test::numberedLines(lines))) == 2) perPage = lines - 1;
    }
    ASSERT_GT(perPage, 50);
    struct Case {
        int lines;
        int pages;
    };
    for (const Case& c : {Case{1, 1}, Case{perPage, 1}, Case{perPage + 1, 2}, Case{2 * perPage, 2},
                          Case{2 * perPage + 1, 3}}) {
        const auto document = test::letter(test::numberedLines(c.lines));
        EXPECT_EQ(countPages(*document), c.pages) << c.lines;
        const QString path = file("lines.pdf");
        EXPECT_EQ(paint(*document, path), c.pages) << c.lines;
        if (test::havePoppler()) {
            EXPECT_EQ(test::pdfPages(path), c.pages) << c.lines;
            EXPECT_EQ(test::joined(test::wordTexts(visible(path))),
                      test::joined(test::numberedWords(c.lines)))
                << c.lines;
        }
    }
}

TEST_F(PageModel, AnEmptyLetterIsOneBlankPage) {
    QTextDocument empty;
    EXPECT_EQ(countPages(empty), 1);
    const QString path = file("empty.pdf");
    EXPECT_EQ(paint(empty, path), 1);
    if (!test::havePoppler()) GTEST_SKIP() << "poppler-utils absent";
    EXPECT_EQ(test::pdfPages(path), 1);
    EXPECT_TRUE(test::pdfWords(path).empty());
}

TEST_F(PageModel, AParagraphLongerThanAPageContinuesOnTheNextWithNothingLostOrRepeated) {
    if (!test::havePoppler()) GTEST_SKIP() << "poppler-utils absent";
    const QString text = test::longParagraph(2500);
    const QString path = file("paragraph.pdf");
    const int pages = paint(*test::letter({text}, test::Indents{50, 50, 50, Qt::AlignJustify}), path);
    EXPECT_GE(pages, 2);
    EXPECT_EQ(test::pdfPages(path), pages);
    const std::vector<test::PdfWord> words = visible(path);
    EXPECT_EQ(test::joined(test::wordTexts(words)), test::joined(text.split(QLatin1Char(' '))));
    EXPECT_EQ(words.back().page, pages - 1);
}

}  // namespace
}  // namespace missiva
