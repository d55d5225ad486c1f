// Program 20, Post/Clear Budgets: the entry of the program table. It opens the receivables
// files exclusively (so no other station posts while budgets are posted), then offers "Post"
// (ranges, posting date and running reference, a count of what is due and a check for room,
// then the posting) and "Clear" (guarded by the company's code for the function, it removes
// the used-up budgets of the ranges).
#include <cstring>
#include <initializer_list>

#include "base/byte_string.h"
#include "customer/budget_posting.h"
#include "customer/programs.h"
#include "data/auth.h"
#include "data/record.h"
#include "data/step_log.h"
#include "form/form.h"
#include "form/form_draw.h"
#include "host/program.h"
#include "host/start.h"
#include "layout/layout.h"
#include "layout/layout_record.h"
#include "menu/auth_prompt.h"
#include "menu/heading.h"
#include "menu/menu.h"
#include "menu/message.h"
#include "screen/editor.h"
#include "screen/screen.h"
#include "sys/date.h"
#include "sys/messages.h"

namespace {

// Screen sections.
constexpr int16_t SECTION_SCREEN = 1;
constexpr int16_t SECTION_RANGES = 2;
constexpr int16_t SECTION_DATE = 3;
constexpr int16_t SECTION_REFERENCE = 4;
constexpr int16_t SECTION_COUNT = 5;
constexpr int16_t SECTION_POSTING = 6;
constexpr int16_t SECTION_CLEARING = 7;

constexpr uint8_t OPEN_EXCLUSIVE = 1;

BudgetRun g_run;
double g_posting_date = 0;  // the date field's value place holds a double
int32_t g_due_count = 0;

int16_t g_handles[8];
FileRequest g_requests[] = {
    {CUSTOMER_FILE, 0, OPEN_EXCLUSIVE, &g_handles[0]},        {CUSTOMER_NUMBER_INDEX, 0, OPEN_EXCLUSIVE, &g_handles[1]},
    {CUSTOMER_NAME_INDEX, 0, OPEN_EXCLUSIVE, &g_handles[2]},  {OPEN_ITEM_FILE, 0, OPEN_EXCLUSIVE, &g_handles[3]},
    {ITEM_TRANSACTION_FILE, 0, OPEN_EXCLUSIVE, &g_handles[4]}, {BUDGET_FILE, 0, OPEN_EXCLUSIVE, &g_handles[5]},
    {POSTING_JOURNAL_FILE, 0, OPEN_EXCLUSIVE, &g_handles[6]}, {JOURNAL_KIND_INDEX, 0, OPEN_EXCLUSIVE, &g_handles[7]},
    {0, 0, 0, nullptr},
};

// A section is shown with its texts and values, and blanked as the rows of its rectangle.
void show(int16_t section) {
    ut_form_draw(section);
    if (ut_form_find(section, SCREEN_KIND_INPUT) != nullptr) ut_form_show_all(section, 0);
}

void blank(int16_t section) {
    const uint8_t* header = ut_form_find(section, SCREEN_KIND_HEADER);
    if (header == nullptr) {
        ut_form_blank(section, 0);
        return;
    }
    for (int16_t row = header[SCR_ROW]; row <= header[SCR_HEADER_LAST_ROW]; ++row) ut_scr_clear_line(row);
}

void blank(std::initializer_list<int16_t> sections) {
    for (int16_t section : sections) blank(section);
}

int16_t enter(int16_t section, int16_t position) { return ut_form_enter(section, 0, &position); }

int32_t today() {
    std::memcpy(g_date_entry, ".", 2);
    ut_date_check();
    return ut_date_to_days(g_date_entry);
}

void show_reference(const BudgetRun&) { ut_form_show_all(SECTION_REFERENCE, 0); }

enum class Step { RANGES, DATE, REFERENCE, COUNT, MENU };

void ar_budgets_post() {
    ar_budget_reset_ranges(g_run.ranges);
    g_posting_date = today();
    g_run.running_reference[0] = '\0';
    show(SECTION_RANGES);
    show(SECTION_DATE);
    show(SECTION_REFERENCE);
    Step step = Step::RANGES;
    int16_t position = 0;
    while (step != Step::COUNT) {
        if (step == Step::RANGES) {
            if (enter(SECTION_RANGES, position) == EDIT_BACK) {
                blank({SECTION_RANGES, SECTION_DATE, SECTION_REFERENCE});
                return;
            }
            step = Step::DATE;
        } else if (step == Step::DATE) {
            step = enter(SECTION_DATE, 0) == EDIT_BACK ? Step::RANGES : Step::REFERENCE;
        } else {
            if (enter(SECTION_REFERENCE, 0) == EDIT_BACK) {
                step = Step::DATE;
            } else if (ut_str_blank(g_run.running_reference) != 0) {
                ut_msg_show(LOC_NONE, MSG_INVALID_ENTRY);
            } else {
                step = Step::COUNT;
            }
        }
        // Going back into the ranges starts at their last field.
        position = -2;
    }
    g_run.posting_date = static_cast<int32_t>(g_posting_date);

    show(SECTION_COUNT);
    g_due_count = 0;
    const int16_t room = ar_budget_precount(g_run, &g_due_count);
    ut_form_show_all(SECTION_COUNT, 0);
    if (room != 0 || ut_msg_confirm() == 0) {
        blank({SECTION_RANGES, SECTION_DATE, SECTION_REFERENCE, SECTION_COUNT, SECTION_POSTING});
        return;
    }
    show(SECTION_POSTING);
    ut_scr_flush();
    ar_budgets_post_run(g_run);
    blank({SECTION_RANGES, SECTION_DATE, SECTION_REFERENCE, SECTION_COUNT, SECTION_POSTING});
}

void ar_budgets_clear() {
    ar_budget_reset_ranges(g_run.ranges);
    show(SECTION_RANGES);
    if (enter(SECTION_RANGES, 0) == EDIT_BACK || ut_msg_confirm() == 0) {
        blank({SECTION_RANGES, SECTION_DATE, SECTION_REFERENCE});
        return;
    }
    show(SECTION_CLEARING);
    ut_scr_flush();
    ar_budgets_clear_run(g_run);
    blank({SECTION_RANGES, SECTION_CLEARING});
}

void bind_values() {
    BudgetRanges& r = g_run.ranges;
    void* const ranges[] = {r.number_from, r.number_to, r.name_from, r.name_to, r.code_from, r.code_to};
    for (uint16_t field = 1; field <= 6; ++field) ut_form_bind('S', SECTION_RANGES, field, ranges[field - 1]);
    ut_form_bind('S', SECTION_DATE, 1, &g_posting_date);
    ut_form_bind('S', SECTION_REFERENCE, 1, g_run.running_reference);
    ut_form_bind('S', SECTION_COUNT, 1, &g_due_count);
}

}  // namespace

int16_t ar_budgets_start() {
    std::strcpy(g_program.application, "TMAR");
    std::strcpy(g_program.version, "02.00");
    std::strcpy(g_program.title, "Post/Clear Budgets");
    g_program.program = 20;
    ut_prog_start();
    ut_prog_load_screens();
    ut_scr_heading(HEADING_DRAW);
    ut_form_draw(SECTION_SCREEN);

    g_run = BudgetRun{};
    // Another station working with these files refuses the open, with the file's name, and
    // this station goes back to the module menu.
    ut_dict_open_files(g_program.application, g_program.company, g_requests);
    g_run.files = {g_handles[0], g_handles[1], g_handles[3], g_handles[4], g_handles[5], g_handles[6]};
    g_run.reference_taken = show_reference;
    // A budget that a station (this one, before it was restarted) was killed in is finished
    // before the operator starts a run.
    ar_register_budget_finisher();
    ut_step_recover(g_run.files.customer);
    int32_t control = 0;
    if (ut_rec_access(SECTION_CONTROL, &control, g_run.files.customer, REC_READ_WAIT) == 0) {
        uint8_t decimals = 0;
        ut_fld_get(SECTION_CONTROL, CH_SECONDARY_DECIMALS, &decimals, g_run.files.customer);
        g_run.amounts.secondary_decimals = decimals;
        ut_fld_get(SECTION_CONTROL, CH_AMOUNT_DECIMALS, &decimals, g_run.files.customer);
        g_run.amounts.amount_decimals = decimals;
    }
    bind_values();

    static const char* const CHOICES[] = {nullptr, "Post", "Clear"};
    for (;;) {
        const int16_t choice = ut_menu_select(CHOICES, 2, MENU_QUIT_TO_MODULE_MENU);
        if (choice == 1) {
            ar_budgets_post();
        } else if (choice == 2) {
            if (ut_auth_check(g_program.application, g_program.company, AUTH_CLEAR) != 0) {
                ut_msg_show(LOC_NONE, MSG_NOT_AUTHORIZED);
            } else {
                ar_budgets_clear();
            }
        }
    }
}
