// The "|" pair functions of the Simple MAPI component.
#include "mapi_pairs.h"

namespace missiva {

QString TakeToken(QString& text, const QString& separator) {
    const qsizetype at = separator.isEmpty() ? -1 : text.indexOf(separator);
    if (at < 0) {
        QString whole = text;
        text.clear();
        return whole;
    }
    QString head = text.left(at);
    text.remove(0, at + separator.size());
    return head;
}

QString PairHead(const QString& text) {
    const qsizetype at = text.indexOf(QLatin1Char('|'));
    return at < 0 ? text : text.left(at);
}

QString PairTail(const QString& text) {
    const qsizetype at = text.indexOf(QLatin1Char('|'));
    return at < 0 ? QString() : text.mid(at + 1);
}

}  // namespace missiva
