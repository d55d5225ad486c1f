// Program 19, Post Service Charges: the entry of the program table and the selection dialogue
// around one run. The operator chooses the register's print layout, the key order and ranges,
// the dates, the minimum amount and charge, the class and whether the run is a trial; the
// run then prints the register and posts the charges.
#include <cstring>

#include "data/auth.h"
#include "data/field.h"
#include "data/record.h"
#include "form/form.h"
#include "form/form_draw.h"
#include "form/layout_choose.h"
#include "host/program.h"
#include "host/start.h"
#include "layout/layout.h"
#include "menu/heading.h"
#include "menu/menu.h"
#include "menu/message.h"
#include "posting/programs.h"
#include "posting/service_charge.h"
#include "receivables/invoice_step.h"
#include "posting/service_charge_report.h"
#include "screen/editor.h"
#include "sys/messages.h"

namespace {

// Fields of group 4 passed over to start the entry at a field (the number of fields before it).
constexpr int16_t BEFORE_POSTING_DATE = SEL_POSTING_DATE - 1;
constexpr int16_t BEFORE_CUTOFF_DATE = SEL_CUTOFF_DATE - 1;
constexpr int16_t BEFORE_CLASS = SEL_CLASS - 1;
constexpr int16_t BEFORE_TRIAL = SEL_TRIAL - 1;

// The one selection behind the form: bind_selection ties the fields to it once at the start, and
// the dialogue then reads and presets the same object on every run. Replacing it by a local copy
// would leave the fields tied to other storage.
ServiceChargeRun g_run;
uint8_t g_decimals[2];  // table entry 1: amounts, entry 2: secondary amounts
// Lives across runs, so that every call of ut_layout_choose gets the same list back; only the
// program's start sets it to -1.
int16_t g_layout_list = -1;
// Kept apart from the run's files because only service_charge_class needs it; -1 means not open
// yet.
int16_t g_class_file = -1;

// The order is a contract: g_requests fills the handles by position, and ar_service_charges_start
// reads them back by the same numbers. A file inserted in the middle shifts both places.
int16_t g_handles[10];
// No count goes with the list to ut_dict_open_files, so the zero entry at the end marks where it
// stops and has to stay last.
FileRequest g_requests[] = {
    {CUSTOMER_FILE, 0, 0, &g_handles[0]},         {CUSTOMER_NUMBER_INDEX, 0, 0, &g_handles[1]},
    {CUSTOMER_NAME_INDEX, 0, 0, &g_handles[2]},   {CUSTOMER_TELEPHONE_INDEX, 0, 0, &g_handles[3]},
    {CUSTOMER_RUN_ORDER_INDEX, 0, 0, &g_handles[4]}, {OPEN_ITEM_FILE, 0, 0, &g_handles[5]},
    {ITEM_TRANSACTION_FILE, 0, 0, &g_handles[6]}, {CLASS_FILE, 0, 0, &g_handles[7]},
    {POSTING_JOURNAL_FILE, 0, 0, &g_handles[8]},  {JOURNAL_KIND_INDEX, 0, 0, &g_handles[9]},
    {0, 0, 0, nullptr},
};

// Texts are passed as arrays and numbers by address, so what the operator enters lands directly in
// the selection. The fields stay bound while the values change, which is why presets are copied
// into the arrays in place.
void bind_selection(ServiceChargeSelection& s) {
    ut_form_bind('S', SC_GROUP_SELECTION, SEL_KEY_NUMBER, &s.key_number);
    ut_form_bind('S', SC_GROUP_SELECTION, SEL_FROM_NUMBER, s.from_number);
    ut_form_bind('S', SC_GROUP_SELECTION, SEL_TO_NUMBER, s.to_number);
    ut_form_bind('S', SC_GROUP_SELECTION, SEL_FROM_NAME, s.from_name);
    ut_form_bind('S', SC_GROUP_SELECTION, SEL_TO_NAME, s.to_name);
    ut_form_bind('S', SC_GROUP_SELECTION, SEL_FROM_CATEGORY, s.from_category);
    ut_form_bind('S', SC_GROUP_SELECTION, SEL_TO_CATEGORY, s.to_category);
    ut_form_bind('S', SC_GROUP_SELECTION, SEL_POSTING_DATE, &s.posting_date);
    ut_form_bind('S', SC_GROUP_SELECTION, SEL_CUTOFF_DATE, &s.cutoff_date);
    ut_form_bind('S', SC_GROUP_SELECTION, SEL_MINIMUM_AMOUNT, &s.minimum_amount);
    ut_form_bind('S', SC_GROUP_SELECTION, SEL_MINIMUM_CHARGE, &s.minimum_charge);
    ut_form_bind('S', SC_GROUP_SELECTION, SEL_EXCLUDE, s.exclude);
    ut_form_bind('S', SC_GROUP_SELECTION, SEL_CLASS, &s.class_number);
    ut_form_bind('S', SC_GROUP_SELECTION, SEL_TRIAL, s.trial);
}

// The class file's class of service charges (header field 171), 0 when it cannot be read.
int16_t service_charge_class() {
    int16_t class_number = 0;
    int32_t control = 0;
    // The handle is tested first, so a class file that is not open is not read. The 0 left in that
    // case makes the dialogue insist on a class before it runs.
    if (g_class_file >= 0 && ut_rec_access(SECTION_CONTROL, &control, g_class_file, REC_READ_WAIT) == 0)
        ut_fld_get(SECTION_CONTROL, CLH_SERVICE_CHARGE_CLASS, &class_number, g_class_file);
    return class_number;
}

// Resets only the number, name and category ranges, from a freshly constructed selection. The
// dates, amounts, key number, class, exclusion and trial fields keep what was entered before.
void preset_ranges(ServiceChargeSelection& s) {
    const ServiceChargeSelection presets;
    std::memcpy(s.from_number, presets.from_number, sizeof s.from_number);
    std::memcpy(s.to_number, presets.to_number, sizeof s.to_number);
    std::memcpy(s.from_name, presets.from_name, sizeof s.from_name);
    std::memcpy(s.to_name, presets.to_name, sizeof s.to_name);
    std::memcpy(s.from_category, presets.from_category, sizeof s.from_category);
    std::memcpy(s.to_category, presets.to_category, sizeof s.to_category);
}

void erase_dialog() {
    ut_scr_heading(SC_GROUP_LAYOUT_CHOICE);
    ut_form_blank(SC_GROUP_SELECTION, 0);
    for (int16_t row = 1; row <= SC_LAYOUT_LIST_ROWS; ++row) ut_form_blank(SC_GROUP_LAYOUT_LIST, row);
}

// The forward order is layout, selection, run, done. EDIT_BACK goes one step back, from the run to
// the selection and from the selection to the layout; at the layout it leaves the dialogue.
enum class Step { CHOOSE_LAYOUT, SELECT, RUN, DONE };

}  // namespace

// Returns EDIT_BACK when the operator backs out of the layout choice, and 0 once a run has ended
// with any result but EDIT_BACK. The defaults set before the loop apply once per call, so moving
// back and forth between the steps does not undo them.
int16_t ar_service_charge_dialog(ServiceChargeRun& run, const ServiceChargeReport& report) {
    ServiceChargeSelection& s = run.selection;
    const double today = ar_today();
    s.posting_date = today;
    s.cutoff_date = today;
    s.minimum_amount = 0;
    s.minimum_charge = 0;
    s.key_number = 1;
    s.class_number = service_charge_class();
    ut_form_show_all(SC_GROUP_SELECTION, 0);
    // Counts the fields to pass over before the entry starts: 0 begins at the first field, and
    // SEL_CLASS - 1 begins at the class.
    int16_t position = 0;
    for (Step step = Step::CHOOSE_LAYOUT; step != Step::DONE;) {
        if (step == Step::CHOOSE_LAYOUT) {
            // Done on each arrival here, so ranges typed for one layout do not carry over when the
            // operator goes back and chooses again.
            preset_ranges(s);
            ut_form_show_all(SC_GROUP_SELECTION, 0);
            ut_scr_heading(SC_GROUP_LAYOUT_CHOICE);
            ut_form_draw(SC_GROUP_LAYOUT_CHOICE);
            if (ut_layout_choose(&g_layout_list) == EDIT_BACK) {
                erase_dialog();
                return EDIT_BACK;
            }
            ut_scr_heading(SC_GROUP_LAYOUT_CHOICE);
            position = 0;
            step = Step::SELECT;
        } else if (step == Step::SELECT) {
            if (ut_form_enter(SC_GROUP_SELECTION, 0, &position) == EDIT_BACK) {
                step = Step::CHOOSE_LAYOUT;
            } else if (s.posting_date <= 0 || s.cutoff_date <= 0) {
                // An empty date would date the charges, or count the items due, before day 1.
                ut_msg_show(LOC_SERVICE_CHARGE_DIALOG, MSG_INVALID_ENTRY);
                // The posting date is looked at first: with both dates empty the entry restarts
                // there, and the cutoff date gets its turn on the next pass.
                position = s.posting_date <= 0 ? BEFORE_POSTING_DATE : BEFORE_CUTOFF_DATE;
            } else if (s.class_number == 0) {
                ut_msg_show(LOC_SERVICE_CHARGE_DIALOG, MSG_INVALID_ENTRY);
                // Reached only with both dates above 0, so a missing class is the last thing asked
                // for.
                position = BEFORE_CLASS;
            } else {
                step = Step::RUN;
            }
        } else {
            // A run that is backed out of returns to the selection at the trial field. The ranges
            // survive, since only the layout step presets them.
            if (ar_service_charge_run(run, report) == EDIT_BACK) {
                position = BEFORE_TRIAL;
                step = Step::SELECT;
                continue;
            }
            // Puts the heading and form 1 back as the start drew them, for the menu that follows.
            ut_scr_heading(HEADING_DRAW);
            ut_form_draw(1);
            step = Step::DONE;
        }
    }
    return 0;
}

// Does not return: the closing loop has no exit of its own, so the program can end only inside a
// call such as the menu's.
int16_t ar_service_charges_start() {
    std::strcpy(g_program.application, "TMAR");
    std::strcpy(g_program.version, "02.02");
    std::strcpy(g_program.title, "Post Service Charges");
    g_program.program = 19;
    ut_prog_start();
    ut_prog_load_screens();
    ut_scr_heading(HEADING_DRAW);
    ut_form_draw(1);

    // Has to come before the handles, decimals, heading and bindings are set up, because the
    // assignment overwrites the whole run, its files included.
    g_run = ServiceChargeRun{};
    g_layout_list = -1;
    ut_dict_open_files(g_program.application, g_program.company, g_requests);
    ServiceChargeFiles& files = g_run.files;
    files.customer = g_handles[0];
    // The indexes follow the customer file in g_requests: k = 0 takes g_handles[1], the customer
    // number index, and k = 3 takes g_handles[4], the run order index. The next handle already
    // belongs to the open item file.
    for (int k = 0; k < KEY_INDEX_COUNT; ++k) files.index[k] = g_handles[1 + k];
    files.open_item = g_handles[5];
    files.transaction = g_handles[6];
    g_class_file = g_handles[7];
    files.journal = g_handles[8];
    // Charges and lines that a station (this one, before it was restarted) was killed in are
    // finished before the operator starts a run.
    ar_register_service_charge_finisher();
    ar_register_step_finishers();
    // Needs the files open and both sets of finishers registered, since it is they that complete
    // the interrupted steps.
    ut_step_recover(files.customer);

    int32_t control = 0;
    // Two decimals hold for both kinds of amount when the control record cannot be read.
    uint8_t decimals[2] = {2, 2};
    if (ut_rec_access(SECTION_CONTROL, &control, files.customer, REC_READ_WAIT) == 0) {
        ut_fld_get(SECTION_CONTROL, CH_AMOUNT_DECIMALS, &decimals[0], files.customer);
        ut_fld_get(SECTION_CONTROL, CH_SECONDARY_DECIMALS, &decimals[1], files.customer);
    }
    g_decimals[0] = decimals[0];
    g_decimals[1] = decimals[1];
    g_run.amount_decimals = decimals[0];
    ut_form_set_decimals(g_decimals);
    // Copies as many bytes as the heading's field holds, so g_program.company must be at least
    // that long.
    std::memcpy(g_run.heading.company, g_program.company, sizeof g_run.heading.company);
    const auto* name = reinterpret_cast<const char*>(g_company_record + CR_NAME);
    // The name in the company record may fill its field without a terminator. The search stops one
    // byte short of the heading's size, which cuts a longer name and leaves room for the zero
    // written below.
    const size_t length = strnlen(name, sizeof g_run.heading.company_name - 1);
    std::memcpy(g_run.heading.company_name, name, length);
    g_run.heading.company_name[length] = '\0';
    bind_selection(g_run.selection);

    // Entry 0 is an unused place: the modes count from 1, and the 1 passed to the menu covers
    // "Service Charge" alone.
    static const char* const MODES[] = {nullptr, "Service Charge"};
    for (;;) {
        ut_menu_select(MODES, 1, MENU_QUIT_TO_MODULE_MENU);
        // The result is not needed, as a finished run and a dialogue that was backed out of both
        // lead to the menu again.
        ar_service_charge_dialog(g_run, SERVICE_CHARGE_REGISTER);
    }
}
