// Glyphs of the browse windows' buttons: the desktop icon theme's icon of a freedesktop name, or the
// bundled drawing of that name (data/icons, compiled in through icons.qrc) so that no button is blank.
#pragma once

#include <QIcon>
#include <QString>

namespace missiva {

// The theme's icon `name` ("list-add", "go-next"...), else the bundled one; a null icon only for a name
// that is neither in the theme nor bundled.
QIcon buttonGlyph(const QString& name);

// Whether a drawing of `name` is bundled with the program.
bool hasBundledGlyph(const QString& name);

}  // namespace missiva
