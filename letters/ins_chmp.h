// The field dialog of the letter editor: four lists (the owner, the address table, the dossier table
// while one is open, the letter), and the text it leaves for the editor to insert: the value itself
// while a letter is being modified (editor mode 1), the code otherwise.
#pragma once

#include <QDialog>
#include <QString>

#include "merge_fields.h"

class QListWidget;
class QLabel;
class QToolButton;
class QKeyEvent;

namespace missiva {

class TForm_ins_chmp : public QDialog {
    Q_OBJECT
public:
    TForm_ins_chmp(const MergeSources& sources, int editorMode, QWidget* parent = nullptr);

    // The text to insert at the caret; empty when abandoned or when nothing was selected.
    QString insertion() const { return insertion_; }

    QListWidget* ListBox_vous = nullptr;
    QListWidget* ListBox_adrs = nullptr;
    QListWidget* ListBox_doss = nullptr;
    QListWidget* ListBox_cour = nullptr;
    QToolButton* SpeedButton1 = nullptr;  // "Ok"
    QToolButton* SpeedButton2 = nullptr;  // "Abandon"

    QLabel* Label_vous = nullptr;  // "Vous ....."
    QLabel* Label_adrs = nullptr;  // "Fichier Adresse"
    QLabel* Label_doss = nullptr;  // "Fichier Dossiers"
    QLabel* Label_cour = nullptr;  // "Fichier Courriers"

protected:
    void keyPressEvent(QKeyEvent* event) override;  // F1: help context 17

private:
    void insertFrom(QListWidget* list);  // the list's selected item, then closes
    QString textFor(QListWidget* list, int row) const;
    void SpeedButton1Click();
    QListWidget* focusedList() const;

    MergeSources sources_;
    int mode_;
    QString insertion_;
};

// Shows the dialog modally through the UI services and returns what to insert (empty: nothing).
QString chooseMergeField(const MergeSources& sources, int editorMode, QWidget* parent = nullptr);

}  // namespace missiva
