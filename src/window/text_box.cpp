// The paged text box of help texts and message windows. A message window's last two lines
// (the rule and the line naming the message) stay on every page as its footer.
#include <algorithm>
#include <cstring>

#include "screen/editor.h"
#include "screen/keyboard.h"
#include "screen/screen.h"
#include "screen/window.h"
#include "window/help.h"

namespace {

constexpr int PAGE_LINES = 18;
constexpr int MESSAGE_PAGE_LINES = 16;
constexpr int FOOTER_LINES = 2;
constexpr int16_t BOX_COLUMN = 9;
constexpr int16_t BOX_COLUMNS = 61;
constexpr int16_t TEXT_WIDTH = 60;
constexpr int16_t HINT_COLUMN = 5;
constexpr int16_t MORE_COLUMN = 1;
constexpr int16_t CONTINUE_COLUMN = 34;
constexpr int16_t KEY_COLUMN = 60;

struct Box {
    const char (*lines)[TEXT_BOX_LINE_SIZE];
    int body;        // lines of the body
    int footer;      // 0, or the two lines of a message window
    int page;        // body lines per page
    bool paging;
};

void show_page(const Box& box, int first) {
    int16_t row = 1;
    for (int i = 0; i < box.page; ++i, ++row) {
        int line = first + i;
        ut_scr_printf_at(row, 1, ut_scr_current_attr(), "%-*.*s", TEXT_WIDTH, TEXT_WIDTH, line < box.body ? box.lines[line] : "");
    }
    for (int i = 0; i < box.footer; ++i, ++row)
        ut_scr_printf_at(row, 1, ut_scr_current_attr(), "%-*.*s", TEXT_WIDTH, TEXT_WIDTH, box.lines[box.body + i]);
    if (box.paging) ut_scr_printf_at(row, MORE_COLUMN, ut_scr_current_attr(), "Up/Dn Arrows to see more.");
    ut_scr_printf_at(row, CONTINUE_COLUMN, ut_scr_current_attr(), "Touch any key to continue:");
}

}  // namespace

int16_t ut_text_box(int16_t count, int16_t attribute, const char (*lines)[TEXT_BOX_LINE_SIZE]) {
    int total = count < 0 ? -count : count;
    Box box{lines, total, 0, total, false};
    if (total >= FOOTER_LINES && std::strncmp(lines[total - 1], "Message", 7) == 0) {
        box.footer = FOOTER_LINES;
        box.body = total - FOOTER_LINES;
    }
    box.page = box.body;
    if (total > PAGE_LINES) {
        box.page = box.footer != 0 ? MESSAGE_PAGE_LINES : PAGE_LINES;
        box.paging = true;
    }
    int shown = box.page + box.footer;
    // A screen report scrolls as console output, but a box is drawn at its places.
    const ScreenAtPlaces places;
    ut_win_open(static_cast<int16_t>(10 - (shown + 1) / 2), BOX_COLUMN, static_cast<int16_t>(shown + 2), BOX_COLUMNS, attribute);
    if (count >= 0) ut_scr_printf_at(static_cast<int16_t>(shown + 2), HINT_COLUMN, attribute, "F1=Standard Keys");
    ut_scr_attr(attribute);

    int first = 0;
    show_page(box, first);
    for (;;) {
        char none[1] = "";
        int16_t key = ut_edit_field(static_cast<int16_t>(shown + 1), KEY_COLUMN, attribute, 0, none);
        if (box.paging && key == KEY_DOWN) {
            if (first + box.page < box.body) show_page(box, first += box.page);
        } else if (box.paging && key == KEY_UP) {
            if (first > 0) show_page(box, first -= box.page);
        } else if (key == KEY_HELP && count >= 0) {
            ut_help_show(0, 0, 'X', 0);
        } else {
            break;
        }
    }
    ut_win_close();
    return 0;
}
