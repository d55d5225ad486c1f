/*
 * Draws the frame around a program's screen or blanks one section of its form, as the mode given
 * to ut_scr_heading chooses. Except in overlay mode, a waiting message is dealt with and the
 * screen reset before the frame is drawn. The texts come from shared records: g_program for title
 * and program, g_company_record for edition and name, g_station_record for line character and
 * date. Later prints overwrite earlier ones, so the drawing order matters.
 */
#include "menu/heading.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "base/format.h"
#include "data/auth.h"
#include "layout/layout.h"
#include "layout/layout_record.h"
#include "menu/message.h"
#include "screen/screen.h"
#include "sys/program_context.h"
#include "sys/service.h"
#include "sys/station_record.h"

namespace {

constexpr int16_t HEADING_ROW = 0;
constexpr int16_t UPPER_RULE_ROW = 1;
constexpr int16_t LOWER_RULE_ROW = 21;
constexpr int16_t HELP_HINT_COLUMN = 5;
constexpr int16_t CONSOLE_COLUMN = 58;
constexpr int16_t SCREEN_CENTRE = 40;
constexpr int16_t SCREEN_WIDTH = 80;

// The utility applications name the edition themselves; every other application shows the
// edition text of its company record.
std::string edition_text() {
    if (std::strcmp(g_program.application, "UTIL") == 0) return "Tandrel+ Veran";
    if (std::strcmp(g_program.application, "TBIU") == 0) return "Tandrel+ Kesto";
    const char* edition = reinterpret_cast<const char*>(g_company_record + CR_EDITION);
    // The field has a fixed size and may fill it without a terminating zero, so the length is
    // bounded.
    return std::string(edition, strnlen(edition, CR_EDITION_SIZE));
}

std::string company_name() {
    const char* name = reinterpret_cast<const char*>(g_company_record + CR_NAME);
    // The size of the name field is taken from where the edition starts, so the two have to stay
    // next to each other in the record.
    std::string text(name, strnlen(name, CR_EDITION - CR_NAME));
    // For a name of blanks find_last_not_of gives npos; adding 1 makes it 0, and the whole text
    // goes.
    text.erase(text.find_last_not_of(' ') + 1);
    return text;
}

bool utility_application() {
    return std::strcmp(g_program.application, "UTIL") == 0 || std::strcmp(g_program.application, "TBIU") == 0;
}

bool company_selected() {
    std::string code(g_program.company, strnlen(g_program.company, sizeof g_program.company));
    // An empty or blank code and "00" both count as no company.
    return code.find_first_not_of(' ') != std::string::npos && code != "00";
}

void centred(int16_t row, int16_t bits, const char* text) {
    // A text of 10 characters starts at column 35, one of 80 at column 0; a longer one does not
    // fit the row.
    ut_scr_printf_at(row, static_cast<int16_t>(SCREEN_CENTRE - std::strlen(text) / 2), bits, "%s", text);
}

void draw_heading() {
    ut_scr_attr(ATTR_HINT);
    const char line = static_cast<char>(g_station_record[ST_HORIZONTAL_LINE]);
    ut_scr_printf_at(UPPER_RULE_ROW, 0, ATTR_HINT, "%*r", SCREEN_WIDTH, line);
    ut_scr_printf_at(LOWER_RULE_ROW, 0, ATTR_HINT, "%*r", SCREEN_WIDTH, line);
    ut_scr_printf_at(LOWER_RULE_ROW, HELP_HINT_COLUMN, ATTR_HINT, "F1=Help");

    const char* date = reinterpret_cast<const char*>(g_station_record + ST_WORKING_DATE);
    char working_date[ST_DATE_SIZE];
    ut_fmt_sprintf(working_date, "%8.8s", date);
    // Fills the 80 columns in one print and leaves columns 25 to 54 blank. The title is centred
    // there afterwards, so up to 30 characters touch neither side.
    ut_scr_printf_at(HEADING_ROW, 0, ATTR_HINT, "%-25.25s  %s     Ver.%4.4s%02.2d:%5.5s %8.8s", edition_text().c_str(),
                     std::string(23, ' ').c_str(), g_program.application, g_program.program, g_program.version, working_date);
    centred(HEADING_ROW, ATTR_MESSAGE, g_program.title);

    if (company_selected()) {
        char company[SCREEN_WIDTH + 1];
        // Laid over the rule drawn before; the blanks at both ends set the name off from the line.
        ut_fmt_sprintf(company, " %2s-%s ", g_program.company, company_name().c_str());
        centred(UPPER_RULE_ROW, ATTR_HINT, company);
    }
    if (utility_application())
        ut_scr_printf_at(UPPER_RULE_ROW, CONSOLE_COLUMN, ATTR_HINT, "Console:%02d", ut_service(SVC_STATION, {}));
}

// Blanks the screen rectangle of a form section, as its header record gives it.
void blank_section(int16_t section) {
    const uint8_t* header = ut_form_find(section, SCREEN_KIND_HEADER);
    if (!header) return;
    const int first_row = header[SCR_ROW];
    const int last_row = header[SCR_HEADER_LAST_ROW];
    const int first_column = header[SCR_COLUMN];
    // Both end columns count: 10 to 40 is 31 wide.
    const int width = std::abs(header[SCR_HEADER_LAST_COLUMN] - first_column) + 1;
    for (int row = first_row; row <= last_row; ++row)
        ut_scr_printf_at(static_cast<int16_t>(row), static_cast<int16_t>(first_column), 0, "%*s", width, "");
}

}  // namespace

int16_t ut_scr_heading(int16_t mode) {
    if (mode > 0) {
        blank_section(mode);
        return 0;
    }
    if (mode != HEADING_DRAW && mode != HEADING_CLEAR && mode != HEADING_OVERLAY) return 0;
    ut_scr_attr(0);
    // A message no one has answered yet would go with the screen before the operator read it
    // (a program that could not start, going back to its menu): it is answered first.
    if (mode != HEADING_OVERLAY && ut_scr_message_line() && g_station_loaded) ut_msg_wait();
    // Must come before draw_heading, or it would clear the new frame; overlay mode skips it to
    // keep what is on the screen.
    if (mode != HEADING_OVERLAY) ut_scr_reset();
    if (mode != HEADING_CLEAR) draw_heading();
    return 0;
}
