// The about box of the "A &Propos" menu entries: the product's picture, name and version.
#pragma once

#include <QDialog>

namespace missiva {

class TAboutBox : public QDialog {
    Q_OBJECT
public:
    explicit TAboutBox(QWidget* parent = nullptr);
};

// "Version  " (two blanks) followed by the program's version text.
QString versionLine();

// Shows the box modally through the UI services.
void showAboutBox(QWidget* parent = nullptr);

}  // namespace missiva
