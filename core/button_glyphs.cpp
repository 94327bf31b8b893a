// Theme icons with bundled fallbacks for the browse windows' buttons.
#include "button_glyphs.h"

#include <QFile>

// The resources live in a static library: nothing would pull them into the program without this call.
static void initIconResources() {
    Q_INIT_RESOURCE(icons);
}

namespace missiva {

namespace {

QString bundledPath(const QString& name) {
    static const bool loaded = (initIconResources(), true);
    (void)loaded;
    return QStringLiteral(":/icons/%1.png").arg(name);
}

}  // namespace

bool hasBundledGlyph(const QString& name) {
    return !name.isEmpty() && QFile::exists(bundledPath(name));
}

QIcon buttonGlyph(const QString& name) {
    // A theme may list an icon only as SVG, which this Qt cannot always draw: a theme icon counts only
    // when it gives a picture at the button's size.
    QIcon themed = QIcon::fromTheme(name);
    if (!themed.isNull() && !themed.pixmap(24, 24).isNull()) return themed;
    if (hasBundledGlyph(name)) return QIcon(bundledPath(name));
    return themed;
}

}  // namespace missiva
