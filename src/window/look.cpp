// The look-up list window. The list is a moving window of seven lines over the file: a page
// is filled by stepping from one entry to the next (in key order through the index file, or
// by record number), and every entry is tested with a lock attempt first, so a record that
// another station is changing, or one that is deleted, is never offered.
#include "window/look.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "data/dictionary.h"
#include "data/field.h"
#include "data/key_index.h"
#include "data/record.h"
#include "layout/layout.h"
#include "layout/layout_record.h"
#include "platform/bytes.h"
#include "screen/abort_prompt.h"
#include "screen/editor.h"
#include "screen/keyboard.h"
#include "screen/screen.h"
#include "screen/window.h"
#include "sys/memory.h"
#include "sys/message_sink.h"
#include "sys/messages.h"
#include "sys/program_context.h"
#include "sys/service.h"
#include "sys/station_record.h"
#include "window/help.h"

int32_t g_look_selected_record = 0;

namespace {

constexpr int16_t LOOK_BACK = 45;
constexpr int LINES = 7;
constexpr int16_t WINDOW_TOP = 5;
constexpr int16_t WINDOW_ROWS = 11;
constexpr int16_t RULE_ROW = 8;
constexpr int16_t HINT_ROW = 9;
constexpr int16_t SELECT_ROW = 10;
constexpr int16_t TYPED_COLUMN = 9;
constexpr int16_t EMPTY_ROW = 4;
constexpr int MINIMUM_WIDTH = 33;
constexpr int KEY_RECORD_BYTES = 4;

// What the list is made of, found at set-up.
struct LookFile {
    const uint8_t* lookup = nullptr;
    int16_t data = -1;
    int16_t index = -1;  // -1: by record number
    uint16_t description = 0;
    int width = 0;             // W
    int description_width = 0; // D
    int key_length = 0;        // K
    bool right = false;
};

// A place in the list: the key reached (index) or the record number reached.
struct Cursor {
    uint8_t key[KEY_MAX_LENGTH] = {};
    int32_t record = 0;
};

struct Line {
    Cursor at;
    bool filled = false;
};

struct ListState {
    LookFile file;
    int window_width = 0;
    int32_t record_count = 0;
    Line lines[LINES];
    int filled = 0;
    int current = 0;  // 0-based
    int drawn = 0;
    std::string typed;
};

const uint8_t* lookup_record_of(const uint8_t* field) {
    for (const uint8_t* r = ut_form_section(field[SCR_SECTION]); r != nullptr && r[SCR_SECTION] == field[SCR_SECTION];
         r += SCREEN_RECORD_SIZE) {
        if (r[SCR_KIND] == SCREEN_KIND_LOOKUP && r[SCR_ROW] == field[SCR_ROW] && r[SCR_COLUMN] == field[SCR_COLUMN]) return r;
    }
    return nullptr;
}

std::string trimmed_code(const uint8_t* at) {
    std::string code(reinterpret_cast<const char*>(at), strnlen(reinterpret_cast<const char*>(at), SCR_APPLICATION_SIZE));
    code.erase(code.find_last_not_of(' ') + 1);
    return code;
}

int16_t set_up(const uint8_t* field, int16_t mode, LookFile& f) {
    const bool report = mode == LOOK_RUN;
    f.lookup = lookup_record_of(field);
    if (f.lookup == nullptr) {
        if (report) ut_msg_show(LOC_LOOK, MSG_SECTION_WITHOUT_FIELDS, "");
        return LOOK_BACK;
    }
    std::string application = trimmed_code(f.lookup + SCR_LOOKUP_APPLICATION);
    if (application.empty()) application = trimmed_code(field + SCR_APPLICATION);
    if (application.empty()) application = g_program.application;
    const uint8_t file_number = f.lookup[SCR_LOOKUP_FILE];
    const uint8_t index_number = f.lookup[SCR_LOOKUP_INDEX];
    const int key_field = std::abs(tmar::get_be16s(f.lookup + SCR_LOOKUP_KEY_DATA));
    f.data = ut_dict_find_handle(application.c_str(), "00", file_number);
    const bool by_record = index_number == 0 || key_field == 0;
    f.index = by_record ? -1 : ut_dict_find_handle(application.c_str(), "00", index_number);
    if (f.data < 0 || (!by_record && f.index < 0)) {
        if (report) {
            char name[32];
            std::snprintf(name, sizeof name, "%s%s%02d.DAT", application.c_str(), g_program.company,
                          f.data < 0 ? file_number : index_number);
            ut_msg_show(LOC_LOOK, MSG_INDEX_NOT_OPEN, name);
        }
        return LOOK_BACK;
    }
    f.description = tmar::get_be16(f.lookup + SCR_LOOKUP_DESCRIPTION);
    const FieldDescriptor* description = ut_dict_find(SECTION_DATA, f.description, f.data);
    const bool key_known = key_field == 0 || ut_dict_find(SECTION_DATA, static_cast<uint16_t>(key_field), f.data) != nullptr;
    if (description == nullptr || !key_known) {
        if (report) ut_msg_show(LOC_LOOK, MSG_FIELD_NOT_IN_DICTIONARY, description == nullptr ? f.description : key_field);
        return LOOK_BACK;
    }
    f.width = field[SCR_LENGTH];
    f.description_width = description->length;
    f.right = f.lookup[SCR_LOOKUP_RIGHT] == 'R';
    f.key_length = f.width;
    if (f.index >= 0) {
        int length = KEY_RECORD_BYTES;
        for (const FieldDescriptor* d = ut_dict_descriptors(f.index); d != nullptr && d->section != DESCRIPTOR_END_SECTION; ++d)
            if (d->section == SECTION_CONTROL) length += d->length;
        f.key_length = std::min(length, static_cast<int>(KEY_MAX_LENGTH));
    }
    return 0;
}

// ---- Stepping through the file ----------------------------------------------------------

// Whether the entry may be offered: its record is in use and no other station holds it. A
// record this station holds itself (the customer a posting has locked) is offered without the
// lock test: its unlock would release the program's own lock.
bool usable(const ListState& s, int32_t record) {
    if (ut_rec_is_deleted(record, s.file.data) != SR_RECORD_IN_USE) return false;
    const FileHandleRow* row = ut_dict_row(s.file.data);
    if (row != nullptr && ut_svc_lock_held(record, static_cast<int16_t>(row->record_length), s.file.data)) return true;
    if (ut_rec_lock(record, s.file.data) != SR_OK) return false;
    ut_rec_unlock(record, s.file.data);
    return true;
}

// Whether the file holds `record`: its 32-bit position does not wrap round and it can be read.
bool record_in_file(int32_t record, int16_t handle) {
    const FileHandleRow* row = ut_dict_row(handle);
    if (row == nullptr || (int64_t{record} + 1) * row->record_length > UINT32_MAX) return false;
    const int16_t test = ut_rec_is_deleted(record, handle);
    return test == SR_OK || test == SR_RECORD_IN_USE;
}

// A list by record number walks records 1 to the highest in use. A header whose highest
// record is not in the file (a damaged count) is refused naming the file: the walk would
// pass up to two thousand million records that are not there, and record numbers whose
// positions wrap round into the file would be offered as entries.
int16_t count_records(ListState& s) {
    FileHeader header{};
    if (ut_rec_read_header(&header, s.file.data) != SR_OK) return 0;  // shown; the list is empty
    const int32_t highest = header.highest_used;
    if (highest < 0 || highest > header.capacity || (highest > 0 && !record_in_file(highest, s.file.data)))
        return ut_rec_error(MSG_BAD_RECORD_NUMBER, s.file.data);
    s.record_count = highest;
    return 0;
}

Cursor beginning(const ListState&) { return Cursor{}; }

Cursor end_of_list(const ListState& s) {
    Cursor c;
    if (s.file.index >= 0) {
        std::memset(c.key, '~', static_cast<size_t>(s.file.key_length - KEY_RECORD_BYTES));
        std::memset(c.key + s.file.key_length - KEY_RECORD_BYTES, 0xFF, KEY_RECORD_BYTES);
    } else {
        c.record = s.record_count + 1;
    }
    return c;
}

// The next (direction 1) or previous (-1) usable entry from `c`; false when there is none.
bool step(const ListState& s, Cursor& c, int direction) {
    if (s.file.index >= 0) {
        Cursor probe = c;
        for (;;) {
            const int32_t record = ut_key_find(probe.key, static_cast<int16_t>(s.file.key_length),
                                               direction > 0 ? KEY_NEXT : KEY_PREVIOUS, s.file.index);
            if (record <= 0) return false;
            probe.record = record;
            if (usable(s, record)) {
                c = probe;
                return true;
            }
        }
    }
    for (int32_t r = c.record + direction; r >= 1 && r <= s.record_count; r += direction) {
        if (usable(s, r)) {
            c.record = r;
            return true;
        }
    }
    return false;
}

bool at_beginning(const Cursor& c) {
    return c.record == 0 && std::all_of(std::begin(c.key), std::end(c.key), [](uint8_t b) { return b == 0; });
}

// Fills the page with the entries after `from`. When the first line finds nothing the search
// wraps to the beginning once.
void fill_forward(ListState& s, Cursor from) {
    s.filled = 0;
    s.drawn = 0;
    for (Line& line : s.lines) line.filled = false;
    Cursor c = from;
    for (int i = 0; i < LINES; ++i) {
        if (!step(s, c, 1)) {
            if (i != 0 || at_beginning(from)) break;
            from = c = beginning(s);
            if (!step(s, c, 1)) break;
        }
        s.lines[i] = {c, true};
        s.filled = i + 1;
    }
    s.current = 0;
}

// The page before the first line: eight entries back (wrapping to the end from the first
// entry), then filled forward; the current line is the one just above the old first line.
void fill_backward(ListState& s) {
    const Cursor old_first = s.lines[0].at;
    Cursor before = old_first;
    Cursor c = step(s, before, -1) ? old_first : end_of_list(s);
    int back = 0;
    while (back < LINES + 1 && step(s, c, -1)) ++back;
    if (back < LINES + 1) c = beginning(s);
    fill_forward(s, c);
    s.current = std::max(0, s.filled - 1);
    for (int i = 0; i < s.filled; ++i) {
        if (s.lines[i].at.record == old_first.record && i > 0) {
            s.current = i - 1;
            break;
        }
    }
}

// ---- Drawing ------------------------------------------------------------------------------

std::string key_text(const ListState& s, const Line& line) {
    if (s.file.index < 0) return std::to_string(line.at.record);
    const int length = std::min(s.file.width, s.file.key_length - KEY_RECORD_BYTES);
    const char* key = reinterpret_cast<const char*>(line.at.key);
    return std::string(key, strnlen(key, static_cast<size_t>(length)));
}

std::string description_of(ListState& s, const Line& line) {
    int32_t record = line.at.record;
    if (ut_rec_access(SECTION_DATA, &record, s.file.data, REC_READ) != 0) return "";
    const FieldDescriptor* d = ut_dict_find(SECTION_DATA, s.file.description, s.file.data);
    uint8_t bytes[KEY_MAX_LENGTH + 8] = {};
    if (d == nullptr || ut_fld_get(SECTION_DATA, s.file.description, bytes, s.file.data) != 0) return "";
    char text[64];
    switch (d->type) {
    case TYPE_DOUBLE: case TYPE_FIXED: { double v; std::memcpy(&v, bytes, sizeof v); std::snprintf(text, sizeof text, "%.2f", v); break; }
    case TYPE_INT16: { int16_t v; std::memcpy(&v, bytes, sizeof v); std::snprintf(text, sizeof text, "%d", v); break; }
    case TYPE_INT32: case TYPE_DAY: { int32_t v; std::memcpy(&v, bytes, sizeof v); std::snprintf(text, sizeof text, "%d", v); break; }
    default: return std::string(reinterpret_cast<const char*>(bytes), strnlen(reinterpret_cast<const char*>(bytes), d->length));
    }
    return text;
}

void draw_line(ListState& s, int i) {
    const auto row = static_cast<int16_t>(i + 1);
    const int inside = s.window_width - 1;
    ut_scr_printf_at(row, 1, ATTR_WINDOW, "%*r", inside, ' ');
    if (s.lines[i].filled) {
        const std::string key = key_text(s, s.lines[i]);
        ut_scr_printf_at(row, 2, ATTR_WINDOW, "%-*.*s%c", s.file.width, s.file.width, key.c_str(),
                         static_cast<char>(g_station_record[ST_VERTICAL_LINE]));
        const std::string description = description_of(s, s.lines[i]);
        ut_scr_printf_at(row, static_cast<int16_t>(s.window_width - s.file.description_width), ATTR_WINDOW, "%*.*s",
                         s.file.description_width, s.file.description_width, description.c_str());
    }
    ut_scr_redraw(row, 1, row, static_cast<int16_t>(inside), i == s.current ? ATTR_SELECT : ATTR_WINDOW);
}

// Draws the lines not drawn yet, stopping when a key is waiting.
void draw_page(ListState& s) {
    for (; s.drawn < LINES; ++s.drawn) {
        if (ut_kbd_get(-1) != 0) return;
        draw_line(s, s.drawn);
    }
}

void show_typed(const ListState& s) {
    ut_scr_printf_at(SELECT_ROW, TYPED_COLUMN, ATTR_WINDOW, "%-*s", s.file.width, s.typed.c_str());
}

// Moves the highlight; the typed text becomes the key of the line moved to.
void move_to(ListState& s, int line) {
    const int old = s.current;
    s.current = line;
    if (old < s.drawn) draw_line(s, old);
    if (line < s.drawn) draw_line(s, line);
    s.typed = s.lines[line].filled ? key_text(s, s.lines[line]) : "";
    s.typed.erase(s.typed.find_last_not_of(' ') + 1);
    if (s.file.right) s.typed.erase(0, std::min(s.typed.find_first_not_of(' '), s.typed.size()));
    show_typed(s);
}

// The search key of a typed or given text: right-justified to W for "R" lists, zero-padded.
Cursor search_cursor(const ListState& s, const std::string& text) {
    Cursor c;
    if (s.file.index < 0) {
        c.record = std::max<int32_t>(0, static_cast<int32_t>(std::atol(text.c_str())) - 1);
        return c;
    }
    std::string key = text;
    if (s.file.right && static_cast<int>(key.size()) < s.file.width) key.insert(0, static_cast<size_t>(s.file.width) - key.size(), ' ');
    std::memcpy(c.key, key.data(), std::min(key.size(), static_cast<size_t>(s.file.key_length)));
    return c;
}

// The place to start from for a field's text: the entry it names (or the first key after
// it); the beginning when there is none.
Cursor starting_point(const ListState& s, const std::string& text) {
    if (text.find_first_not_of(' ') == std::string::npos) return beginning(s);
    if (s.file.index >= 0) return search_cursor(s, text);
    const long number = std::atol(text.c_str());
    // A record another station holds is a place to start all the same: the filling of the
    // page passes it by while it is held.
    if (number >= 1 && number <= s.record_count && ut_rec_in_use(static_cast<int32_t>(number), s.file.data)) {
        Cursor c;
        c.record = static_cast<int32_t>(number - 1);
        return c;
    }
    return beginning(s);
}

void open_window(ListState& s) {
    const int16_t w = static_cast<int16_t>(s.window_width);
    ut_scr_printf_at(RULE_ROW, 1, ATTR_WINDOW, "%*r", w - 1, static_cast<char>(g_station_record[ST_HORIZONTAL_LINE]));
    ut_scr_printf_at(HINT_ROW, 2, ATTR_WINDOW, "Up/Dn");
    ut_scr_printf_at(HINT_ROW, static_cast<int16_t>(w / 2 - 7), ATTR_WINDOW, "<RTN>=Select");
    ut_scr_printf_at(HINT_ROW, static_cast<int16_t>(w - 11), ATTR_WINDOW, "<ESC>=Quit");
    ut_scr_printf_at(SELECT_ROW, 2, ATTR_WINDOW, "Select:");
}

int16_t run_list(ListState& s, char* text) {
    fill_forward(s, starting_point(s, text));
    if (s.filled == 0) {
        ut_scr_printf_at(EMPTY_ROW, static_cast<int16_t>(s.window_width / 2 - 9), ATTR_ERROR, "No Data To Display");
        char key[2] = "";
        ut_edit_field(SELECT_ROW, TYPED_COLUMN, ATTR_WINDOW, 0, key);
        return LOOK_BACK;
    }
    show_typed(s);
    for (;;) {
        draw_page(s);
        char key_buffer[2] = "";
        const int16_t key = ut_edit_field(SELECT_ROW, static_cast<int16_t>(TYPED_COLUMN + s.typed.size()), ATTR_WINDOW, 0, key_buffer);
        if (key == KEY_RETURN || key == '\n') {
            if (!s.lines[s.current].filled) continue;
            std::string chosen = key_text(s, s.lines[s.current]).substr(0, static_cast<size_t>(s.file.width));
            if (s.file.right) chosen.erase(0, std::min(chosen.find_first_not_of(' '), chosen.size()));
            // Stored texts are filled with blanks to their length; the field takes the text.
            chosen.erase(chosen.find_last_not_of(' ') + 1);
            std::snprintf(text, EDIT_FIELD_MAX + 1, "%s", chosen.c_str());
            g_look_selected_record = s.lines[s.current].at.record;
            return 0;
        }
        if (key == KEY_TAB || key == KEY_ESCAPE) return LOOK_BACK;
        if (key == KEY_DOWN) {
            if (s.current + 1 < s.filled) {
                move_to(s, s.current + 1);
            } else {
                // A page left without a line (its entries became held) starts at the beginning.
                fill_forward(s, s.filled == 0 ? beginning(s) : s.lines[s.filled - 1].at);
                move_to(s, 0);
            }
        } else if (key == KEY_UP) {
            if (s.current > 0) {
                move_to(s, s.current - 1);
            } else {
                fill_backward(s);
                move_to(s, s.current);
            }
        } else if (key == KEY_HELP) {
            ut_help_show(0, 0, 'W', 0);
        } else if (key == KEY_CTRL_Z) {
            ut_abort_prompt(0);
        } else if (key == KEY_BACKSPACE || key == KEY_DELETE || (key >= 32 && key <= 126)) {
            if (key == KEY_BACKSPACE || key == KEY_DELETE) {
                if (s.typed.empty()) continue;
                s.typed.pop_back();
            } else {
                if (static_cast<int>(s.typed.size()) >= s.file.width || (s.file.index < 0 && (key < '0' || key > '9'))) continue;
                s.typed.push_back(static_cast<char>(key));
            }
            fill_forward(s, search_cursor(s, s.typed));
            show_typed(s);
        }
    }
}

}  // namespace

int16_t ut_look_select(const uint8_t* field, char* text, int16_t mode) {
    ListState s;
    const int16_t ready = set_up(field, mode, s.file);
    if (ready != 0 || mode == LOOK_QUESTION) return ready;

    uint8_t* buffer = ut_dict_record_buffer(s.file.data);
    const uint16_t saved_size = buffer == nullptr ? 0 : ut_mem_size(buffer);
    uint8_t* saved = saved_size == 0 ? nullptr : static_cast<uint8_t*>(ut_mem_alloc(saved_size));
    if (saved_size != 0 && saved == nullptr) ut_mem_fail(LOC_LOOK, static_cast<int16_t>(saved_size));
    if (saved != nullptr) std::memcpy(saved, buffer, saved_size);

    if (s.file.index < 0 && count_records(s) != 0) {
        if (saved != nullptr) ut_mem_free(saved);
        return LOOK_BACK;
    }
    s.window_width = std::max({MINIMUM_WIDTH, s.file.width + s.file.description_width + 4, s.file.width + 9});
    int16_t result = LOOK_BACK;
    if (ut_win_open(WINDOW_TOP, static_cast<int16_t>(40 - s.window_width / 2), WINDOW_ROWS, static_cast<int16_t>(s.window_width),
                    ATTR_WINDOW) == 0) {
        open_window(s);
        result = run_list(s, text);
        ut_win_close();
    }
    if (saved != nullptr) {
        std::memcpy(buffer, saved, saved_size);
        ut_mem_free(saved);
    }
    return result;
}
