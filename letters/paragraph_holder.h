// The stored form of a paragraph (CR LF lines, as memo fields keep it) and the lines of a plain holder
// (QPlainTextEdit keeps bare line feeds): the two conversions between them.
#pragma once

#include <QString>

namespace missiva {

inline QString toHolderLines(QString stored) {
    return stored.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
}

inline QString fromHolderLines(QString text) {
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    return text.replace(QStringLiteral("\n"), QStringLiteral("\r\n"));
}

}  // namespace missiva
