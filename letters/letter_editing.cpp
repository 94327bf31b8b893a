// The letters tab's editing and leaving of a letter: the letter loaded into the editor and stored back
// from it, the action its closing code asks for, the stamps and the print, and the hooks of the parts
// that send letters away by fax and e-mail.
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QToolButton>
#include <exception>

#include "adresse.h"
#include "config.h"
#include "data_module.h"
#include "data_source.h"
#include "holder_lines.h"
#include "letters_tab.h"
#include "print_service.h"
#include "r_edit.h"
#include "shared_state.h"
#include "text_utils.h"
#include "ui_services.h"

namespace missiva {

// --- The editor ---

void TLettersTab::editeur() {
    shared_state().TextPrefilled = false;
    modedit();
}

void TLettersTab::modedit() {
    const int code = modifcour();
    DBEdit_cour_refChange();
    switch (code) {
        case kPrint:
            PrintButtonClick();
            break;
        case kFax:
            FaxButtonClick();
            break;
        case kMail:
            SpeedButton1Click();
            break;
        case kMailToReply:
            SendEmail(shared_state().ReplyAddress);
            shared_state().ReplyAddress.clear();
            break;
        default:
            break;
    }
}

int TLettersTab::modifcour() {
    dbase::Table& cour = data_.Table_cour;
    if (inEditor_ || !cour.isOpen() || !hasCurrentLetter()) return 0;
    struct Open {
        bool& flag;
        explicit Open(bool& f) : flag(f) { flag = true; }
        ~Open() { flag = false; }
    } open(inEditor_);

    const QString caption =
        currentText("REFERENCE").trimmed() + QStringLiteral("   ") +
        QString::fromStdString(data_.Table_adrs.isOpen() ? data_.Table_adrs.value("DESTINATAI")
                                                         : std::string());
    try {
        editor_.Memo1->setPlainText(toHolderLines(cour.value("COURRIER")));
        editor_.Edit1->setText(currentText("SUJET"));
        editor_.ComboBox1->clear();
        QStringList attached =
            toHolderLines(cour.value("ATTACHES")).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        attached.sort(Qt::CaseInsensitive);
        editor_.ComboBox1->addItems(attached);
    } catch (const std::exception& e) {
        showEngineError(e);
        return 0;
    }

    if (!currentText("DATEVERROU").trimmed().isEmpty()) {
        editor_.Tag = kViewLetter;
        editor_.setWindowTitle(QStringLiteral("MISSIVA : Visualisation Courrier : ") + caption);
        editor_.edit();
        return editor_.Tag;
    }
    editor_.Tag = kEditLetter;
    editor_.setWindowTitle(QStringLiteral("MISSIVA : Modification Courrier : ") + caption);
    try {
        cour.edit();
    } catch (const std::exception& e) {
        showEngineError(e);
        return 0;
    }
    editor_.edit();
    const int code = editor_.Tag;
    try {
        if (code > 5) {
            cour.edit();
            cour.setValue("COURRIER", fromHolderLines(editor_.Memo1->toPlainText()).toStdString());
            cour.setValue("SUJET", editor_.Edit1->text().toStdString());
            QStringList items;
            for (int i = 0; i < editor_.ComboBox1->count(); ++i) items << editor_.ComboBox1->itemText(i);
            cour.setValue("ATTACHES", fromHolderLines(items.join(QLatin1Char('\n'))).toStdString());
            cour.post();
        }
        if (code == kPrint) {
            cour.edit();
            const QString today = shortDate(ui().clock().today());
            if (currentText("DATEVERROU").trimmed().isEmpty())
                cour.setValue("DATEVERROU", today.toStdString());
            cour.setValue("DATEIMPRIM", today.toStdString());
        }
        if (cour.isEditing()) cour.post();
    } catch (const std::exception& e) {
        // The row keeps what the editor gave back, still being edited, so that nothing typed is lost;
        // the closing action (print, fax, e-mail) does not run on a letter that was not stored.
        showEngineError(e);
        return 0;
    }
    return code;
}

// --- Printing ---

bool TLettersTab::stampCurrentLetter() {
    dbase::Table& cour = data_.Table_cour;
    try {
        cour.edit();
        const std::string today = shortDate(ui().clock().today()).toStdString();
        if (currentText("DATEVERROU").trimmed().isEmpty()) cour.setValue("DATEVERROU", today);
        cour.setValue("DATEIMPRIM", today);
        cour.post();
    } catch (const std::exception& e) {
        showEngineError(e);
        return false;
    }
    return true;
}

void TLettersTab::imp_cour() {
    if (!hasCurrentLetter()) return;
    const QString title = currentText("SUJET") + QLatin1Char(' ') + currentText("REFERENCE").trimmed();
    // Stamped before the printer is used: a print that then fails still leaves the letter locked.
    if (!stampCurrentLetter()) return;
    try {
        printing().printDocument(*RichEdit1->document(), title);
    } catch (const std::exception& e) {
        ui().messages().error(QString::fromUtf8(e.what()));
    }
}

void TLettersTab::PrintButtonClick() {
    form_.test_post();
    if (inEditor_ || !hasCurrentLetter()) return;
    try {
        PrintService& printer = printing();
        printer.selectPrinter(settings_.lettres);
        printer.setPortrait();
        if (settings_.lettres == -1 && !printer.showPrintDialog()) return;
    } catch (const std::exception& e) {
        ui().messages().error(QString::fromUtf8(e.what()));
        return;
    }
    imp_cour();
}

// --- The parts that send letters away ---

void TLettersTab::setFaxAction(std::function<void()> action) {
    faxAction_ = std::move(action);
    FaxButton->setEnabled(bool(faxAction_));
}

void TLettersTab::setMailAction(std::function<void()> action) {
    mailAction_ = std::move(action);
    SpeedButton1->setEnabled(bool(mailAction_));
}

void TLettersTab::setMailToReplyAction(std::function<void(const QString&)> action) {
    mailToReplyAction_ = std::move(action);
}

void TLettersTab::setEnvelopeAction(std::function<void()> action) {
    envelopeAction_ = std::move(action);
    EnvelopButton->setEnabled(bool(envelopeAction_));
}

void TLettersTab::FaxButtonClick() {
    if (hasCurrentLetter() && faxAction_) faxAction_();
}

void TLettersTab::SpeedButton1Click() {
    if (hasCurrentLetter() && mailAction_) mailAction_();
}

void TLettersTab::SendEmail(const QString& address) {
    if (hasCurrentLetter() && mailToReplyAction_) mailToReplyAction_(address);
}

void TLettersTab::EnvelopButtonClick() {
    if (envelopeAction_) envelopeAction_();
}

TLettersTab* attachLettersTab(TForm_adrs& form, TDataModule1& data, Settings& settings,
                              TForm_Richedit& editor) {
    return form.adopt(new TLettersTab(form, data, settings, editor));
}

}  // namespace missiva
