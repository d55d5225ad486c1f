// The host loop of an executable: it runs the ProgramName in its next-program buffer, either by
// calling the program's entry in this executable or by handing the name to the executable that
// holds it, and after each program takes the name the program left behind.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "host/program.h"
#include "menu/calculator.h"
#include "menu/menu.h"
#include "menu/message.h"
#include "platform/dos_error.h"
#include "platform/dos_process.h"
#include "platform/error_log.h"
#include "platform/settings.h"
#include "screen/keyboard.h"
#include "sys/messages.h"
#include "sys/station_record.h"
#include "sys/system.h"

namespace {

// The executable this library runs in.
HostDefinition s_host{"", nullptr};
// Its own ProgramName ("TMAR0202.OVR"); characters 5-6 are its executable number.
char s_own_name[PROGRAM_NAME_SIZE] = "";
char s_next[PROGRAM_NAME_SIZE] = "";
// The program run last here: where a hand-over that cannot start its executable comes back.
char s_last_run[PROGRAM_NAME_SIZE] = "";
bool s_dispatched = false;

void copy_name(char* target, const char* source) {
    std::snprintf(target, PROGRAM_NAME_SIZE, "%s", source);
}

// After a failed load the operator is sent to the module menu of the application that was
// running, or to the product menu when none was.
void choose_menu_after_failure() {
    if (g_program.application[0] != '\0') {
        std::snprintf(s_next, sizeof s_next, "%s00%02d.OVR", g_program.application, OVERLAY_LEVEL);
        g_program.application[0] = '\0';
    } else {
        copy_name(s_next, PRODUCT_MENU_NAME);
    }
}

ProgramEntryFunction entry_of(const char* key) {
    for (const HostProgram* program = s_host.programs; program && program->key; ++program)
        if (std::strcmp(program->key, key) == 0) return program->entry;
    return nullptr;
}

}  // namespace

void ut_prog_install(const HostDefinition& host) {
    s_host = host;
    copy_name(s_own_name, host.own_program_name);
    s_next[0] = '\0';
    s_last_run[0] = '\0';
    s_dispatched = false;
    ut_msg_install();
    ut_calc_install();
    // Started again by a loader that could not start the executable of the program asked
    // for: the operator reads which at the menu the station came back to.
    if (const char* not_started = dos::environment(dos::NOT_STARTED)) {
        ut_menu_hold_message(LOC_MENU, MSG_PROGRAM_NOT_INSTALLED, not_started);
        dos::set_environment(dos::NOT_STARTED, nullptr);
    }
}

void ut_prog_note_running(const char* name) { copy_name(s_last_run, name); }

void ut_prog_leave_way_back() {
    char own_file[PROGRAM_NAME_SIZE] = "";
    if (s_last_run[0] != '\0') ut_prog_file_name(s_own_name, s_own_name + 4, own_file);
    dos::set_environment(dos::CAME_FROM_EXECUTABLE, s_last_run[0] != '\0' ? own_file : nullptr);
    dos::set_environment(dos::CAME_FROM_PROGRAM, s_last_run[0] != '\0' ? s_last_run : nullptr);
}

const char* ut_prog_next() { return s_next; }

void ut_prog_set_next(const char* name) {
    if (name != s_next) copy_name(s_next, name);
}

int16_t ut_prog_lookup(const char* key) {
    for (int16_t row = 0; PROGRAM_TABLE[row].key != nullptr; ++row) {
        if (std::strcmp(PROGRAM_TABLE[row].key, key) != 0) continue;
        bool here = std::strncmp(PROGRAM_TABLE[row].executable, s_own_name + 4, 2) == 0;
        return static_cast<int16_t>(here ? row + 1 : -(row + 1));
    }
    return 0;
}


void ut_prog_dispatch(const char* name, int16_t* status) {
    if (!s_dispatched) {
        s_dispatched = true;
        // The own name's level digits always read as this host's level.
        if (std::strlen(s_own_name) > 10)
            std::snprintf(s_own_name + 6, sizeof s_own_name - 6, "%02d.OVR", OVERLAY_LEVEL);
    }
    char work[PROGRAM_NAME_SIZE];
    copy_name(work, name);
    char key[PROGRAM_KEY_SIZE];
    ut_prog_key(work, key);

    int16_t found = ut_prog_lookup(key);
    if (found > 0) {
        ProgramEntryFunction entry = entry_of(key);
        if (entry == nullptr) {  // a row of this executable whose program is not linked in
            *status = 1;
            return;
        }
        // Each program leaves its own end routine: one left by a program that came back
        // without ending belongs to files that program had open.
        ut_prog_at_end(nullptr);
        ut_prog_note_running(work);
        ut_sys_signals_to_key_loop();
        try {
            ut_prog_return(entry());
        } catch (const ProgramEnd&) {
        }
        *status = 0;
        return;
    }
    // The product menu shares its first four letters with the receivables application but is
    // an executable of its own, so it is handed over like another application's program.
    bool other_application = std::strncmp(s_own_name, key, 4) != 0 || std::strcmp(key, PRODUCT_MENU_NAME) == 0;
    if (other_application) {
        *status = ut_prog_exec(work, "00");
    } else if (found == 0) {
        *status = 1;
    } else {
        *status = ut_prog_exec(work, PROGRAM_TABLE[-found - 1].executable);
    }
}

namespace {

// "--help" and "--version" are answered before anything else happens: no ProgramName starts
// with "--", so neither can be a program to run.
void answer_command_line_question(const char* question) {
    const int name_length = static_cast<int>(std::strcspn(s_own_name, "."));
    if (std::strcmp(question, "--version") == 0) {
        std::printf("%.*s (receivables %s, library %s)\n", name_length, s_own_name, TMAR_RELEASE, LIBRARY_VERSION);
        std::exit(0);
    }
    if (std::strcmp(question, "--help") == 0) {
        std::printf("usage: %.*s [PROGRAM-NAME]\n"
                    "Runs the receivables programs of this executable at a station; without a PROGRAM-NAME\n"
                    "(such as TMAR1702.OVR) it starts at the module menu.\n"
                    "Start it in the installation's directory with APROGS (the directory of the programs,\n"
                    "ending in /) and TERMNO (the station number, 0-31) set. See tmar(7).\n",
                    name_length, s_own_name);
        std::exit(0);
    }
}

}  // namespace

void ut_prog_main(const HostDefinition& host, int argc, char** argv) {
    ut_prog_install(host);
    if (argc > 1) answer_command_line_question(argv[1]);
    if (argc > 1) copy_name(s_next, argv[1]);
    else copy_name(s_next, s_own_name);
    std::memset(g_station_record, 0, sizeof g_station_record);
    g_station_loaded = false;
    ut_sys_station();

    for (;;) {
        if (s_next[0] == '\0') copy_name(s_next, PRODUCT_MENU_NAME);
        int16_t status = 0;
        ut_prog_dispatch(s_next, &status);
        if (status == 0) continue;

        char line[2 * PROGRAM_NAME_SIZE];
        std::snprintf(line, sizeof line, "\nError in loading overlay -%s, code: x'%04x' errno:%d:", s_next,
                      static_cast<unsigned>(static_cast<uint16_t>(status)), dos::g_errno);
        ut_sys_print(line);
        if (std::strcmp(s_next, PRODUCT_MENU_NAME) == 0) {
            char ending[32];
            std::snprintf(ending, sizeof ending, " status -%d.\n", status);
            ut_sys_print(ending);
            ut_sys_keep_reason((std::string(line) + ending).c_str());
            std::snprintf(line, sizeof line, "Error in loading overlay -%s, status -%d", s_next, status);
            dos::log_error(line);
            ut_sys_terminate(0);
        }
        ut_sys_print("\nTouch any key to continue:");
        ut_kbd_any_key();
        choose_menu_after_failure();
    }
}
