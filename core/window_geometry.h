// Position, size and view of a browse window, kept in the settings file under a section named after
// the window (Form_adrs, Form_ges_cour, Form_parag, Form_Corresp, Form_codep).
#pragma once

#include <string_view>

#include "config.h"

namespace missiva {

struct WindowGeometry {
    int y_position = 0;
    int x_position = 0;
    int form_width = 640;
    int form_height = 480;
    int view_mode = 1;
    int vertical_bar = 0;   // default: half the data area's width minus 6
    int horizonal_bar = 0;  // default: half the data area's height minus 6
    int window_state = 1;
};

// The eight keys of the window's section, each missing or unreadable one by its default; the splitter
// defaults depend on the size of the window's data area.
WindowGeometry read_window_geometry(const Config& config, std::string_view section, int dataAreaWidth,
                                    int dataAreaHeight);

// Writes the eight keys in one replacement of the file.
void write_window_geometry(Config& config, std::string_view section, const WindowGeometry& geometry);

}  // namespace missiva
