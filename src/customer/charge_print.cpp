// The charge summary sent to the report output: the layout loaded, the destination chosen,
// the layout's value fields bound to the report's values, the passes printed through the
// layout's records, and the screen given back.
#include <cstring>

#include "customer/charge_summary.h"
#include "data/auth.h"
#include "form/form.h"
#include "form/form_draw.h"
#include "form/layout_print.h"
#include "form/report.h"
#include "host/program.h"
#include "layout/layout.h"
#include "menu/heading.h"
#include "screen/editor.h"
#include "sys/date.h"
#include "sys/station_record.h"

namespace {

constexpr int16_t SECTION_TEXTS = 1;

int16_t print_record(int16_t record) { return ut_layout_print(record, 0, PRINT_NORMAL); }
int16_t end_page() { return ut_rpt_page_end(); }
int16_t lines_on_page() { return g_report.lines_on_page; }

void bind(int16_t record, uint16_t item, void* variable) { ut_form_bind('R', record, item, variable); }

void bind_type_totals(int16_t record, ChargeTypeTotals& totals) {
    for (uint16_t type = 0; type < 5; ++type) {
        bind(record, static_cast<uint16_t>(2 * type + 1), &totals.types[type].secondary);
        bind(record, static_cast<uint16_t>(2 * type + 2), &totals.types[type].amount);
    }
    bind(record, 11, &totals.other.amount);
    bind(record, 12, &totals.tax);
}

void bind_values(ChargeValues& v) {
    bind(CR_PAGE_HEADER, 1, &v.working_date);
    bind(CR_PAGE_HEADER, 2, &v.page);
    bind(CR_PAGE_HEADER, 3, v.company_code);
    bind(CR_PAGE_HEADER, 4, v.company_name);
    bind(CR_DETAIL, 1, v.line_type_label);
    bind(CR_DETAIL, 2, v.kind_label);
    bind(CR_TOTALS, 1, &v.totals_line.secondary);
    bind(CR_TOTALS, 2, &v.totals_line.amount);
    bind(CR_SECTION_TITLE, 1, v.title);
    bind(CR_SECTION_TITLE, 2, v.second_title);
    for (int16_t record = CR_CUSTOMER_LINE; record <= CR_BUYERS_LINE; ++record) {
        bind(record, 1, &v.node.secondary);
        bind(record, 2, &v.node.amount);
        if (record != CR_CUSTOMER_LINE) bind(record, 3, &v.node_code);
    }
    bind_type_totals(CR_TYPE_TOTALS, v.type_totals);
    bind(CR_TAX_CODE, 1, &v.tax_code);
    bind(CR_TAX_CODE, 2, &v.tax_code_total);
    bind(CR_DISCOUNT, 2, &v.type_totals.discount);
    bind_type_totals(CR_REPORT_TOTALS, v.type_totals);
    bind(CR_REPORT_TOTALS, 14, &v.type_totals.discount);
}

void fill_heading_values(ChargeValues& v) {
    v.working_date = ut_date_to_days(reinterpret_cast<const char*>(g_station_record + ST_WORKING_DATE));
    std::memcpy(v.company_code, g_program.company, 2);
    v.company_code[2] = '\0';
    const char* name = reinterpret_cast<const char*>(g_company_record + CR_NAME);
    std::memcpy(v.company_name, name, strnlen(name, sizeof v.company_name - 1));
    v.company_name[strnlen(name, sizeof v.company_name - 1)] = '\0';
}

// The report's lines are done (or could not go on): the destination and the layout are
// released.
void close_report() {
    ut_rpt_finish();
    ut_rpt_close();
    ut_layout_release('R');
}

}  // namespace

int16_t ar_charge_print() {
    const int16_t loaded = ut_layout_load();
    if (loaded != 0) return loaded;  // shown there
    if (ut_rpt_select() == EDIT_BACK) {
        ut_layout_release('R');
        return EDIT_BACK;
    }
    const int16_t result = ar_charge_report(g_charge);
    ut_scr_heading(HEADING_DRAW);
    ut_form_draw(SECTION_TEXTS);
    return result;
}

int16_t ar_charge_report(ChargeRun& run) {
    int16_t result = ut_rpt_start();
    if (result != 0) {
        close_report();
        return result;
    }
    run.values = ChargeValues{};
    fill_heading_values(run.values);
    bind_values(run.values);

    ChargeOutput output;
    output.print = print_record;
    output.page_end = end_page;
    output.lines_on_page = lines_on_page;
    // The report totals (record 13) always begin a page of their own: no page check asks for
    // their lines.
    for (int16_t record = 1; record <= CR_DETAIL_HEADINGS; ++record) {
        ReportPageInfo info{};
        if (ut_rpt_page_info(record, &info) != 0) continue;  // a layout without the record prints nothing for it
        output.usable_lines = info.usable_lines;
        output.record_lines[record] = info.section_lines;
    }
    result = ar_charge_passes(run, output);
    close_report();
    return result;
}
