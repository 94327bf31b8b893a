// The start-up password dialog: three tries at the password the configuration holds, with a warning
// after each of the first two failures.
#pragma once

#include <QDialog>
#include <string>

class QLineEdit;
class QPushButton;

namespace missiva {

class TForm_pswd : public QDialog {
    Q_OBJECT
public:
    static constexpr int kMaxTries = 3;
    static constexpr int kMaxLength = 12;

    // `stored` is the configured password in its stored form (digest, or clear from an older file).
    explicit TForm_pswd(std::string stored, QWidget* parent = nullptr);

    // Accepted (and closed) for the right entry; closed, rejected, at the third wrong one.
    void BitBtn1Click();
    bool accepted() const { return accepted_; }
    int tries() const { return tries_; }

    QLineEdit* edit() const { return edit_; }
    QPushButton* okButton() const { return ok_; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    std::string stored_;
    QLineEdit* edit_;
    QPushButton* ok_;
    int tries_ = 0;
    bool accepted_ = false;
};

// Shows the dialog modally through the UI services; true when the password was given.
bool askStartupPassword(const std::string& stored, QWidget* parent = nullptr);

}  // namespace missiva
