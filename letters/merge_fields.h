// Merge fields: "#" and a name standing for a value of the current correspondent, dossier or letter, of
// the owner of the program, or for today's date, replaced inside the stored form of a text.
#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <optional>

namespace dbase {
class Table;
}

namespace missiva {

struct Settings;

// What a replacement reads, at the moment of the call.
struct MergeSources {
    dbase::Table* address = nullptr;  // Table_adrs; its current row
    dbase::Table* dossier = nullptr;  // Table_doss, only while a dossier table is open
    dbase::Table* letter = nullptr;   // Table_cour
    QString subject;                  // the letter editor's subject box
    const Settings* owner = nullptr;  // Proprietaire values and Divers/format_date
    QDateTime now;
};

// The owner's fourteen field names, O_NOM .. O_EMAIL, in catalogue order, and their values.
const QStringList& ownerFieldNames();
QString ownerValue(const Settings& settings, int index);

// The field names a table's codes answer to, in table order: those of the open table, or of its known
// layout while it is closed (they then give empty values); none for a null table.
QStringList tableFieldNames(dbase::Table* table);

// Formats a date with the French pattern letters of Divers/format_date ("jjmmaa" gives 050398).
QString formatMergeDate(const QDateTime& when, const QString& frenchPattern);

// The value of one catalogue name (ASCII capitals), or nothing when the name is not in the catalogue.
std::optional<QString> mergeValue(const QString& upperName, const MergeSources& sources);

// Replaces every recognised field of `text` (the stored form of a text), with the catalogue order and
// restart positions of the scan. In RTF source a value is written as RTF text (backslash and braces
// escaped, characters beyond ASCII encoded), so that no value can break the letter.
void replaceFields(QString& text, const MergeSources& sources);

}  // namespace missiva
