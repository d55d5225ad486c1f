// Help texts: a record file sorted on a 7-byte key (program, section, kind, 0, data number,
// line number 1), each text one record per line. The library's own prompts take theirs from
// "UTILHELP.DAT", everything of an application from its own help file.
#include "window/help.h"

#include "base/format.h"
#include "data/dictionary.h"
#include "platform/settings.h"
#include "screen/editor.h"
#include "screen/keyboard.h"
#include "screen/screen.h"
#include "screen/window.h"
#include "sys/config.h"
#include "sys/memory.h"
#include "sys/message_sink.h"
#include "sys/messages.h"
#include "sys/program_context.h"
#include "sys/service.h"

namespace {

constexpr int16_t HELP_RECORD_SIZE = 70;
constexpr int HR_KEY_SIZE = 7;
constexpr int HR_LINE_COUNT = 7;
constexpr int HR_TEXT = 8;
constexpr int HR_TEXT_SIZE = 60;
constexpr char LIBRARY_HELP_FILE[] = "UTILHELP.DAT";

// With AHELP set, the key that would be looked up is shown instead of the text, so that texts
// can be written for any place of the system.
void show_key(int16_t program, int16_t section, char kind, int16_t data_number) {
    ut_win_open(8, 10, 7, 60, ATTR_WINDOW);
    ut_scr_printf_at(1, 1, ATTR_WINDOW, "Help for application:%s:", g_program.application);
    ut_scr_printf_at(2, 1, ATTR_WINDOW, "         Program:%d:", program);
    ut_scr_printf_at(3, 1, ATTR_WINDOW, "         Section:%d:", section);
    ut_scr_printf_at(4, 1, ATTR_WINDOW, "   Data or Value:%c:", kind);
    ut_scr_printf_at(5, 1, ATTR_WINDOW, "     Data Number:%d:", data_number);
    ut_scr_printf_at(6, 1, ATTR_WINDOW, "<ESC>=Quit");
    char none[1] = "";
    while (ut_edit_field(7, 1, ATTR_WINDOW, 0, none) != KEY_ESCAPE) {
    }
    ut_win_close();
}

void text_line(char* line, const uint8_t* record) {
    char text[HR_TEXT_SIZE + 1] = {};
    for (int i = 0; i < HR_TEXT_SIZE && record[HR_TEXT + i] != 0; ++i) text[i] = static_cast<char>(record[HR_TEXT + i]);
    ut_fmt_sprintf(line, TEXT_BOX_LINE_SIZE, "%-60.60s", text);
}

// Shows the text whose first record is `first` (already read into `record`).
void show_text(int32_t first, uint8_t* record, int16_t handle, bool standard_keys) {
    // The first record is a line of its own whatever its count says: a count of 0 (a damaged
    // file) would leave no room for it.
    int count = record[HR_LINE_COUNT] == 0 ? 1 : record[HR_LINE_COUNT];
    auto* lines = static_cast<char(*)[TEXT_BOX_LINE_SIZE]>(ut_mem_alloc(static_cast<uint16_t>(count * TEXT_BOX_LINE_SIZE)));
    if (lines == nullptr) {
        ut_msg_show(LOC_HELP, MSG_NO_MEMORY);
        return;
    }
    text_line(lines[0], record);
    int shown = 1;
    for (; shown < count; ++shown) {
        if (ut_service(SVC_READ, {.buffer = record, .record = first + shown, .length = HELP_RECORD_SIZE, .handle = handle}) != SR_OK)
            break;
        text_line(lines[shown], record);
    }
    // The standard keys' own box offers no further F1.
    ut_text_box(static_cast<int16_t>(standard_keys ? -shown : shown), ATTR_WINDOW, lines);
    ut_mem_free(lines);
}

}  // namespace

int16_t ut_help_show(int16_t program, int16_t section, char kind, int16_t data_number) {
    if (dos::environment("AHELP") != nullptr) {
        show_key(program, section, kind, data_number);
        return 0;
    }
    bool library_text = program == 0 && section == 0 && data_number == 0 && kind != 'O';
    char name[16];
    if (library_text)
        ut_fmt_sprintf(name, "%s", LIBRARY_HELP_FILE);
    else
        ut_fmt_sprintf(name, "%sHELP.DAT", g_program.application);
    char path[FILE_PATH_SIZE];
    ut_cfg_file_path(path, "AFILES", name);
    int16_t handle = -1;
    int16_t result = ut_service(SVC_OPEN, {.name = path, .mode = 0, .handle_out = &handle});
    if (result != SR_OK) return ut_msg_show(LOC_NONE, result, path);

    FileHeader header{};
    int16_t shown = 0;
    if (ut_rec_read_header(&header, handle) == SR_OK) {
        const uint8_t key[HR_KEY_SIZE] = {static_cast<uint8_t>(program), static_cast<uint8_t>(section), static_cast<uint8_t>(kind),
                                          0, static_cast<uint8_t>(data_number >> 8), static_cast<uint8_t>(data_number), 1};
        uint8_t record[HELP_RECORD_SIZE];
        int32_t found = ut_rec_search(1, header.highest_used, key, HR_KEY_SIZE, record, HELP_RECORD_SIZE, 0, handle, 0, 0);
        if (found > 0)
            show_text(found, record, handle, library_text && kind == 'X');
        else
            shown = -1;
    }
    ut_service(SVC_CLOSE, {.handle = handle});
    return shown;
}
