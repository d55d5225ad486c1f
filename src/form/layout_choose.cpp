// The dialogue in which the operator chooses a print layout: the layouts of the running
// program listed page by page in the occurrences of screen section 2, and the number typed
// into screen section 3.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "form/form.h"
#include "form/layout_choose.h"
#include "layout/layout.h"
#include "layout/layout_files.h"
#include "layout/layout_record.h"
#include "screen/editor.h"
#include "sys/config.h"
#include "sys/message_sink.h"
#include "sys/messages.h"
#include "sys/program_context.h"
#include "sys/service.h"

namespace {

constexpr int16_t LIST_SECTION = 2;
constexpr int16_t CHOICE_SECTION = 3;
constexpr uint16_t NUMBER_FIELD = 1;
constexpr uint16_t TITLE_FIELD = 2;

// The lowest and highest layout numbers listed so far in this run.
int16_t g_lowest_listed = 1;
int16_t g_highest_listed = 0;

// The variables bound to the fields of the list and of the choice: they stay bound after the
// calls, so they live as long as the program.
double g_listed_number = 0;
char g_listed_title[PF_TITLE_SIZE] = "";
char g_choice[FORM_TEXT_SIZE] = "";

}  // namespace

int16_t ut_layout_list(int16_t* list_state) {
    int16_t rows = 0;
    ut_form_occurrences(LIST_SECTION, &rows);
    if (*list_state == -1) {
        g_lowest_listed = 1;
        g_highest_listed = 0;
        *list_state = 0;
    } else {
        for (int16_t i = 1; i <= rows; ++i) ut_form_blank(LIST_SECTION, i);
    }
    ++*list_state;
    ut_form_bind('S', LIST_SECTION, NUMBER_FIELD, &g_listed_number);
    ut_form_bind('S', LIST_SECTION, TITLE_FIELD, g_listed_title);
    for (int16_t i = 0;;) {
        g_listed_title[0] = '\0';
        if (ut_layout_title(g_program.application, g_program.company, *list_state, g_listed_title) != 0) {
            *list_state = 0;
            return 0;
        }
        g_listed_number = *list_state;
        ++i;
        ut_form_show_all(LIST_SECTION, i);
        if (*list_state < g_lowest_listed) g_lowest_listed = *list_state;
        if (*list_state > g_highest_listed) g_highest_listed = *list_state;
        if (i >= rows) return 0;
        ++*list_state;
    }
}

int16_t ut_layout_choose(int16_t* list_state) {
    char name[FILE_PATH_SIZE];
    int16_t handle = -1;
    if (ut_layout_open(g_program.application, g_program.company, name, &handle) != SR_OK) handle = -1;
    g_print_layout.handle = handle;
    if (*list_state == -1) ut_layout_list(list_state);
    g_layout_number = 0;
    int16_t result = 0;
    while (g_layout_number == 0) {
        std::snprintf(g_choice, sizeof g_choice, "%d", g_lowest_listed);
        ut_form_bind('S', CHOICE_SECTION, NUMBER_FIELD, g_choice);
        ut_form_show_all(CHOICE_SECTION, 0);
        int16_t position = 0;
        if (ut_form_enter(CHOICE_SECTION, 0, &position) == EDIT_BACK) {
            result = EDIT_BACK;
            break;
        }
        if (g_choice[0] == 'R' || g_choice[0] == 'r') {
            ut_layout_list(list_state);
            continue;
        }
        const long chosen = std::strtol(g_choice, nullptr, 10);
        if (chosen < g_lowest_listed || chosen > g_highest_listed) {
            ut_msg_show(LOC_CHOOSE, MSG_INVALID_ENTRY, "");
            continue;
        }
        g_layout_number = static_cast<uint8_t>(chosen);
    }
    if (g_print_layout.handle >= 0) ut_service(SVC_CLOSE, {.handle = g_print_layout.handle});
    g_print_layout.handle = -1;
    return result;
}
