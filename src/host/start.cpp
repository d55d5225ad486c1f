// A station that is not configured, or an operator who is not authorized, never reaches the
// program's own code: the start leaves for the station set-up or the module menu instead.
#include "host/start.h"

#include <cstdio>
#include <cstring>

#include "data/auth.h"
#include "form/report.h"
#include "host/program.h"
#include "host/station_config.h"
#include "layout/layout.h"
#include "menu/auth_prompt.h"
#include "menu/message.h"
#include "menu/message_display.h"
#include "platform/error_log.h"
#include "platform/station_sign_on.h"
#include "screen/screen.h"
#include "sys/config.h"
#include "sys/date.h"
#include "sys/messages.h"
#include "sys/station_record.h"
#include "sys/system.h"

namespace {

constexpr char NO_COMPANY[] = "00";
constexpr char EMPTY_DATE[] = "00/00/00";

// A station whose working date is not a valid date works with today's.
void check_working_date() {
    std::memcpy(g_date_entry, g_station_record + ST_WORKING_DATE, DATE_TEXT_LENGTH);
    g_date_entry[DATE_TEXT_LENGTH] = '\0';
    ut_date_check();
    if (std::strcmp(g_date_entry, EMPTY_DATE) == 0) ut_cfg_set_working_date();
}

// Only the receivables product's own applications (code beginning with "T") work with a
// company; the others run with company "00".
void find_company() {
    if (g_program.application[0] != 'T') {
        std::strcpy(g_program.company, NO_COMPANY);
        return;
    }
    char company[APPL_COMPANY_SIZE];
    if (ut_cfg_company(g_program.application, company) == 0) std::memcpy(g_program.company, company, sizeof company);
}

void check_authorization() {
    if (g_program.program == 0 || std::strcmp(g_program.company, NO_COMPANY) == 0 || g_program.application[0] != 'T')
        return;
    if (ut_auth_check(g_program.application, g_program.company, g_program.program) != 0) {
        ut_msg_show(LOC_NONE, MSG_NOT_AUTHORIZED, "");
        ut_prog_goto("P00");
    }
}

}  // namespace

int16_t ut_prog_start() {
    // What an administrator sees of the station in the list of who is signed on.
    char shown[sizeof g_program.application + 4];
    std::snprintf(shown, sizeof shown, "%s%02u", g_program.application, g_program.program);
    dos::note_station_program(shown);
    dos::set_error_log_writer(ut_sys_station(), shown);
    // No screen format and no print layout until the program loads its own.
    ut_layout_reset();
    ut_rpt_reset();
    ut_file_load_station();
    if (!g_station_loaded) ut_prog_goto("PUTIL02");
    ut_scr_attr(0);
    ut_msg_load_cache();
    check_working_date();
    find_company();
    check_authorization();
    return ut_auth_load_company(g_program.application, g_program.company);
}

void ut_prog_load_screens() {
    if (ut_form_load() == 0) return;
    ut_msg_wait_for_return();
    ut_prog_goto("P00");
}
