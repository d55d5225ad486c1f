// The operator types a protected program's code blind: every key shows as an "X", so the code
// never appears on the screen.
#include "menu/auth_prompt.h"

#include <cstdlib>

#include "base/format.h"
#include "data/auth.h"
#include "platform/bytes.h"
#include "screen/editor.h"
#include "screen/keyboard.h"
#include "screen/screen.h"
#include "sys/config.h"
#include "sys/messages.h"
#include "sys/service.h"
#include "window/help.h"

namespace {

constexpr int16_t PROMPT_ROW = 22;
constexpr int CODE_LENGTH = 5;
constexpr const char* FUNCTION_NAMES[] = {"Clear", "Purge", "Delete", "Reprint", "System Manager"};

// Reads the code typed after the prompt that ends at `column`, up to Return. The help key as
// the very first key shows the help text of this question.
int32_t read_code(int16_t column) {
    char typed[CODE_LENGTH + 1] = "";
    int taken = 0;
    bool first_key = true;
    for (;;) {
        char none[1] = "";
        int16_t key = ut_edit_field(PROMPT_ROW, static_cast<int16_t>(column + taken), 0, 0, none);
        if (key == KEY_RETURN) break;
        if (key == KEY_HELP && first_key) {
            ut_help_show(0, 0, 'Z', 0);
        } else if (taken == CODE_LENGTH) {
            ut_scr_putc('\a');
        } else {
            typed[taken++] = static_cast<char>(key);
            ut_scr_putc('X');
        }
        first_key = false;
    }
    ut_scr_goto(PROMPT_ROW, 79);
    return static_cast<int32_t>(std::strtol(typed, nullptr, 10));
}

}  // namespace

int16_t ut_auth_check(const char* application, const char* company, int16_t number) {
    if (static_cast<uint16_t>(number) > AUTH_SYSTEM_MANAGER) return MSG_NOT_AUTHORIZED;
    uint8_t codes[COMPANY_RECORD_SIZE];
    int16_t result = ut_auth_read_record(application, company, COMPANY_CODES_RECORD, codes);
    if (result == SR_NOT_FOUND) return MSG_NO_COMPANY_FILE;
    if (result != SR_OK) return result;
    uint16_t stored = tmar::get_be16(codes + 2 * number);
    if (stored == 0) return 0;

    char name[32];
    if (number < AUTH_CLEAR)
        ut_fmt_sprintf(name, "Program %4s%02d", application, number);
    else
        ut_fmt_sprintf(name, "%s", FUNCTION_NAMES[number - AUTH_CLEAR]);
    char prompt[80];
    int16_t prompt_length = ut_fmt_sprintf(prompt, "Enter Company %2s's Authorization For %s:", company, name);
    ut_scr_printf_at(ut_scr_clear_line(PROMPT_ROW), 0, 0, "%s", prompt);

    int32_t typed = read_code(prompt_length);
    ut_scr_clear_line(PROMPT_ROW);
    if (typed != stored) return MSG_NOT_AUTHORIZED;
    if (number >= AUTH_CLEAR && number < AUTH_SYSTEM_MANAGER) ut_scr_printf_at(PROMPT_ROW, 0, 0, "%s Selected.", name);
    return 0;
}
