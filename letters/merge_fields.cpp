// Merge fields: the catalogue of names and their values, the French date pattern, and the scan that
// replaces every code of a stored text. In RTF source a value goes in as RTF text, never as source.
#include "merge_fields.h"

#include <QLocale>
#include <array>

#include "config.h"
#include "dataset_layout.h"
#include "rtf_reader.h"
#include "rtf_writer.h"
#include "table.h"
#include "ui_services.h"

namespace missiva {
namespace {

bool isNameChar(QChar c) {
    const char16_t u = c.unicode();
    return (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || (u >= '0' && u <= '9') || u == '_';
}

// ASCII capitals only: an accented letter cannot be part of a name anyway.
QString asciiUpper(const QString& name) {
    QString upper = name;
    for (QChar& c : upper)
        if (c.unicode() >= 'a' && c.unicode() <= 'z') c = QChar(c.unicode() - ('a' - 'A'));
    return upper;
}

// A closed table still answers to the names of its known layout (with empty values), so a code of the
// address or letter file never stays in a text by accident.
std::vector<std::string> fieldNamesOf(dbase::Table& table) {
    std::vector<std::string> names;
    if (table.isOpen()) {
        for (const dbase::FieldDef& f : table.fields()) names.push_back(f.name);
        return names;
    }
    std::string file = table.tableName();
    if (const auto slash = file.find_last_of("/\\"); slash != std::string::npos) file.erase(0, slash + 1);
    const TableLayout* layout = findLayout(file);
    if (!layout) layout = findLayout(file + ".dbf");
    if (layout)
        for (const dbase::FieldDef& f : layout->fields) names.push_back(f.name);
    return names;
}

// The value of a field of the table's current row; empty when closed or without a current row.
std::optional<QString> tableValue(dbase::Table* table, const QString& upperName) {
    if (!table) return std::nullopt;
    const std::string wanted = upperName.toStdString();
    for (const std::string& name : fieldNamesOf(*table)) {
        if (!dbase::sameName(name, wanted) || name.size() != wanted.size()) continue;
        if (!table->isOpen() || table->recNo() == 0) return QString();
        return QString::fromStdString(table->value(name));
    }
    return std::nullopt;
}

QString ownerOrEmpty(const MergeSources& sources, int index) {
    return sources.owner ? ownerValue(*sources.owner, index) : QString();
}

QString twoDigits(int n) {
    return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0'));
}

}  // namespace

QStringList tableFieldNames(dbase::Table* table) {
    QStringList names;
    if (table)
        for (const std::string& name : fieldNamesOf(*table)) names << QString::fromStdString(name);
    return names;
}

const QStringList& ownerFieldNames() {
    static const QStringList names = {
        QStringLiteral("O_NOM"),      QStringLiteral("O_PRENOM"),   QStringLiteral("O_SOCIETE"),
        QStringLiteral("O_ADRESSE1"), QStringLiteral("O_ADRESSE2"), QStringLiteral("O_CODEP"),
        QStringLiteral("O_VILLE"),    QStringLiteral("O_PAYS"),     QStringLiteral("O_TELBUR1"),
        QStringLiteral("O_TELBUR2"),  QStringLiteral("O_FAXBUR"),   QStringLiteral("O_TELMOBI"),
        QStringLiteral("O_TELDOMI"),  QStringLiteral("O_EMAIL")};
    return names;
}

QString ownerValue(const Settings& settings, int index) {
    const std::array<const std::string*, 14> values = {
        &settings.nom,        &settings.prenom,    &settings.societe, &settings.adresse1,
        &settings.adresse2,   &settings.codep,     &settings.ville,   &settings.pays,
        &settings.tel_bur_1,  &settings.tel_bur_2, &settings.fax_bur, &settings.tel_mobile,
        &settings.tel_domici, &settings.email};
    if (index < 0 || index >= static_cast<int>(values.size())) return {};
    return QString::fromStdString(*values[static_cast<std::size_t>(index)]);
}

QString formatMergeDate(const QDateTime& when, const QString& frenchPattern) {
    QString pattern = frenchPattern;
    pattern.replace(QLatin1Char('j'), QLatin1Char('d'));
    pattern.replace(QLatin1Char('a'), QLatin1Char('y'));
    const QLocale french(QLocale::French);
    const QDate date = when.date();
    const QTime time = when.time();
    QString out;
    int i = 0;
    while (i < pattern.size()) {
        const QChar c = pattern[i];
        const QChar lower = c.toLower();
        // Quoted literals go out as they stand, without their quotes.
        if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
            const int close = static_cast<int>(pattern.indexOf(c, i + 1));
            const int end = close < 0 ? static_cast<int>(pattern.size()) : close;
            out += pattern.mid(i + 1, end - i - 1);
            i = end + 1;
            continue;
        }
        int run = 1;
        while (i + run < pattern.size() && pattern[i + run].toLower() == lower) ++run;
        if (lower == QLatin1Char('d')) {
            if (run == 1)
                out += QString::number(date.day());
            else if (run == 2)
                out += twoDigits(date.day());
            else if (run == 3)
                out += french.dayName(date.dayOfWeek(), QLocale::ShortFormat);
            else
                out += french.dayName(date.dayOfWeek(), QLocale::LongFormat);
        } else if (lower == QLatin1Char('m')) {
            if (run == 1)
                out += QString::number(date.month());
            else if (run == 2)
                out += twoDigits(date.month());
            else if (run == 3)
                out += french.monthName(date.month(), QLocale::ShortFormat);
            else
                out += french.monthName(date.month(), QLocale::LongFormat);
        } else if (lower == QLatin1Char('y')) {
            out += run <= 2 ? twoDigits(date.year() % 100) : QString::number(date.year());
        } else if (lower == QLatin1Char('h')) {
            out += run == 1 ? QString::number(time.hour()) : twoDigits(time.hour());
        } else if (lower == QLatin1Char('n')) {
            out += run == 1 ? QString::number(time.minute()) : twoDigits(time.minute());
        } else if (lower == QLatin1Char('s')) {
            out += run == 1 ? QString::number(time.second()) : twoDigits(time.second());
        } else if (c == QLatin1Char('/')) {
            // The French date separator.
            out += QString(run, QLatin1Char('/'));
        } else {
            out += pattern.mid(i, run);
        }
        i += run;
    }
    return out;
}

std::optional<QString> mergeValue(const QString& upperName, const MergeSources& sources) {
    if (upperName == QLatin1String("DATE")) {
        const QString pattern =
            sources.owner ? QString::fromStdString(sources.owner->format_date) : QStringLiteral("jjmmaa");
        // A caller that gives no moment gets the clock's.
        return formatMergeDate(sources.now.isValid() ? sources.now : ui().clock().now(), pattern);
    }
    if (upperName == QLatin1String("SUJET")) return sources.subject;
    const int owner = static_cast<int>(ownerFieldNames().indexOf(upperName));
    if (owner >= 0) return ownerOrEmpty(sources, owner);
    if (auto v = tableValue(sources.address, upperName)) return v;
    if (sources.dossier && sources.dossier->isOpen())
        if (auto v = tableValue(sources.dossier, upperName)) return v;
    return tableValue(sources.letter, upperName);
}

void replaceFields(QString& text, const MergeSources& sources) {
    const QByteArray bytes = text.toUtf8();
    const bool rtfSource =
        rtf::looksLikeRtf(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
    qsizetype pos = 0;
    for (;;) {
        const qsizetype h = text.indexOf(QLatin1Char('#'), pos);
        if (h < 0) return;
        qsizetype end = h + 1;
        while (end < text.size() && isNameChar(text[end])) ++end;
        const qsizetype nameLength = end - h - 1;
        const std::optional<QString> value =
            nameLength > 0 ? mergeValue(asciiUpper(text.mid(h + 1, nameLength)), sources) : std::nullopt;
        if (!value) {
            pos = nameLength > 0 ? h + nameLength : h + 1;
            continue;
        }
        const QString inserted =
            rtfSource ? QString::fromLatin1(rtf::escapeText(value->toStdString())) : *value;
        text.replace(h, nameLength + 1, inserted);
        if (!inserted.isEmpty())
            pos = h + inserted.size() - 1;
        else
            pos = h > 0 ? h - 1 : 0;
    }
}

}  // namespace missiva
