// Program 23, Charge Summary: the entry of the program table, the letter menu of Print and
// Clear, and the dialogue of one run: the print layout, the options and the journal dates.
#include <cstring>

#include "customer/charge_summary.h"
#include "customer/programs.h"
#include "data/auth.h"
#include "data/dictionary.h"
#include "form/form.h"
#include "form/form_draw.h"
#include "form/layout_choose.h"
#include "host/program.h"
#include "host/start.h"
#include "layout/layout.h"
#include "menu/auth_prompt.h"
#include "menu/heading.h"
#include "menu/menu.h"
#include "menu/message.h"
#include "receivables/receivables.h"
#include "screen/editor.h"
#include "screen/screen.h"
#include "sys/date.h"
#include "sys/messages.h"

// Lives across runs: ar_charge_start puts the file handles in once, ar_charge_run fills in the
// options and dates, and ar_charge_print takes no argument because it reads them from here.
ChargeRun g_charge;

namespace {

constexpr int16_t SECTION_TEXTS = 1;
constexpr int16_t SECTION_LAYOUTS = 2;
constexpr int16_t SECTION_LAYOUT_CHOICE = 3;
constexpr int16_t SECTION_OPTIONS = 4;
constexpr int16_t SECTION_DATES = 5;
constexpr int16_t LISTED_LAYOUTS = 18;
constexpr int16_t QUESTION_ROW = 22;

constexpr int16_t CHOICE_PRINT = 1;
constexpr int16_t CHOICE_CLEAR = 2;

// The option letters as the screen edits them; they keep the last run's answers.
char g_option_letters[CHARGE_OPTIONS][2] = {"N", "N", "N", "N", "N", "N"};
// The journal dates as the screen edits them: a date value field holds its day number as a
// double.
double g_from_day = 0;
double g_to_day = 0;

int16_t g_handles[8];
// Each entry points at the g_handles slot that receives its handle, so the order here and the
// handle list in ar_charge_start must change together. The entry with file number 0 ends the
// table.
FileRequest g_requests[] = {
    {CUSTOMER_FILE, 0, 0, &g_handles[0]},      {CUSTOMER_NUMBER_INDEX, 0, 0, &g_handles[1]},
    {CUSTOMER_NAME_INDEX, 0, 0, &g_handles[2]}, {SALESPERSON_FILE, 0, 0, &g_handles[3]},
    {CLASS_FILE, 0, 0, &g_handles[4]},          {BUYERS_DEPARTMENT_FILE, 0, 0, &g_handles[5]},
    {POSTING_JOURNAL_FILE, 0, 0, &g_handles[6]}, {JOURNAL_KIND_INDEX, 0, 0, &g_handles[7]},
    {0, 0, 0, nullptr},
};

void blank_run_sections() {
    for (int16_t row = 1; row <= LISTED_LAYOUTS; ++row) ut_form_blank(SECTION_LAYOUTS, row);
    for (int16_t section : {SECTION_LAYOUT_CHOICE, SECTION_OPTIONS, SECTION_DATES}) ut_form_blank(section, 0);
}

int16_t enter(int16_t section) {
    int16_t position = 0;
    return ut_form_enter(section, 0, &position);
}

// OPTION_DONE is left out on purpose: it only widens which records are selected and asks for no
// listing itself. With Y at that option alone this returns false and nothing is printed.
bool any_listing_option() {
    for (int16_t option = OPTION_DETAIL; option <= OPTION_BUYERS; ++option)
        if (g_charge.options[option]) return true;
    return false;
}

}  // namespace

// A small state machine in which Back returns to the previous step. Print goes through layout,
// options and dates, then prints from inside the loop and returns; Clear starts at the dates and
// is the one choice that breaks out to the confirmation below.
void ar_charge_run(int16_t choice) {
    ChargeRun& run = g_charge;
    // g_charge outlives a run, so sums left from the previous one are emptied here before anything
    // is added.
    run.report_totals = ChargeTypeTotals{};
    run.pass_totals = ChargeTypeTotals{};
    for (SummaryList& list : run.lists) list = SummaryList{};
    ut_form_show_all(SECTION_DATES, 0);
    g_layout_number = 0;

    enum Step { LAYOUT, OPTIONS, DATES };
    Step step = choice == CHOICE_PRINT ? LAYOUT : DATES;
    int16_t list_state = -1;
    for (;;) {
        if (step == LAYOUT) {
            // The question goes where the menu's answer stands.
            ut_scr_clear_line(QUESTION_ROW);
            ut_form_draw(SECTION_LAYOUT_CHOICE);
            const int16_t chosen = ut_layout_choose(&list_state);
            ut_scr_clear_line(QUESTION_ROW);
            if (chosen == EDIT_BACK) {
                blank_run_sections();
                return;
            }
            step = OPTIONS;
        } else if (step == OPTIONS) {
            if (enter(SECTION_OPTIONS) == EDIT_BACK) {
                // The layout chooser gets the same starting state as on the first visit.
                list_state = -1;
                step = LAYOUT;
                continue;
            }
            // Only a capital Y switches an option on; any other letter counts as no.
            for (int16_t option = 0; option < CHARGE_OPTIONS; ++option) run.options[option] = g_option_letters[option][0] == 'Y';
            step = DATES;
        } else {
            if (enter(SECTION_DATES) == EDIT_BACK) {
                // Clear has no earlier step to go back to. The menu loop in ar_charge_start blanks
                // the sections after this return.
                if (choice == CHOICE_CLEAR) return;
                step = OPTIONS;
                continue;
            }
            // The fields edit doubles, but the run holds whole day numbers in 32 bits.
            run.from_date = static_cast<int32_t>(g_from_day);
            run.to_date = static_cast<int32_t>(g_to_day);
            if (choice == CHOICE_CLEAR) break;
            if (!any_listing_option()) return;
            // Back out of the destination question: the dates are asked again.
            if (ar_charge_print() != EDIT_BACK) return;
        }
    }
    if (ut_msg_confirm() == 1) {
        ar_charge_clear(run);
        blank_run_sections();
    }
}

// The program identity is filled in first, since the file open below uses its application code.
// Files are opened before their handles are copied, and the fields are bound before the menu can
// start a run.
int16_t ar_charge_start() {
    std::strcpy(g_program.application, "TMAR");
    std::strcpy(g_program.version, "02.01");
    std::strcpy(g_program.title, "Charge Summary");
    g_program.program = 23;
    ut_prog_start();
    ut_prog_load_screens();
    ut_scr_heading(HEADING_DRAW);
    ut_form_draw(SECTION_TEXTS);

    ut_dict_open_files(g_program.application, g_program.company, g_requests);
    g_charge = ChargeRun{};
    // The values follow the member order of ChargeFiles. Slot 2, the customer name index, is
    // skipped because that struct has no member for it.
    g_charge.files = {g_handles[0], g_handles[1], g_handles[3], g_handles[4], g_handles[5], g_handles[6], g_handles[7]};
    // Form items count from 1 and options from 0, so OPTION_DETAIL (0) is item 1 and OPTION_DONE
    // (5) is item 6.
    for (int16_t option = 0; option < CHARGE_OPTIONS; ++option)
        ut_form_bind('S', SECTION_OPTIONS, static_cast<uint16_t>(option + 1), g_option_letters[option]);
    ut_form_bind('S', SECTION_DATES, 1, &g_from_day);
    ut_form_bind('S', SECTION_DATES, 2, &g_to_day);

    static const char* const CHOICES[] = {nullptr, "Print", "Clear"};
    for (;;) {
        // Dates start afresh before every menu choice, unlike the option letters, which keep their
        // answers.
        g_from_day = 0;
        // The last day there is: a range that ends on 12/31/99 would leave out everything
        // posted since 2000.
        g_to_day = DATE_LAST_DAY;
        const int16_t choice = ut_menu_select(CHOICES, 2, MENU_QUIT_TO_MODULE_MENU);
        if (choice == CHOICE_PRINT) {
            ar_charge_run(CHOICE_PRINT);
        } else if (choice == CHOICE_CLEAR) {
            const int16_t allowed = ut_auth_check(g_program.application, g_program.company, AUTH_CLEAR);
            ut_msg_show(LOC_NONE, allowed);
            if (allowed == 0) ar_charge_run(CHOICE_CLEAR);
        }
        blank_run_sections();
    }
}
