#include "menu/message_display.h"

#include <cstring>

#include "base/format.h"
#include "platform/bytes.h"
#include "screen/keyboard.h"
#include "screen/screen.h"
#include "screen/screen_state.h"
#include "screen/window.h"
#include "sys/memory.h"
#include "sys/program_context.h"
#include "sys/service.h"
#include "sys/station_record.h"
#include "window/help.h"

namespace {

constexpr int16_t MESSAGE_ROW = 23;
constexpr int WINDOW_LINE_SIZE = TEXT_BOX_LINE_SIZE;
constexpr int RULE_LENGTH = 60;

// One line of a message window: the record's text used as a format for the argument.
void format_window_line(char* line, const uint8_t* record, MsgArg argument) {
    ut_msg_format_text(line, WINDOW_LINE_SIZE, record, argument);
}

// The message window: the text lines, a rule and the footer naming the message, its location,
// the program and its version. False when it cannot be shown (no room for the lines).
bool show_window(int16_t location, int16_t number, const uint8_t* record, int16_t handle, MsgArg argument) {
    int text_lines = record[MR_LINE_COUNT] == 0 ? 1 : record[MR_LINE_COUNT];
    int total = text_lines + 2;
    auto* lines = static_cast<char(*)[WINDOW_LINE_SIZE]>(ut_mem_alloc(static_cast<uint16_t>(total * WINDOW_LINE_SIZE)));
    if (lines == nullptr) return false;
    std::memset(lines, 0, static_cast<size_t>(total) * WINDOW_LINE_SIZE);

    format_window_line(lines[0], record, argument);
    uint32_t next = tmar::get_be32(record + MR_NEXT);
    uint8_t continuation[MESSAGE_RECORD_SIZE];
    for (int filled = 1; next != 0 && handle >= 0 && filled < text_lines; ++filled) {
        if (ut_service(SVC_READ, {.buffer = continuation, .record = static_cast<int32_t>(next), .length = MESSAGE_RECORD_SIZE, .handle = handle}) != SR_OK)
            break;
        format_window_line(lines[filled], continuation, argument);
        next = tmar::get_be32(continuation + MR_NEXT);
    }
    ut_fmt_sprintf(lines[text_lines], WINDOW_LINE_SIZE, "%*r", RULE_LENGTH, static_cast<char>(g_station_record[ST_HORIZONTAL_LINE]));
    ut_fmt_sprintf(lines[text_lines + 1], WINDOW_LINE_SIZE, "Message Number:%3d/%3d%c:   Program:%s%02d:    Version:%s:", location,
                   number, static_cast<char>(record[MR_TYPE]), g_program.application, g_program.program, g_program.version);

    ut_scr_putc('\a');
    while (ut_kbd_get(-1) != 0) ut_kbd_get(0);
    int16_t shown = ut_text_box(static_cast<int16_t>(total), ATTR_ERROR, lines);
    ut_mem_free(lines);
    return shown == 0;
}

}  // namespace

void ut_msg_format_text(char* out, int size, const uint8_t* record, MsgArg argument) {
    char text[MR_TEXT_SIZE];
    std::memcpy(text, record + MR_TEXT, MR_TEXT_SIZE);
    text[MR_TEXT_SIZE - 1] = '\0';
    // A text conversion without a text to put there (the caller had none) is left empty,
    // never shown as its "%s".
    const bool wants_text = std::strstr(text, "%s") != nullptr;
    const FmtArg list[] = {argument.text != nullptr ? FmtArg(argument.text)
                           : wants_text             ? FmtArg("")
                                                    : FmtArg(argument.number)};
    ut_fmt_vsprintf(out, size, text, list);
}

void ut_msg_display(int16_t location, int16_t number, const char* line, const uint8_t* record, int16_t handle, MsgArg argument) {
    if (!g_station_loaded) {
        // No screen yet: the line goes to the console at the cursor.
        ut_scr_printf("\n\a%s\nPress Press RTN To Continue:", line);
        ut_kbd_get(0);
        ut_scr_set_message_line(true);
        return;
    }
    bool in_window = record[MR_DISPLAY] == MESSAGE_WINDOW || ut_win_depth() > 0;
    if (!in_window || !show_window(location, number, record, handle, argument)) {
        // Row 23 also while a screen report scrolls; the report's last lines move up first,
        // out of the way of the message and of the wait for Return that answers it.
        if (!ut_scr_full_screen()) ut_scr_printf("\n\n");
        const ScreenAtPlaces places;
        ut_scr_attr(ATTR_ERROR);
        // A long location code makes the line longer than the row; it is cut at the row's
        // end, since one character more would scroll the whole screen up.
        ut_scr_printf_at(ut_scr_clear_line(MESSAGE_ROW), 0, ATTR_ERROR, "\a%.*s", SCREEN_COLUMNS, line);
    }
    ut_scr_set_message_line(true);
}
