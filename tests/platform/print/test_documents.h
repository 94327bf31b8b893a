// Letters made for the printing tests: Arial 10 paragraphs, indents given in points and kept in the
// document as the editor keeps them (pixels at 96 dpi).
#pragma once

#include <QFont>
#include <QString>
#include <QStringList>
#include <QTextBlockFormat>
#include <QTextCursor>
#include <QTextDocument>
#include <memory>

namespace missiva::test {

struct Indents {
    double left = 0, right = 0, first = 0;  // points
    Qt::Alignment alignment = Qt::AlignLeft;
};

inline double pixels96(double points) {
    return points * 96.0 / 72.0;
}

inline QFont letterFont() {
    QFont font(QStringLiteral("Arial"));
    font.setPointSize(10);
    return font;
}

// One paragraph for each text, with the same indents.
inline std::unique_ptr<QTextDocument> letter(const QStringList& paragraphs, const Indents& indents = {}) {
    auto document = std::make_unique<QTextDocument>();
    document->setDefaultFont(letterFont());
    QTextCursor cursor(document.get());
    QTextBlockFormat format;
    format.setLeftMargin(pixels96(indents.left));
    format.setRightMargin(pixels96(indents.right));
    format.setTextIndent(pixels96(indents.first));
    format.setAlignment(indents.alignment);
    QTextCharFormat characters;
    characters.setFont(letterFont());
    for (qsizetype i = 0; i < paragraphs.size(); ++i) {
        if (i == 0)
            cursor.setBlockFormat(format);
        else
            cursor.insertBlock(format);
        cursor.insertText(paragraphs[i], characters);
    }
    return document;
}

// "Ligne 0001" to "Ligne N", one paragraph each.
inline QStringList numberedLines(int count) {
    QStringList lines;
    for (int i = 1; i <= count; ++i) lines << QStringLiteral("Ligne %1").arg(i, 4, 10, QLatin1Char('0'));
    return lines;
}

// The words "Ligne" and the numbers expected back, in order.
inline QStringList numberedWords(int count) {
    QStringList words;
    for (const QString& line : numberedLines(count)) words << line.split(QLatin1Char(' '));
    return words;
}

// A long paragraph of short words, so that every line but the last comes close to the right edge.
inline QString longParagraph(int words) {
    QStringList out;
    for (int i = 0; i < words; ++i) out << QStringLiteral("mot%1").arg(i % 10);
    return out.join(QLatin1Char(' '));
}

}  // namespace missiva::test
