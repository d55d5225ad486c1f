#include "platform/render.h"

#include "platform/cp437.h"

namespace tmar {
namespace {

// The PC numbers its colours blue = 1, green = 2, red = 4; ANSI numbers them red = 1,
// green = 2, blue = 4.
constexpr int ANSI_COLOUR[8] = {0, 4, 2, 6, 1, 5, 3, 7};

void append_cursor_position(std::string& out, int row, int column) {
    out += "\x1b[";
    out += std::to_string(row + 1);
    out += ';';
    out += std::to_string(column + 1);
    out += 'H';
}

// Whether the cell shows nothing but its background: the monochrome adapter draws attribute
// 00h (and 08h, 80h, 88h) as blank.
bool invisible(uint8_t attribute, const RenderOptions& options) {
    return options.monochrome && (attribute & 0x77) == 0;
}

}  // namespace

std::string no_colour_emphasis(uint8_t attribute) {
    const int foreground = attribute & 0x07;
    const bool intense = (attribute & 0x08) != 0;
    switch ((attribute >> 4) & 0x07) {
    case 0:  // black: text in a colour of its own, or bright, stands out
        return intense || (foreground != 0 && foreground != 7) ? ";1" : "";
    case 2: case 3: case 6: case 7:  // green, cyan, brown, grey: a light ground
        return ";7";
    case 4:  // red: an alarm
        return ";1";
    default:  // blue, magenta: a dark ground that marks out a region, as plain text does
        return "";
    }
}

std::string render_attribute(uint8_t attribute, const RenderOptions& options) {
    const int foreground = attribute & 0x07;
    const int background = (attribute >> 4) & 0x07;
    const bool intense = (attribute & 0x08) != 0;
    const bool blink = (attribute & 0x80) != 0;
    std::string sgr = "\x1b[0";
    if (options.monochrome) {
        if (intense) sgr += ";1";
        if (foreground == 1 && background == 0) sgr += ";4";
        if (background == 7 && foreground == 0) sgr += ";7";
    } else if (!options.colour) {
        sgr += no_colour_emphasis(attribute);
    } else {
        sgr += intense ? ";9" : ";3";
        sgr += static_cast<char>('0' + ANSI_COLOUR[foreground]);
        sgr += ";4";
        sgr += static_cast<char>('0' + ANSI_COLOUR[background]);
    }
    if (blink) sgr += ";5";
    sgr += 'm';
    return sgr;
}

void ScreenRenderer::set_options(const RenderOptions& options) {
    options_ = options;
    valid_ = false;
}

void ScreenRenderer::invalidate() { valid_ = false; }

void ScreenRenderer::append_glyph(std::string& out, uint8_t character, uint8_t attribute) const {
    if (invisible(attribute, options_)) {
        out += ' ';
    } else if (character >= 0x20 && character < 0x7F) {
        out += static_cast<char>(character);
    } else if (options_.utf8) {
        append_utf8(out, cp437_to_unicode(character));
    } else if (character >= 0x80) {
        append_cp437_ascii(out, character);
    } else {
        out += ' ';  // the glyphs of the control bytes have no ASCII stand-in
    }
}

std::string ScreenRenderer::update(const uint8_t* cells, int cursor_row, int cursor_column,
                                   int host_rows, int host_columns) {
    std::string out;
    const bool full = !valid_;
    if (full) out += "\x1b[0m\x1b[H\x1b[2J";
    const int rows = host_rows < VIDEO_ROWS ? host_rows : VIDEO_ROWS;
    const int columns = host_columns < VIDEO_COLUMNS ? host_columns : VIDEO_COLUMNS;
    int at_row = -1;         // where the terminal's cursor is while drawing (-1: unknown)
    int at_column = -1;
    int attribute_sent = -1;  // the attribute the terminal draws in (-1: unknown)
    bool drawing = false;
    for (int row = 0; row < rows; ++row) {
        for (int column = 0; column < columns; ++column) {
            const int index = row * VIDEO_COLUMNS + column;
            const uint8_t character = cells[index * 2];
            const uint8_t attribute = cells[index * 2 + 1];
            const uint16_t cell = static_cast<uint16_t>(character | (attribute << 8));
            if (!full && shown_[index] == cell) continue;
            shown_[index] = cell;
            if (!drawing) {
                out += "\x1b[?25l";  // no cursor wandering over the screen while it changes
                drawing = true;
            }
            if (at_row != row || at_column != column) append_cursor_position(out, row, column);
            if (attribute_sent != attribute) {
                out += render_attribute(attribute, options_);
                attribute_sent = attribute;
            }
            append_glyph(out, character, attribute);
            at_row = row;
            // After the last column the terminal's cursor waits to wrap: position anew.
            at_column = column + 1 < host_columns ? column + 1 : -1;
        }
    }
    valid_ = true;
    const bool cursor_moved = cursor_row != cursor_row_ || cursor_column != cursor_column_;
    if (drawing || cursor_moved || full) {
        if (at_row != cursor_row || at_column != cursor_column) {
            append_cursor_position(out, cursor_row, cursor_column);
        }
        if (drawing || full) out += "\x1b[?25h";
        cursor_row_ = cursor_row;
        cursor_column_ = cursor_column;
    }
    return out;
}

}  // namespace tmar
