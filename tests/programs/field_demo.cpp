// A small program for the field editor's end-to-end tests: takes its terminal description
// from a terminal type of the installation sources (arguments: the .term file and the terminal
// name) and edits one field of 10 positions at row 5, column 10 again and again, starting
// from "ABCDE". After each edit it shows the result and the text on row 24 (outside the
// application's rows) and edits the field again with the text as it now is. F1 ends it.
#include <cstdio>
#include <cstring>
#include <vector>

#include "menu/calculator.h"
#include "menu/message.h"
#include "screen/editor.h"
#include "screen/keyboard.h"
#include "screen/screen.h"
#include "screen/window.h"
#include "sys/station_record.h"
#include "sys/system.h"

#include "station_from_template.h"

namespace {

constexpr int16_t FIELD_ROW = 5;
constexpr int16_t FIELD_COLUMN = 10;
constexpr int16_t FIELD_LENGTH = 10;
constexpr int16_t RESULT_ROW = 24;

void show_result(int16_t edits, int16_t result, const char* text) {
    ut_scr_printf_at(RESULT_ROW, 0, 0, "edit %d result %d text [%s]%*r", edits, result, text, 20, ' ');
}

}  // namespace

int main(int argc, char** argv) {
    if (!station_from_template(argc, argv, "field_demo")) return 2;
    ut_msg_install();
    ut_calc_install();

    ut_scr_printf_at(FIELD_ROW, 0, 0, "Field:");
    ut_scr_printf_at(RESULT_ROW, 0, 0, "ready");
    char text[FIELD_LENGTH + 1] = "ABCDE";
    for (int16_t edits = 1;; ++edits) {
        const int16_t result = ut_edit_field(FIELD_ROW, FIELD_COLUMN, 0, FIELD_LENGTH, text);
        if (result == KEY_HELP) break;
        show_result(edits, result, text);
    }
    ut_sys_terminate(0);
}
