/*
 * Emulates enough of an xterm to turn a program's output bytes into a grid of characters with
 * attributes. feed() is a state machine run one byte at a time; its state, parameters and
 * half-read UTF-8 character live in members, so a sequence may be split between two calls.
 * Characters go to print(), control codes to control(), and sequences to escape() or csi(), which
 * move the cursor, scroll, erase or set the attributes that later characters take. cells_ is the
 * grid on view, and readers such as row_text() and contains() look at it alone.
 */
#include "support/terminal_screen.h"

#include <algorithm>
#include <cstdlib>

namespace pty {
namespace {

void append_utf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

// ANSI colour numbers back to the PC's (red = 1 there is red = 4 here).
constexpr int PC_COLOUR[8] = {0, 4, 2, 6, 1, 5, 3, 7};

}  // namespace

// Packs the colours as a PC text attribute: foreground in bits 0-3, background in bits 4-6, blink
// in bit 7. Foreground 9 on background 4 gives (4 | 8) | (1 << 4) = 0x1C. A bright background
// loses its brightness, and bold sets the same bit 3 as a bright foreground.
uint8_t Cell::pc_attribute() const {
    const int foreground = attributes.foreground;
    const int background = attributes.background;
    int pc = 0;
    if (foreground == DEFAULT_COLOUR) {
        pc = 0x07;
    } else if (foreground < 16) {
        pc = PC_COLOUR[foreground & 7] | (foreground >= 8 ? 0x08 : 0);
    }
    if (background != DEFAULT_COLOUR && background < 16) pc |= PC_COLOUR[background & 7] << 4;
    if (attributes.bold) pc |= 0x08;
    if (attributes.blink) pc |= 0x80;
    return static_cast<uint8_t>(pc);
}

TerminalScreen::TerminalScreen(int rows, int columns)
    : rows_(rows), columns_(columns), cells_(static_cast<size_t>(rows * columns)),
      other_cells_(static_cast<size_t>(rows * columns)), bottom_margin_(rows - 1) {}

void TerminalScreen::resize(int rows, int columns) {
    // Copies the part both sizes share, from the top left corner. It indexes the old grid by rows_
    // and columns_, so both grids must be converted before those change.
    auto keep = [&](const std::vector<Cell>& old) {
        std::vector<Cell> cells(static_cast<size_t>(rows * columns));
        for (int r = 0; r < std::min(rows, rows_); ++r) {
            for (int c = 0; c < std::min(columns, columns_); ++c) {
                cells[static_cast<size_t>(r * columns + c)] = old[static_cast<size_t>(r * columns_ + c)];
            }
        }
        return cells;
    };
    cells_ = keep(cells_);
    other_cells_ = keep(other_cells_);
    rows_ = rows;
    columns_ = columns;
    top_margin_ = 0;
    bottom_margin_ = rows - 1;
    row_ = std::min(row_, rows - 1);
    column_ = std::min(column_, columns - 1);
    wrap_pending_ = false;
}

Cell& TerminalScreen::at(int row, int column) {
    return cells_[static_cast<size_t>(row * columns_ + column)];
}

const Cell& TerminalScreen::cell(int row, int column) const {
    return cells_.at(static_cast<size_t>(row * columns_ + column));
}

Cell TerminalScreen::blank() const {
    Cell cell;
    cell.attributes.background = attributes_.background;  // erasing paints the background
    return cell;
}

// Trailing blanks are dropped, so a blank row gives an empty text.
std::string TerminalScreen::row_text(int row) const {
    std::string text;
    int last = columns_ - 1;
    while (last >= 0 && cell(row, last).character == U' ') --last;
    for (int column = 0; column <= last; ++column) append_utf8(text, cell(row, column).character);
    return text;
}

std::vector<std::string> TerminalScreen::text() const {
    std::vector<std::string> lines;
    for (int row = 0; row < rows_; ++row) lines.push_back(row_text(row));
    return lines;
}

// Each row is searched alone: a text that wraps onto the next row is not found.
bool TerminalScreen::contains(std::string_view wanted) const {
    for (int row = 0; row < rows_; ++row) {
        if (row_text(row).find(wanted) != std::string::npos) return true;
    }
    return false;
}

std::string TerminalScreen::dump() const {
    std::string out = "screen " + std::to_string(rows_) + "x" + std::to_string(columns_) + ", cursor at " +
                      std::to_string(row_) + "," + std::to_string(column_) + ":\n";
    for (int row = 0; row < rows_; ++row) {
        const std::string number = std::to_string(row);
        out += std::string(3 - std::min<size_t>(3, number.size()), ' ') + number + "|" + row_text(row) + "\n";
    }
    return out;
}

void TerminalScreen::feed(std::string_view bytes) {
    for (const char signed_byte : bytes) {
        const auto byte = static_cast<uint8_t>(signed_byte);
        switch (state_) {
        case State::GROUND:
            // A character is half read. A byte of another kind breaks it off: U+FFFD is shown in
            // its place, and the byte is then handled below in its own right, so an ESC there
            // still starts a sequence.
            if (continuation_left_ > 0) {
                if ((byte & 0xC0) == 0x80) {
                    code_point_ = (code_point_ << 6) | (byte & 0x3F);
                    if (--continuation_left_ == 0) print(code_point_);
                    continue;
                }
                continuation_left_ = 0;
                print(U'\uFFFD');
            }
            if (byte == 0x1B) {
                state_ = State::ESCAPE;
            } else if (byte < 0x20 || byte == 0x7F) {
                control(byte);
            } else if (byte < 0x80) {
                print(byte);
            } else if (byte >= 0xC2 && byte <= 0xF4) {
                // The lead byte tells how many bytes follow, and the mask keeps its payload bits.
                // For E2 82 AC two follow: E2 & 0x0F = 2, then (2 << 6) | 2 = 0x82, then (0x82 <<
                // 6) | 0x2C = 0x20AC.
                continuation_left_ = byte >= 0xF0 ? 3 : byte >= 0xE0 ? 2 : 1;
                code_point_ = byte & (0x3F >> continuation_left_);
            } else {
                print(U'\uFFFD');  // not UTF-8: the byte a program should not have sent
            }
            break;
        case State::ESCAPE:
            escape(byte);
            break;
        case State::ESCAPE_SKIP_ONE:
            // Swallows the byte after ESC ( and its like; otherwise the B of ESC ( B would show on
            // the screen.
            state_ = State::GROUND;
            break;
        case State::CSI:
            if (byte >= 0x40 && byte <= 0x7E) {
                state_ = State::GROUND;
                csi(byte);
            } else if (byte == '?' || byte == '>' || byte == '=') {
                private_marker_ = true;
            } else if (byte < 0x20) {
                control(byte);
            } else {
                params_ += static_cast<char>(byte);
            }
            break;
        case State::OSC:
            if (byte == 0x07) state_ = State::GROUND;
            if (byte == 0x1B) state_ = State::OSC_ESCAPE;
            break;
        case State::OSC_ESCAPE:
            state_ = byte == '\\' ? State::GROUND : State::OSC;
            break;
        }
    }
}

// The wrap is put off: a character in the last column leaves the cursor there, and the next one
// moves to a new row. This lets a program fill the bottom right cell without scrolling the screen.
// With autowrap off, further characters overwrite the last cell.
void TerminalScreen::print(char32_t character) {
    if (wrap_pending_ && autowrap_) {
        column_ = 0;
        line_feed();
    }
    wrap_pending_ = false;
    Cell& target = at(row_, column_);
    target.character = character;
    target.attributes = attributes_;
    if (column_ + 1 < columns_) {
        ++column_;
    } else {
        wrap_pending_ = true;
    }
}

void TerminalScreen::control(uint8_t byte) {
    switch (byte) {
    case 0x07: ++bells_; break;
    case 0x08:
        if (column_ > 0) --column_;
        wrap_pending_ = false;
        break;
    case 0x09:
        // The next multiple of 8: column 5 goes to 8, while column 78 of 80 stops at 79.
        column_ = std::min(columns_ - 1, (column_ / 8 + 1) * 8);
        wrap_pending_ = false;
        break;
    case 0x0A: case 0x0B: case 0x0C:
        line_feed();
        wrap_pending_ = false;
        break;
    case 0x0D:
        column_ = 0;
        wrap_pending_ = false;
        break;
    default: break;
    }
}

void TerminalScreen::escape(uint8_t byte) {
    state_ = State::GROUND;
    switch (byte) {
    case '[':
        state_ = State::CSI;
        params_.clear();
        private_marker_ = false;
        break;
    case ']': state_ = State::OSC; break;
    case '(': case ')': case '*': case '+': case '#': state_ = State::ESCAPE_SKIP_ONE; break;
    // One saved position serves ESC 7, CSI s and the switch to the alternate screen; a later save
    // replaces an earlier one.
    case '7':
        saved_row_ = row_;
        saved_column_ = column_;
        break;
    case '8':
        row_ = saved_row_;
        column_ = saved_column_;
        wrap_pending_ = false;
        break;
    case 'D': line_feed(); break;
    case 'E':
        column_ = 0;
        line_feed();
        break;
    case 'M': reverse_line_feed(); break;
    case 'c': {
        const int rows = rows_;
        const int columns = columns_;
        // The bell count is carried over the full reset, so bells rung before it still count.
        const int bells = bells_;
        *this = TerminalScreen(rows, columns);
        bells_ = bells;
        break;
    }
    default: break;  // ESC = and ESC > (keypad modes) and the like change nothing shown
    }
}

// A parameter left out and a 0 both give the fallback: CSI H and CSI 0;0H both mean row 1, column
// 1.
int TerminalScreen::parameter(size_t index, int fallback) const {
    if (index >= numbers_.size() || numbers_[index] <= 0) return fallback;
    return numbers_[index];
}

void TerminalScreen::csi(uint8_t final_byte) {
    numbers_.clear();
    std::string number;
    // The added semicolon closes the last number. An empty place counts as 0, so ";5" gives 0 and
    // 5.
    for (char c : params_ + ";") {
        if (c == ';' || c == ':') {
            numbers_.push_back(number.empty() ? 0 : std::atoi(number.c_str()));
            number.clear();
        } else if (c >= '0' && c <= '9') {
            number += c;
        }
    }
    if (params_.empty()) numbers_.clear();
    const int n = parameter(0, 1);
    // The cursor may move, so a put-off wrap is dropped. A colour change must keep it, or text
    // that changes colour at the right edge would overwrite the last cell instead of wrapping.
    if (final_byte != 'm') wrap_pending_ = false;
    if (private_marker_) {
        const bool on = final_byte == 'h';
        if (final_byte != 'h' && final_byte != 'l') return;
        for (int mode : numbers_) {
            if (mode == 25) cursor_visible_ = on;
            if (mode == 7) autowrap_ = on;
            if (mode == 1049 || mode == 1047 || mode == 47) set_alternate(on);
        }
        return;
    }
    switch (final_byte) {
    // Starting at or below the top margin, the cursor stops there; starting above it, at row 0.
    // With the top margin at 5, moving up 4 from row 7 gives 5, and from row 3 gives 0. B mirrors
    // this at the bottom margin.
    case 'A': row_ = std::max(row_ < top_margin_ ? 0 : top_margin_, row_ - n); break;
    case 'B': case 'e': row_ = std::min(row_ > bottom_margin_ ? rows_ - 1 : bottom_margin_, row_ + n); break;
    case 'C': case 'a': column_ = std::min(columns_ - 1, column_ + n); break;
    case 'D': column_ = std::max(0, column_ - n); break;
    case 'E':
        row_ = std::min(rows_ - 1, row_ + n);
        column_ = 0;
        break;
    case 'F':
        row_ = std::max(0, row_ - n);
        column_ = 0;
        break;
    case 'G': case '`': column_ = std::clamp(n - 1, 0, columns_ - 1); break;
    case 'd': row_ = std::clamp(n - 1, 0, rows_ - 1); break;
    case 'H': case 'f':
        // Positions arrive counted from 1 and are kept from 0; one beyond the screen is held at
        // its edge.
        row_ = std::clamp(parameter(0, 1) - 1, 0, rows_ - 1);
        column_ = std::clamp(parameter(1, 1) - 1, 0, columns_ - 1);
        break;
    case 'J': {
        const int mode = numbers_.empty() ? 0 : numbers_[0];
        // Modes 0 and 1 both take in the cursor's own cell, and the cursor stays where it is.
        if (mode == 0) {
            erase(row_, column_, columns_ - 1);
            for (int r = row_ + 1; r < rows_; ++r) erase(r, 0, columns_ - 1);
        } else if (mode == 1) {
            for (int r = 0; r < row_; ++r) erase(r, 0, columns_ - 1);
            erase(row_, 0, column_);
        } else {
            for (int r = 0; r < rows_; ++r) erase(r, 0, columns_ - 1);
        }
        break;
    }
    case 'K': {
        const int mode = numbers_.empty() ? 0 : numbers_[0];
        if (mode == 0) erase(row_, column_, columns_ - 1);
        if (mode == 1) erase(row_, 0, column_);
        if (mode == 2) erase(row_, 0, columns_ - 1);
        break;
    }
    case 'X': erase(row_, column_, std::min(columns_ - 1, column_ + n - 1)); break;
    case 'P':
        for (int i = 0; i < n; ++i) {
            // Copies from left to right so that each cell is read before it is overwritten;
            // insertion below runs from the right for the same reason.
            for (int c = column_; c + 1 < columns_; ++c) at(row_, c) = at(row_, c + 1);
            at(row_, columns_ - 1) = blank();
        }
        break;
    case '@':
        for (int i = 0; i < n; ++i) {
            for (int c = columns_ - 1; c > column_; --c) at(row_, c) = at(row_, c - 1);
            at(row_, column_) = blank();
        }
        break;
    case 'L':
        // Inserts lines by scrolling just the part from the cursor's row to the bottom margin, so
        // the rows above stay. Outside the margins nothing happens.
        if (row_ >= top_margin_ && row_ <= bottom_margin_) scroll_down(row_, bottom_margin_, n);
        break;
    case 'M':
        if (row_ >= top_margin_ && row_ <= bottom_margin_) scroll_up(row_, bottom_margin_, n);
        break;
    case 'S': scroll_up(top_margin_, bottom_margin_, n); break;
    case 'T': scroll_down(top_margin_, bottom_margin_, n); break;
    case 'r':
        top_margin_ = std::clamp(parameter(0, 1) - 1, 0, rows_ - 1);
        bottom_margin_ = std::clamp(parameter(1, rows_) - 1, 0, rows_ - 1);
        // A region of fewer than two rows, such as 5;5, is replaced by the whole screen.
        if (top_margin_ >= bottom_margin_) {
            top_margin_ = 0;
            bottom_margin_ = rows_ - 1;
        }
        row_ = 0;
        column_ = 0;
        break;
    case 's':
        saved_row_ = row_;
        saved_column_ = column_;
        break;
    case 'u':
        row_ = saved_row_;
        column_ = saved_column_;
        break;
    case 'm': sgr(); break;
    default: break;  // queries and modes that change nothing shown
    }
}

void TerminalScreen::sgr() {
    if (numbers_.empty()) numbers_.push_back(0);
    for (size_t i = 0; i < numbers_.size(); ++i) {
        const int code = numbers_[i];
        if (code == 0) {
            attributes_ = CellAttributes{};
        } else if (code == 1) {
            attributes_.bold = true;
        } else if (code == 4) {
            attributes_.underline = true;
        } else if (code == 5 || code == 6) {
            attributes_.blink = true;
        } else if (code == 7) {
            attributes_.reverse = true;
        } else if (code == 22) {
            attributes_.bold = false;
        } else if (code == 24) {
            attributes_.underline = false;
        } else if (code == 25) {
            attributes_.blink = false;
        } else if (code == 27) {
            attributes_.reverse = false;
        } else if (code >= 30 && code <= 37) {
            attributes_.foreground = code - 30;
        } else if (code == 39) {
            attributes_.foreground = DEFAULT_COLOUR;
        } else if (code >= 40 && code <= 47) {
            attributes_.background = code - 40;
        } else if (code == 49) {
            attributes_.background = DEFAULT_COLOUR;
        } else if (code >= 90 && code <= 97) {
            attributes_.foreground = code - 90 + 8;
        } else if (code >= 100 && code <= 107) {
            attributes_.background = code - 100 + 8;
        } else if ((code == 38 || code == 48) && i + 1 < numbers_.size()) {
            // The numbers after 38 or 48 belong to the colour and must be skipped. In 38;5;12 the
            // 5 would otherwise turn on blinking; i += 2 and the loop's own step land on the code
            // after 12.
            int colour = DEFAULT_COLOUR;
            if (numbers_[i + 1] == 5 && i + 2 < numbers_.size()) {
                colour = numbers_[i + 2];
                i += 2;
            } else if (numbers_[i + 1] == 2 && i + 4 < numbers_.size()) {
                i += 4;  // true colour: kept as "some colour", which no test of ours needs
                colour = 255;
            }
            (code == 38 ? attributes_.foreground : attributes_.background) = colour;
        }
    }
}

// Scrolls when the cursor is on the bottom margin itself. Below the margin it moves down as far as
// the last row and leaves the region untouched.
void TerminalScreen::line_feed() {
    if (row_ == bottom_margin_) {
        scroll_up(top_margin_, bottom_margin_, 1);
    } else if (row_ + 1 < rows_) {
        ++row_;
    }
}

void TerminalScreen::reverse_line_feed() {
    if (row_ == top_margin_) {
        scroll_down(top_margin_, bottom_margin_, 1);
    } else if (row_ > 0) {
        --row_;
    }
}

void TerminalScreen::scroll_up(int top, int bottom, int count) {
    for (int i = 0; i < count; ++i) {
        // Runs from the top so that each row is copied before it is overwritten; scroll_down runs
        // from the bottom instead.
        for (int r = top; r < bottom; ++r) {
            for (int c = 0; c < columns_; ++c) at(r, c) = at(r + 1, c);
        }
        erase(bottom, 0, columns_ - 1);
    }
}

void TerminalScreen::scroll_down(int top, int bottom, int count) {
    for (int i = 0; i < count; ++i) {
        for (int r = bottom; r > top; --r) {
            for (int c = 0; c < columns_; ++c) at(r, c) = at(r - 1, c);
        }
        erase(top, 0, columns_ - 1);
    }
}

void TerminalScreen::erase(int row, int from_column, int to_column) {
    for (int c = std::max(0, from_column); c <= to_column && c < columns_; ++c) at(row, c) = blank();
}

void TerminalScreen::set_alternate(bool on) {
    // A repeated request must do nothing: a second swap would bring the other screen back into
    // view.
    if (alternate_ == on) return;
    alternate_ = on;
    // After the swap cells_ is the screen coming into view, so drawing needs no case for the
    // alternate one. Going in, that screen is blanked and the cursor keeps its place; coming back,
    // the old contents reappear and the cursor goes to the saved position.
    std::swap(cells_, other_cells_);
    if (on) {
        saved_row_ = row_;
        saved_column_ = column_;
        for (Cell& cell : cells_) cell = Cell{};
    } else {
        row_ = saved_row_;
        column_ = saved_column_;
    }
}

}  // namespace pty
