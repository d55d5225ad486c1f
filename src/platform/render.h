// Rendering of the emulated PC text screen (video.h) on a host terminal that understands the
// xterm/VT100 control sequences (every terminal the stations use does: xterm, GNOME and KDE
// terminals, the Linux console, PuTTY, tmux). It keeps what the terminal shows, so each update
// sends only the cells that changed, and the cursor placement.
//
// Pure: it builds the bytes and sends nothing itself.
#pragma once

#include <cstdint>
#include <string>

#include "platform/video.h"

namespace tmar {

struct RenderOptions {
    bool utf8 = true;         // code page 437 as UTF-8; otherwise ASCII stand-ins above 7Fh
    bool colour = true;       // false (NO_COLOR): attributes as bold and reverse only
    bool monochrome = false;  // the monochrome adapter's attributes (underline, bright, reverse)
};

// Without colours (NO_COLOR) what the colours set apart must still stand out, and only that:
// a light ground (green, cyan, brown, grey, the grounds of selections and input fields) is
// reverse; a red ground (an alarm) and bright or coloured text on black are bold; a dark ground
// that only marks out a region (blue, magenta: the inside of a window) is plain. The SGR
// parameters for that, each with its leading ";".
std::string no_colour_emphasis(uint8_t attribute);

// The SGR sequence ("ESC [ ... m") that shows a PC attribute byte, starting from SGR 0.
std::string render_attribute(uint8_t attribute, const RenderOptions& options);

class ScreenRenderer {
public:
    void set_options(const RenderOptions& options);

    // The bytes that bring the terminal from what it shows to `cells` (VIDEO_PAGE_BYTES of
    // character and attribute) with the cursor at (cursor_row, cursor_column). Cells beyond
    // the terminal's size are left out. Empty when nothing changed.
    std::string update(const uint8_t* cells, int cursor_row, int cursor_column,
                       int host_rows, int host_columns);

    // What the terminal shows is unknown (resized, cleared, left): the next update clears the
    // terminal and sends every cell.
    void invalidate();

private:
    void append_glyph(std::string& out, uint8_t character, uint8_t attribute) const;

    RenderOptions options_;
    bool valid_ = false;
    uint16_t shown_[VIDEO_ROWS * VIDEO_COLUMNS] = {};
    int cursor_row_ = -1;
    int cursor_column_ = -1;
};

}  // namespace tmar
