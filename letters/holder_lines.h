// The lines of a memo field (CR LF, as dBase memos keep a letter, a paragraph or a list of attached
// files) and those of a plain holder (QPlainTextEdit keeps bare line feeds): the two conversions.
#pragma once

#include <QString>
#include <string>

namespace missiva {

inline QString toHolderLines(QString stored) {
    return stored.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
}

inline QString fromHolderLines(QString text) {
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    return text.replace(QStringLiteral("\n"), QStringLiteral("\r\n"));
}

inline QString toHolderLines(const std::string& memo) {
    return toHolderLines(QString::fromStdString(memo));
}

}  // namespace missiva
