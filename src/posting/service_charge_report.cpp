// The register printed from the print layout chosen in the dialogue: section 1 heads each
// page, section 2 is one customer's line, section 3 the totals. The layout's page length and
// reserved lines decide when a page is full.
#include "posting/service_charge_report.h"

#include "form/form.h"
#include "form/layout_print.h"
#include "form/report.h"
#include "layout/layout.h"
#include "screen/editor.h"

namespace {

// Ties the numbered fields of the three sections to the addresses of the run's own members, so the
// run must stay in place until printing is over. Later prints pass no values: the run fills
// heading, line and totals, and the layout picks them up through these pointers. Totals are bound
// from index 1, so element 0 is never printed.
void bind_register(ServiceChargeRun& run) {
    RegisterHeading& h = run.heading;
    ut_form_bind('R', REGISTER_HEADING, 1, &h.today);
    ut_form_bind('R', REGISTER_HEADING, 2, &h.page);
    ut_form_bind('R', REGISTER_HEADING, 3, h.company);
    ut_form_bind('R', REGISTER_HEADING, 4, h.company_name);
    ut_form_bind('R', REGISTER_HEADING, 5, &h.cutoff);
    ut_form_bind('R', REGISTER_HEADING, 6, &h.posting);
    ut_form_bind('R', REGISTER_HEADING, 7, h.exclude);
    ut_form_bind('R', REGISTER_HEADING, 8, &h.class_number);
    RegisterLine& l = run.line;
    ut_form_bind('R', REGISTER_DETAIL, 1, l.number);
    ut_form_bind('R', REGISTER_DETAIL, 2, l.name);
    ut_form_bind('R', REGISTER_DETAIL, 3, &l.past_due);
    ut_form_bind('R', REGISTER_DETAIL, 4, &l.percent);
    ut_form_bind('R', REGISTER_DETAIL, 5, &l.charge);
    ut_form_bind('R', REGISTER_DETAIL, 6, l.remark);
    for (uint16_t total = 1; total <= TOTAL_COUNT; ++total) ut_form_bind('R', REGISTER_TOTALS, total, &run.totals[total]);
}

int16_t open_register(ServiceChargeRun& run) {
    ut_layout_load();
    // Backing out here comes before the report is started, so only the layout has to be released.
    if (ut_rpt_select() == EDIT_BACK) {
        ut_layout_release('R');
        return EDIT_BACK;
    }
    return ar_register_begin(run);
}

bool page_full(ServiceChargeRun&, int16_t section) {
    ReportPageInfo info{};
    // Without page information the section counts as fitting, and it goes on the current page.
    if (ut_rpt_page_info(section, &info) != 0) return false;
    // A section that exactly fills the page still fits: with 60 usable lines, 58 used plus 2 is
    // not full, 59 plus 2 is.
    return info.lines_on_page + info.section_lines > info.usable_lines;
}

void print_section(ServiceChargeRun&, int16_t section) { ut_layout_print(section, 1, PRINT_NORMAL); }

// Only ends the page; the caller prints the heading, which lets the totals continue without one.
void new_page(ServiceChargeRun&) { ut_rpt_page_end(); }

void close_register(ServiceChargeRun&) {
    ut_rpt_finish();
    ut_rpt_close();
    ut_layout_release('R');
}

}  // namespace

int16_t ar_register_begin(ServiceChargeRun& run) {
    bind_register(run);
    const int16_t started = ut_rpt_start();
    // The run returns at once when opening fails, without calling close, so the report and layout
    // are given up here.
    if (started != 0) {
        ut_rpt_close();
        ut_layout_release('R');
    }
    return started;
}

const ServiceChargeReport SERVICE_CHARGE_REGISTER = {open_register, page_full, print_section, new_page, close_register};
