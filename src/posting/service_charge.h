// Program 19, Post Service Charges: for every customer of a key range, the amount past due on
// a cutoff date is worked out by netting the customer's open items, a charge is computed from
// the customer's own percent, a register line is printed and (unless the run is a trial) the
// charge is posted as an open item of kind Svc with its item transaction and journal record.
//
// The run works from a ServiceChargeRun and the record buffers of the open files; what it
// prints goes through ServiceChargeReport, which the program binds to the report output and
// the print layout (tests bind it to a recorder of the register).
#pragma once

#include <cstdint>
#include <vector>

#include "receivables/receivables.h"

// Groups of the screen format of program 19.
constexpr int16_t SC_GROUP_LAYOUT_LIST = 2;
constexpr int16_t SC_GROUP_LAYOUT_CHOICE = 3;
constexpr int16_t SC_GROUP_SELECTION = 4;
constexpr int16_t SC_LAYOUT_LIST_ROWS = 19;

// Value fields of group 4, by data number.
enum SelectionField : uint16_t {
    SEL_KEY_NUMBER = 1,
    SEL_FROM_NUMBER = 2,
    SEL_TO_NUMBER = 3,
    SEL_FROM_NAME = 4,
    SEL_TO_NAME = 5,
    SEL_FROM_CATEGORY = 6,
    SEL_TO_CATEGORY = 7,
    SEL_POSTING_DATE = 8,
    SEL_CUTOFF_DATE = 9,
    SEL_MINIMUM_AMOUNT = 10,
    SEL_MINIMUM_CHARGE = 11,
    SEL_EXCLUDE = 12,
    SEL_CLASS = 13,
    SEL_TRIAL = 14,
};

// Sections of the register's print layout.
constexpr int16_t REGISTER_HEADING = 1;
constexpr int16_t REGISTER_DETAIL = 2;
constexpr int16_t REGISTER_TOTALS = 3;

constexpr int KEY_INDEX_COUNT = 4;  // files 02, 03, 04, 05 by key number 1-4

// The reference of a service-charge item and of its journal record.
inline constexpr const char SERVICE_CHARGE_REFERENCE[] = " SVC.CHG";

// The values of group 4: one run uses them all. Dates are day numbers, kept as the screen
// keeps a date value.
struct ServiceChargeSelection {
    int16_t key_number = 1;
    char from_number[7] = "";
    char to_number[7] = "zzzzzz";
    char from_name[31] = "";
    char to_name[31] = "zzzzzzzzzzzzzzzzzzzzzzzzzzzzzz";
    char from_category[9] = "";
    char to_category[9] = "zzzzzzzz";
    double posting_date = 0;
    double cutoff_date = 0;
    double minimum_amount = 0;
    double minimum_charge = 0;
    char exclude[2] = "N";
    int16_t class_number = 0;
    char trial[2] = "N";
};

// The handles of the files of the run.
struct ServiceChargeFiles {
    int16_t customer = -1;                                  // 01
    int16_t index[KEY_INDEX_COUNT] = {-1, -1, -1, -1};      // 02, 03, 04, 05
    int16_t open_item = -1;                                 // 06
    int16_t transaction = -1;                               // 07
    int16_t journal = -1;                                   // 16
};

// The values the register prints, by section and data number of the layout.
struct RegisterHeading {
    double today = 0;       // 1
    int16_t page = 0;       // 2
    char company[3] = "";   // 3
    char company_name[41] = "";  // 4
    double cutoff = 0;      // 5
    double posting = 0;     // 6
    char exclude[2] = "";   // 7
    int16_t class_number = 0;  // 8
};
struct RegisterLine {
    char number[7] = "";    // 1
    char name[31] = "";     // 2
    double past_due = 0;    // 3
    double percent = 0;     // 4
    double charge = 0;      // 5
    char remark[6] = "";    // 6: "", "0%" or "Below"
};
// Totals 1-7 of section 3.
enum RegisterTotal : int {
    TOTAL_PAST_DUE = 1,       // past due of all customers printed
    TOTAL_CHARGES = 2,        // charges of all customers printed
    TOTAL_CHARGED_PAST_DUE = 3,
    TOTAL_POSTED = 4,         // charges posted, or in a trial that would be posted
    TOTAL_BELOW_PAST_DUE = 5,
    TOTAL_BELOW_CHARGES = 6,
    TOTAL_ZERO_PERCENT_PAST_DUE = 7,
    TOTAL_COUNT = 7,
};

struct ServiceChargeRun;

// What the run asks of the report output. open loads the layout, asks for the destination,
// binds the run's register values and starts the report: 0, or EDIT_BACK when the operator
// backed out of the destination (nothing is printed then); any other result ends the run.
// page_full tells whether the section's lines no longer fit on the page begun.
struct ServiceChargeReport {
    int16_t (*open)(ServiceChargeRun& run);
    bool (*page_full)(ServiceChargeRun& run, int16_t section);
    void (*print)(ServiceChargeRun& run, int16_t section);
    void (*new_page)(ServiceChargeRun& run);
    void (*close)(ServiceChargeRun& run);
};

// What ar_add_past_due adds to: the cutoff and the past-due amount of the customer aged.
struct PastDue {
    int32_t cutoff = 0;  // day number; items due before it are past due
    double amount = 0;
    int16_t decimals = 2;
};

struct ServiceChargeRun {
    ServiceChargeFiles files;
    ServiceChargeSelection selection;
    int16_t amount_decimals = 2;  // CustomerFile header field 6
    RegisterHeading heading;
    RegisterLine line;
    double totals[TOTAL_COUNT + 1] = {};
    PastDue past_due;
    bool page_started = false;
    // The customers charged in this run, by record number: a customer whose key another
    // station changes while the run goes on is met again further on and must not be charged
    // a second time.
    std::vector<bool> charged;
};

// The lower and upper keys of the run's index (chosen by the key number) from the from and
// to values; each receives KEY_MAX_LENGTH bytes, *length the index's key length. 0 or the
// failure of a field put.
int16_t ar_build_range_keys(const ServiceChargeRun& run, uint8_t* lower, uint8_t* upper, int16_t* length);

// The routine ar_age_customer reports each remaining amount to, with its due date.
using AgingReport = void (*)(void* context, int32_t due_date, double amount);
// Nets the open items of the customer (record number `customer`; negative: service-charge
// items are left out of what is reported and matched) in the station's work file and reports
// each amount left with the item's date of field `due_field`, then the unused credit,
// negated, as due never. 0, or -1 when the work file cannot be made or used (reported).
int16_t ar_age_customer(int16_t customers, int16_t items, int32_t customer, uint16_t due_field, AgingReport report,
                        void* context);
// AgingReport of the run (context: a PastDue): an amount due before the cutoff is past due.
void ar_add_past_due(void* past_due, int32_t due_date, double amount);

// Posts the charge of the customer in the buffer (record number `customer`): the Svc item
// linked into the customer's chain by the posting date, its transaction, the journal record,
// the open-item total and the customer's totals, in that order. 0 or the first failure.
int16_t ar_post_service_charge(ServiceChargeRun& run, int32_t customer, double charge);

// Makes this process one that can finish a charge a killed station left half posted (each
// charge is a step of the recovery log, data/step_log.h).
void ar_register_service_charge_finisher();

// Whether files 06, 07 and 16 each have a free record; the first without is reported
// (message 31 with its name) and its result returned.
int16_t ar_service_charge_space(const ServiceChargeRun& run);

// The selection steps around one run: the layout chosen, group 4 edited, the run. 0 when a
// run was made (or ended), EDIT_BACK when the operator backed out of the layout choice.
int16_t ar_service_charge_dialog(ServiceChargeRun& run, const ServiceChargeReport& report);

// Today's (the station's working date) day number.
int32_t ar_today();

// The run over the key range: 0 at its end (also after a full file or an index failure,
// reported), EDIT_BACK when the operator backed out at the output choice, -1 when the work
// file could not be made.
int16_t ar_service_charge_run(ServiceChargeRun& run, const ServiceChargeReport& report);
