#pragma once
// The side panel's button glyphs and the tray icon, drawn by the station itself so they stay
// crisp at any size.
#include <QIcon>

namespace vc {

enum class Glyph { Minimize, Maximize, Exit, Map, Grid4, Grid9, Grid16, Setup, Station };

QIcon glyphIcon(Glyph glyph, int size = 28);

}  // namespace vc
