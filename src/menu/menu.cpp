// The prompt line lists the choices by name; the operator types the beginning of one. "Q" is
// always Quit, and "P" followed by a program number (and optionally an application code)
// jumps to another program unless the "P" is the beginning of a choice.
#include "menu/menu.h"

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <string>

#include "base/format.h"
#include "menu/message.h"
#include "screen/editor.h"
#include "screen/keyboard.h"
#include "screen/screen.h"
#include "sys/messages.h"
#include "sys/program_context.h"
#include "window/help.h"

namespace {

constexpr int16_t PROMPT_ROW = 22;
constexpr int16_t MESSAGE_ROW = 23;
constexpr int16_t ENTRY_LENGTH = 15;
constexpr int MAX_PROGRAM = 99;

std::string upper(const char* text) {
    std::string result(text);
    for (char& c : result) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return result;
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_letter(char c) { return std::isalpha(static_cast<unsigned char>(c)) != 0; }

// Where the program number of a jump entry starts, with its application code; -1 when the
// entry is not a jump. "P17": the current application; "PTMAR17": the code TMAR (its second
// character may be a digit).
int jump_number_start(const char* entry, std::string* application) {
    if (is_digit(entry[1])) {
        *application = g_program.application;
        return 1;
    }
    for (int i = 1; i <= 4; ++i)
        if (!is_letter(entry[i]) && !(i == 2 && is_digit(entry[i]))) return -1;
    if (entry[5] != '\0' && !is_digit(entry[5])) return -1;
    *application = std::string(entry + 1, 4);
    return 5;
}

// A program jump; returns when the entry is not a valid one (or jumps are refused).
void try_jump(const char* entry, int16_t type) {
    std::string application;
    int start = jump_number_start(entry, &application);
    size_t length = std::strlen(entry);
    if (start < 0 || !(length == 2 || length == 3 || (length >= 5 && length <= 7))) return;
    if (type == MENU_NO_JUMPS) {
        ut_msg_show(LOC_MENU, MSG_JUMP_REFUSED, "");
        return;
    }
    long number = std::strtol(entry + start, nullptr, 10);
    if (number > MAX_PROGRAM) return;
    char code[16];
    ut_fmt_sprintf(code, "P%4.4s%02d", application.c_str(), static_cast<int16_t>(number));
    ut_prog_goto(code);
}

struct HeldMessage {
    int16_t location = 0;
    int16_t number = 0;
    std::string text;
};
HeldMessage s_held;

void show_held_message() {
    if (s_held.number == 0) return;
    const HeldMessage held = s_held;
    s_held = {};
    ut_msg_show(held.location, held.number, held.text.c_str());
    ut_msg_wait();
}

void quit(int16_t type) {
    ut_scr_printf_at(ut_scr_clear_line(PROMPT_ROW), 0, ATTR_MESSAGE, "Quit Selected.");
    if (type == MENU_QUIT_TO_MODULE_MENU) ut_prog_goto("P00");
    if (type == MENU_QUIT_TO_PRODUCT_MENU) ut_prog_goto("MAINMENU");
}

}  // namespace

void ut_menu_hold_message(int16_t location, int16_t number, const char* text) {
    s_held = {location, number, text};
}

int16_t ut_menu_select(const char* const* items, int16_t count, int16_t type) {
    std::string prompt = "Select- Quit,";
    int16_t p_item = 0;
    for (int16_t i = 1; i <= count; ++i) {
        prompt += items[i];
        prompt += ',';
        if (p_item == 0 && items[i][0] == 'P') p_item = i;
    }
    prompt.back() = ':';
    bool numbered = count > 0 && items[count][0] == '#';
    show_held_message();

    for (;;) {
        ut_scr_printf_at(ut_scr_clear_line(PROMPT_ROW), 0, 0, "%s", prompt.c_str());
        char entry[ENTRY_LENGTH + 1] = "";
        int16_t key = ut_edit_field(PROMPT_ROW, static_cast<int16_t>(prompt.size()), ATTR_MESSAGE | ATTR_UPCASE, ENTRY_LENGTH, entry);
        if (key == KEY_HELP) {
            if (g_program.program == 0)
                ut_help_show(0, 0, 'O', 0);
            else
                ut_help_show(0, g_program.program, 'X', 0);
            continue;
        }
        ut_scr_goto(PROMPT_ROW, 79);
        if (entry[0] == '\0') continue;
        if (entry[0] == '#') {
            ut_scr_printf_at(ut_scr_clear_line(MESSAGE_ROW), 0, ATTR_MESSAGE, "Please Enter A Number From The Above Menu\a");
            ut_scr_set_message_line(true);
            continue;
        }
        if (entry[0] == 'Q') {
            if (type < MENU_QUIT_TO_MODULE_MENU || type > MENU_NO_JUMPS) continue;
            quit(type);
            return 0;
        }
        // The choice beginning with "P" is compared as it is written, so "P" chooses it but
        // "PO" does not choose "Post Invoices".
        if (entry[0] == 'P' && !(p_item != 0 && std::strncmp(items[p_item], entry, std::strlen(entry)) == 0)) {
            try_jump(entry, type);
            continue;
        }
        for (int16_t i = 1; i <= count; ++i) {
            if (upper(items[i]).starts_with(entry)) {
                ut_scr_printf_at(ut_scr_clear_line(PROMPT_ROW), 0, 0, "%s Selected.", items[i]);
                return i;
            }
        }
        if (is_digit(entry[0]) && numbered) {
            long n = std::strtol(entry, nullptr, 10);
            if (n >= 0 && n < 100) return static_cast<int16_t>(count + n);
        }
    }
}
