// Text conversions between the Simple MAPI component and the provider.
#include "mapi_text.h"

#include <algorithm>

#include <cstring>

namespace missiva::mapi_text {

std::string cut(const QString& text, qsizetype maxLength) {
    qsizetype units = 0;
    for (qsizetype characters = 0; units < text.size() && characters < maxLength; ++characters) {
        const bool pair = text.at(units).isHighSurrogate() && units + 1 < text.size() &&
                          text.at(units + 1).isLowSurrogate();
        units += pair ? 2 : 1;
    }
    return text.left(units).toStdString();
}

std::string utf8(const QString& text) {
    return text.toStdString();
}

QString fromProvider(const char* text) {
    return text ? QString::fromUtf8(text) : QString();
}

QString noteText(const QStringList& lines) {
    QString text;
    for (const QString& line : lines) text += line + QStringLiteral("\r\n");
    return text;
}

QStringList bodyLines(const QString& body) {
    QStringList lines;
    qsizetype start = 0;
    const qsizetype size = body.size();
    while (start < size) {
        qsizetype end = start;
        while (end < size && body.at(end) != QLatin1Char('\r') && body.at(end) != QLatin1Char('\n')) ++end;
        lines << body.mid(start, end - start);
        if (end < size && body.at(end) == QLatin1Char('\r') && end + 1 < size &&
            body.at(end + 1) == QLatin1Char('\n'))
            ++end;
        start = end + 1;
    }
    return lines;
}

namespace {

// The decimal number in characters [first, first + count) (counted from 0), or -1.
int number(const char* text, size_t length, size_t first, size_t count) {
    if (first + count > length) return -1;
    int value = 0;
    for (size_t i = first; i < first + count; ++i) {
        if (text[i] < '0' || text[i] > '9') return -1;
        value = value * 10 + (text[i] - '0');
    }
    return value;
}

}  // namespace

std::optional<QDateTime> receptionDate(const char* text) {
    if (!text) return std::nullopt;
    const size_t length = std::strlen(text);
    const int year = number(text, length, 0, 4);
    const int month = number(text, length, 5, 2);
    const int day = number(text, length, 8, 2);
    const int hour = number(text, length, 11, 2);
    const int minute = number(text, length, 14, 2);
    if (year < 0 || month < 0 || day < 0 || hour < 0 || minute < 0) return std::nullopt;
    const QDate date(year, month, day);
    const QTime time(hour, minute, 0, 0);
    if (!date.isValid() || !time.isValid()) return std::nullopt;
    return QDateTime(date, time);
}

QString fileNamePart(const QString& path) {
    // The letters keep paths in this system's "/" form as well as in the "\" form of older data sets.
    const qsizetype at = std::max({path.lastIndexOf(QLatin1Char('\\')), path.lastIndexOf(QLatin1Char(':')),
                                   path.lastIndexOf(QLatin1Char('/'))});
    return path.mid(at + 1);
}

}  // namespace missiva::mapi_text
