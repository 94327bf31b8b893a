// The geometry section of a browse window: Y_Position, X_Position, Form_Width, Form_Height, View_Mode,
// Vertical_Bar, Horizonal_Bar (so spelled in every file ever written), WindowState.
#include "window_geometry.h"

#include <string>
#include <vector>

namespace missiva {

WindowGeometry read_window_geometry(const Config& config, std::string_view section, int dataAreaWidth,
                                    int dataAreaHeight) {
    WindowGeometry g;
    g.y_position = config.readInteger(section, "Y_Position", g.y_position);
    g.x_position = config.readInteger(section, "X_Position", g.x_position);
    g.form_width = config.readInteger(section, "Form_Width", g.form_width);
    g.form_height = config.readInteger(section, "Form_Height", g.form_height);
    g.view_mode = config.readInteger(section, "View_Mode", g.view_mode);
    g.vertical_bar = config.readInteger(section, "Vertical_Bar", dataAreaWidth / 2 - 6);
    g.horizonal_bar = config.readInteger(section, "Horizonal_Bar", dataAreaHeight / 2 - 6);
    g.window_state = config.readInteger(section, "WindowState", g.window_state);
    return g;
}

void write_window_geometry(Config& config, std::string_view section, const WindowGeometry& g) {
    std::string name(section);
    std::vector<IniEntry> entries = {
        {name, "Y_Position", std::to_string(g.y_position)},
        {name, "X_Position", std::to_string(g.x_position)},
        {name, "Form_Width", std::to_string(g.form_width)},
        {name, "Form_Height", std::to_string(g.form_height)},
        {name, "View_Mode", std::to_string(g.view_mode)},
        {name, "Vertical_Bar", std::to_string(g.vertical_bar)},
        {name, "Horizonal_Bar", std::to_string(g.horizonal_bar)},
        {name, "WindowState", std::to_string(g.window_state)},
    };
    config.write(entries);
}

}  // namespace missiva
