// The system's printing service: the print dialog's "print into a PDF file", which is what a machine
// without a printer offers, goes into that file with the page model and the job's title.
#include <gtest/gtest.h>

#include <QFileInfo>
#include <QTextDocument>

#include "fake_ui_services.h"
#include "pdf_readback.h"
#include "qt_print_service.h"
#include "test_support.h"

namespace missiva {
namespace {

TEST(QtPrintService, PrintsIntoThePdfFileChosenInTheDialog) {
    test::application();
    if (!test::havePoppler()) GTEST_SKIP() << "poppler-utils is not installed";
    test::FakeUiServices fakes;
    ScopedUi installed(fakes);
    dbase::test::ScratchDir dir;
    const QString file = QString::fromStdString(dir.file("lettre.pdf"));

    QtPrintService printers;
    fakes.fileDialogs.answerPrintToFile(file);
    ASSERT_TRUE(printers.showPrintDialog());
    QTextDocument letter;
    letter.setPlainText(QStringLiteral("Madame, nous vous écrivons au sujet de la facture."));
    printers.printDocument(letter, QStringLiteral("Relance 12"));

    ASSERT_TRUE(QFileInfo::exists(file));
    EXPECT_EQ(test::pdfInfo(file, QStringLiteral("Title")), QStringLiteral("Relance 12"));
    EXPECT_EQ(test::pdfPages(file), 1);
    EXPECT_TRUE(test::pdfLayoutText(file).contains(QStringLiteral("facture.")));

    // Choosing a printer again leaves the file: the next job does not go into it.
    const qint64 size = QFileInfo(file).size();
    printers.selectPrinter(-1);
    letter.setPlainText(QStringLiteral("Autre"));
    try {
        printers.printDocument(letter, QStringLiteral("Autre 13"));
    } catch (const PrintError&) {
        // No printer on this machine: nothing printed, which is what is checked below.
    }
    EXPECT_EQ(QFileInfo(file).size(), size);
    EXPECT_EQ(test::pdfInfo(file, QStringLiteral("Title")), QStringLiteral("Relance 12"));
}

TEST(QtPrintService, AbandonedDialogPrintsNothing) {
    test::application();
    test::FakeUiServices fakes;
    ScopedUi installed(fakes);
    QtPrintService printers;
    fakes.fileDialogs.answerPrinter(-1);
    EXPECT_FALSE(printers.showPrintDialog());
}

}  // namespace
}  // namespace missiva
