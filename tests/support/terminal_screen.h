// A small terminal of our own for the tests: it interprets what programs send to an xterm-like
// terminal (the renderer of the PC screen and the ANSI terminal type's sequences) into rows of
// cells, each a character with colours, bold, underline, blink and reverse. It knows cursor
// addressing and movement, erasing, insert and delete, scrolling regions, SGR with the 8, 16
// and 256 colour forms, the alternate screen, cursor visibility and UTF-8.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace pty {

constexpr int DEFAULT_COLOUR = -1;

struct CellAttributes {
    int foreground = DEFAULT_COLOUR;  // 0-7 ANSI colours, 8-15 their bright forms, 16-255 more
    int background = DEFAULT_COLOUR;
    bool bold = false;
    bool underline = false;
    bool blink = false;
    bool reverse = false;
    bool operator==(const CellAttributes&) const = default;
};

struct Cell {
    char32_t character = U' ';
    CellAttributes attributes;
    // The PC attribute byte these colours stand for (default colours count as light grey on
    // black), so tests of the PC screen can compare with the attribute bytes written.
    uint8_t pc_attribute() const;
    bool operator==(const Cell&) const = default;
};

class TerminalScreen {
public:
    TerminalScreen(int rows, int columns);

    void feed(std::string_view bytes);
    void resize(int rows, int columns);

    int rows() const { return rows_; }
    int columns() const { return columns_; }
    const Cell& cell(int row, int column) const;
    // The row as UTF-8 text, trailing blanks removed.
    std::string row_text(int row) const;
    std::vector<std::string> text() const;
    bool contains(std::string_view text) const;
    // Every row numbered, with the cursor, for failure messages.
    std::string dump() const;

    int cursor_row() const { return row_; }
    int cursor_column() const { return column_; }
    bool cursor_visible() const { return cursor_visible_; }
    bool alternate_screen() const { return alternate_; }
    const CellAttributes& current_attributes() const { return attributes_; }
    int bells() const { return bells_; }

private:
    enum class State { GROUND, ESCAPE, ESCAPE_SKIP_ONE, CSI, OSC, OSC_ESCAPE };

    Cell& at(int row, int column);
    Cell blank() const;
    void print(char32_t character);
    void control(uint8_t byte);
    void escape(uint8_t byte);
    void csi(uint8_t final_byte);
    void sgr();
    void line_feed();
    void reverse_line_feed();
    void scroll_up(int top, int bottom, int count);
    void scroll_down(int top, int bottom, int count);
    void erase(int row, int from_column, int to_column);
    void set_alternate(bool on);
    int parameter(size_t index, int fallback) const;

    int rows_;
    int columns_;
    std::vector<Cell> cells_;
    std::vector<Cell> other_cells_;  // the screen not shown (main or alternate)
    int row_ = 0;
    int column_ = 0;
    bool wrap_pending_ = false;
    bool autowrap_ = true;
    bool cursor_visible_ = true;
    bool alternate_ = false;
    int top_margin_ = 0;
    int bottom_margin_;
    int saved_row_ = 0;
    int saved_column_ = 0;
    CellAttributes attributes_;
    int bells_ = 0;

    State state_ = State::GROUND;
    std::string params_;
    bool private_marker_ = false;
    char32_t code_point_ = 0;
    int continuation_left_ = 0;
    std::vector<int> numbers_;
};

}  // namespace pty
