// The destination dialogue of a report on row 22: screen, printer (its number, and whether to
// wait for a busy one), a print mode, the auxiliary port, or a file (replaced only when the
// operator says so).
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "form/report.h"
#include "form/report_wait.h"
#include "platform/dos_clock.h"
#include "screen/editor.h"
#include "screen/keyboard.h"
#include "screen/screen.h"
#include "sys/message_sink.h"
#include "sys/messages.h"
#include "sys/service.h"
#include "sys/system.h"
#include "window/help.h"

namespace {

constexpr int16_t ROW = 22;
// The key code by which the operator steps back one question; ut_rpt_select also returns it when
// the whole dialogue is left.
constexpr int16_t BACK = 45;

constexpr char DESTINATION_QUESTION[] =
    "Select- Screen,Printer,Compressed,Aux Port,File,Mode   (S,P,C,A,F,Mode(0-9))";
constexpr int16_t DESTINATION_COLUMN = 53;
constexpr int16_t PRINTER_COLUMN = 12;
constexpr int16_t WAIT_COLUMN = 20;
constexpr int16_t FILE_NAME_COLUMN = 10;
// One less than the buffer, which leaves room for the terminating zero.
constexpr int16_t FILE_NAME_LENGTH = REPORT_FILE_NAME_SIZE - 1;
constexpr int16_t DELETE_COLUMN = 29;

// Attaching a busy printer is tried again after a short pause, a few times before the operator
// is asked, and for as long as 32767 attempts once the operator chose to wait; a key typed
// meanwhile ends the wait.
constexpr int16_t FIRST_ATTEMPTS = 10;
// With a pause of 50 ms after each failed attempt, this comes to about 27 minutes of pauses.
constexpr int16_t WAITING_ATTEMPTS = 32767;
constexpr int RETRY_PAUSE_MS = 50;

// BACK makes ut_rpt_select ask for the destination again; CHOSEN ends the dialogue.
enum class Outcome { CHOSEN, BACK };

// Shows a question (a format with its argument) on a cleared row 22.
template <typename... A>
void ask(const char* question, const A&... args) {
    ut_scr_printf_at(ut_scr_clear_line(ROW), 0, 0, question, args...);
}

template <typename... A>
void confirm(const char* text, const A&... args) {
    ut_scr_printf_at(ut_scr_clear_line(ROW), 0, ATTR_MESSAGE, text, args...);
}

// A one-letter answer at the column, upper case: the letter, or the editor's key.
int16_t answer_letter(int16_t column, char* answer) {
    answer[0] = '\0';
    const int16_t key = ut_edit_field(ROW, column, ATTR_MESSAGE | ATTR_UPCASE, 1, answer);
    // Keys other than help and back come out as 0, so a caller that gets 0 must look at the
    // letter, which can be empty.
    return key == KEY_HELP || key == BACK ? key : 0;
}

// The first try comes before the count is checked, so attempts = 10 gives up to 11 tries with 10
// pauses between them, and 0 gives exactly one. A waiting key is only noticed here, not read. On
// failure, result holds the status of the last try.
bool attach(int16_t printer, int16_t attempts, int16_t* result) {
    for (;;) {
        *result = ut_service(SVC_PRINTER_OPEN, {.printer = printer});
        if (*result == SR_OK) return true;
        if (attempts-- <= 0 || ut_kbd_get(-1) != 0) return false;
        dos::pause_milliseconds(RETRY_PAUSE_MS);
    }
}

// The printer number (asked only when the system has more than one printer) and its attach.
Outcome choose_printer() {
    g_report.printer = REPORT_DEFAULT_PRINTER;
    // With no printer above number 0 there is nothing to ask, and the default printer is taken
    // without an attach here.
    if (g_highest_printer <= 0) return Outcome::CHOSEN;
    for (;;) {
        ask("Printer No.    (0-%d)", static_cast<int>(g_highest_printer));
        char number[3] = "";
        const int16_t key = ut_edit_field(ROW, PRINTER_COLUMN, ATTR_MESSAGE, 2, number);
        if (key == KEY_HELP) {
            ut_help_show(0, 0, 'N', 0);
            continue;
        }
        if (key == BACK) return Outcome::BACK;
        char* end = nullptr;
        const long printer = std::strtol(number, &end, 10);
        // An empty answer, or one that doesn't start with a number, leaves end at number. With a
        // highest printer of 3, the answer 4 is refused as well.
        if (end == number || printer < 0 || printer > g_highest_printer) {
            ut_msg_show(LOC_REPORT_SELECT, MSG_INVALID_ENTRY, "");
            continue;
        }
        g_report.printer = static_cast<int16_t>(printer);
        int16_t attempts = FIRST_ATTEMPTS;
        int16_t result = SR_OK;
        bool asked_again = false;
        while (!attach(g_report.printer, attempts, &result)) {
            ut_msg_show(LOC_REPORT_SELECT, result, "");
            ask("Do You Want To Wait   (Y/N)");
            char answer[2];
            const int16_t wait = answer_letter(WAIT_COLUMN, answer);
            if (wait == KEY_HELP) {
                ut_help_show(0, 0, 'T', 0);
                // After the help, the printer is tried once more without a pause before the
                // question returns.
                attempts = 0;
                continue;
            }
            // Only Y waits. The back key, N and any other answer lead to the printer number
            // question, not to the destination question.
            if (wait != 0 || answer[0] != 'Y') {
                asked_again = true;
                break;
            }
            // attach gives up as soon as a key is waiting, so keys typed ahead would end the long
            // wait after its first failed try.
            ut_rpt_discard_keys();
            attempts = WAITING_ATTEMPTS;
        }
        if (!asked_again) return Outcome::CHOSEN;
    }
}

// The file name, and whether an existing file of that name may be replaced.
Outcome choose_file() {
    for (;;) {
        ask("File Name");
        const int16_t key = ut_edit_field(ROW, FILE_NAME_COLUMN, ATTR_MESSAGE, FILE_NAME_LENGTH, g_report.file_name);
        if (key == KEY_HELP) {
            ut_help_show(0, 0, 'F', 0);
            continue;
        }
        if (key == BACK) {
            // Stepping back leaves no name behind in g_report, and the handle is marked closed.
            g_report.file_name[0] = '\0';
            g_report.file_handle = REPORT_FILE_CLOSED;
            return Outcome::BACK;
        }
        int16_t handle = -1;
        // This open only tests whether the file exists, and the handle is closed again at once. Of
        // the failures, only SR_NOT_FOUND goes on to the create; any other is shown and the name
        // is asked again.
        const int16_t found = ut_service(SVC_OPEN, {.name = g_report.file_name, .mode = 1, .handle_out = &handle});
        if (found == SR_OK) {
            ut_service(SVC_CLOSE, {.handle = handle});
            bool replace = false;
            // Repeats until the answer is Y, N or the back key. N and back both leave replace
            // false, which returns to the file name question.
            for (bool asking = true; asking;) {
                ask("File already exists - Delete   (Y/N)");
                char answer[2];
                const int16_t reply = answer_letter(DELETE_COLUMN, answer);
                if (reply == KEY_HELP) {
                    ut_help_show(0, 0, 'E', 0);
                } else if (reply == BACK || answer[0] == 'N') {
                    asking = false;
                } else if (answer[0] == 'Y') {
                    replace = true;
                    asking = false;
                } else {
                    ut_msg_show(LOC_REPORT_SELECT, MSG_INVALID_ENTRY, "");
                }
            }
            if (!replace) continue;
        } else if (found != SR_NOT_FOUND) {
            ut_msg_show(LOC_REPORT_SELECT, found, g_report.file_name);
            continue;
        }
        // Creating the file now shows a name that can't be used while the operator can still type
        // another. It is closed again straight away, so g_report records a chosen file that is not
        // open, the same state pause_report leaves.
        const int16_t created = ut_service(SVC_CREATE, {.name = g_report.file_name, .mode = 1, .handle_out = &handle});
        if (created != SR_OK) {
            ut_msg_show(LOC_REPORT_SELECT, created, g_report.file_name);
            continue;
        }
        ut_service(SVC_CLOSE, {.handle = handle});
        confirm("File %s Selected.", static_cast<const char*>(g_report.file_name));
        g_report.file_handle = REPORT_FILE_CLOSED;
        return Outcome::CHOSEN;
    }
}

}  // namespace

// Returns 0 with the choice left in g_report, or BACK with the destination set to REPORT_NONE.
// Invalid answers, help and stepping back from a later question all repeat the destination
// question.
int16_t ut_rpt_select() {
    char answer[2] = "P";
    for (;;) {
        ask(DESTINATION_QUESTION);
        const int16_t key = ut_edit_field(ROW, DESTINATION_COLUMN, ATTR_MESSAGE | ATTR_UPCASE, 1, answer);
        if (key == KEY_HELP) {
            ut_help_show(0, 0, 'P', 0);
            continue;
        }
        if (key == BACK) {
            g_report.destination = REPORT_NONE;
            ut_scr_clear_line(ROW);
            return BACK;
        }
        char choice = answer[0];
        if (choice == REPORT_PRINT_MODE) g_report.print_mode = 0;
        // A digit is folded into the print mode choice, so one case serves all modes: 7 gives
        // print_mode 7, while 0 gives the same result as the mode letter itself, which is
        // confirmed as Compressed.
        if (choice >= '0' && choice <= '9') {
            g_report.print_mode = static_cast<int16_t>(choice - '0');
            choice = REPORT_PRINT_MODE;
        }
        // Stored before the answer is checked. The default case takes an invalid one back, and
        // after a step back the next valid answer or the back key overwrites it.
        g_report.destination = choice;
        g_report.lines_on_page = 0;
        switch (choice) {
        case REPORT_AUX_PORT: confirm("Aux Port Selected."); return 0;
        case REPORT_SCREEN: confirm("Screen Selected."); return 0;
        case REPORT_PRINTER:
        case REPORT_PRINT_MODE: {
            // This continue belongs to the for loop, not the switch, so it asks for the
            // destination again.
            if (choose_printer() == Outcome::BACK) continue;
            char suffix[16] = "";
            if (choice == REPORT_PRINT_MODE) {
                if (g_report.print_mode == 0) {
                    std::snprintf(suffix, sizeof suffix, " Compressed");
                } else {
                    std::snprintf(suffix, sizeof suffix, " Mode %d", g_report.print_mode);
                }
                // Given a printer number, this only loads the definition; the start string of the
                // mode goes out with a later REPORT_SEND_START call.
                ut_rpt_printer_codes(g_report.printer, g_report.print_mode);
            }
            // The default printer is confirmed without a number, since the operator was never
            // asked for one.
            if (g_report.printer == REPORT_DEFAULT_PRINTER) {
                confirm("Printer Selected%s.", static_cast<const char*>(suffix));
            } else {
                confirm("Printer %d Selected%s.", static_cast<int>(g_report.printer), static_cast<const char*>(suffix));
            }
            return 0;
        }
        case REPORT_FILE:
            if (choose_file() == Outcome::BACK) continue;
            return 0;
        default:
            g_report.destination = REPORT_NONE;
            ut_msg_show(LOC_REPORT_SELECT, MSG_INVALID_ENTRY, "");
        }
    }
}
