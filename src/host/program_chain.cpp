// How a program ends and names the program to run next: by program number, by menu code, or
// the product menu. Every path ends in ut_prog_end, which gives the program's files, locks and
// memory back before control returns to the host loop.
#include <cstdio>
#include <cstring>

#include "base/byte_string.h"
#include "data/auth.h"
#include "data/dictionary.h"
#include "host/program.h"
#include "layout/layout.h"
#include "menu/message.h"
#include "platform/settings.h"
#include "screen/screen.h"
#include "sys/config.h"
#include "sys/memory.h"
#include "sys/messages.h"
#include "sys/service.h"
#include "sys/station_record.h"
#include "sys/system.h"

namespace {

constexpr int16_t HANDLE_SLOTS = 20;
constexpr int16_t MAX_PROGRAM_NUMBER = 99;
// A menu code "P17" names a program of the current application; "PTMAR17" names both.
constexpr size_t LONG_MENU_CODE = 7;
constexpr size_t LONG_CODE_APPLICATION = 1;  // characters 2-5
constexpr size_t LONG_CODE_PROGRAM = 5;      // from character 6

// Where an unreadable company file is reported.

// The decimal value of the digits at the start of `text`; non-digits end it. Values beyond two
// digits only need to be known to be out of range, so the count stops growing there.
int16_t menu_program_number(const char* text) {
    int value = 0;
    for (; *text >= '0' && *text <= '9'; ++text) {
        value = value * 10 + (*text - '0');
        if (value > MAX_PROGRAM_NUMBER) return 0;
    }
    return static_cast<int16_t>(value);
}

// A directory variable's value, the empty text when it is not set.
const char* directory_variable(const char* name) {
    const char* value = dos::environment(name);
    return value != nullptr ? value : "";
}

bool begins_with_product_letter(const char* application) { return application[0] == 'T'; }

void (*s_at_end)() = nullptr;

}  // namespace

void ut_prog_at_end(void (*finish)()) { s_at_end = finish; }

void ut_prog_run_at_end() {
    // Forgotten before it runs: a routine that ends the program itself does not run again.
    void (*finish)() = s_at_end;
    s_at_end = nullptr;
    if (finish != nullptr) finish();
}

void ut_prog_end() {
    ut_prog_run_at_end();
    if (g_station_loaded) ut_scr_goto(SCREEN_MESSAGE_ROW, 0);
    for (int16_t handle = 0; handle < HANDLE_SLOTS; ++handle) ut_service(SVC_CLOSE, {.handle = handle});
    ut_svc_release_locks();
    ut_mem_reset();
    ut_layout_reset();
    ut_dict_clear_table();
    ut_prog_return(0);
}

void ut_prog_chain(const char* directory, const char* application, int16_t program) {
    char name[PROGRAM_NAME_SIZE];
    std::snprintf(name, sizeof name, "%s%.4s%02d%02d.OVR", directory, application, program, OVERLAY_LEVEL);
    ut_prog_set_next(name);
    ut_prog_end();
}

void ut_prog_product_menu() {
    ut_prog_set_next(PRODUCT_MENU_NAME);
    ut_prog_end();
}

void ut_prog_module_menu(char* directory, const char* application, int16_t program) {
    if (program == 0 || std::strcmp(application, PRODUCT_MENU_APPLICATION) == 0) ut_prog_product_menu();
    directory[0] = '\0';
    if (begins_with_product_letter(application) && ut_prog_locate(application, 0, directory) != 0)
        ut_prog_product_menu();
    ut_prog_chain(directory, application, 0);
}

int16_t ut_prog_locate(const char* application, int16_t program, char* directory) {
    directory[0] = '\0';
    char company[3];
    if (ut_cfg_company(application, company) != 0) return 0;

    // The company file's record of program directories: byte n is the path-table index of
    // the directory that holds program n, 0 when the program is not installed.
    char path[FILE_PATH_SIZE];
    ut_auth_file_name(path, application, company);
    int16_t handle = -1;
    int16_t result = ut_service(SVC_OPEN, {.name = path, .mode = 0, .handle_out = &handle});
    if (result != SR_OK) {
        ut_msg_show(LOC_COMPANY_FILE, result, path);
        if (program == 0) return 0;
        ut_prog_module_menu(directory, application, program);
    }
    uint8_t record[COMPANY_RECORD_SIZE];
    result = ut_service(SVC_READ, {.buffer = record, .record = COMPANY_PATHS_RECORD,
                                   .length = COMPANY_RECORD_SIZE, .handle = handle});
    ut_service(SVC_CLOSE, {.handle = handle});
    if (result != SR_OK) {
        ut_msg_show(LOC_COMPANY_FILE, result, path);
        return 0;
    }
    if (program < 0 || program >= COMPANY_RECORD_SIZE) return 1;

    uint8_t path_index = record[program];
    if (path_index == 0) return 1;
    char program_directory[PATH_RECORD_SIZE + 1] = "";
    if (ut_cfg_path(path_index, program_directory) == 0) {
        std::snprintf(directory, PROGRAM_NAME_SIZE, "%s", program_directory);
    } else {
        std::snprintf(directory, PROGRAM_NAME_SIZE, "%s", directory_variable("APROGS"));
    }
    return 0;
}

namespace {

[[noreturn]] void go_to_menu_code(const char* menu_code) {
    // Upper case in a copy: callers pass their codes as literals.
    char code[PROGRAM_NAME_SIZE];
    std::snprintf(code, sizeof code, "%s", menu_code);
    ut_str_upper(code);
    if (std::strcmp(code, "MAINMENU") == 0) ut_prog_product_menu();

    // Codes of seven characters or more name the application; shorter ones, including codes of
    // unusual length, take the current application and read the number after the first letter,
    // so a code that names nothing known leads to that application's module menu.
    char application[5];
    int16_t program;
    size_t length = std::strlen(code);
    if (length >= LONG_MENU_CODE) {
        std::snprintf(application, sizeof application, "%.4s", code + LONG_CODE_APPLICATION);
        program = menu_program_number(code + LONG_CODE_PROGRAM);
    } else {
        std::snprintf(application, sizeof application, "%s", g_program.application);
        program = menu_program_number(length > 0 ? code + 1 : code);
    }
    // Before any program has run there is no current application to go to.
    if (application[0] == '\0') ut_prog_product_menu();

    char directory[PROGRAM_NAME_SIZE] = "";
    if (begins_with_product_letter(application) && ut_prog_locate(application, program, directory) != 0)
        ut_prog_module_menu(directory, application, program);
    ut_prog_chain(directory, application, program);
}

// The layers below the host leave a program through ut_prog_goto of sys/program_context.h;
// this is where it leads once the executable has started.
[[maybe_unused]] const bool s_goto_installed = (ut_prog_set_goto(go_to_menu_code), true);
// What a program keeps back is written when the executable ends in order, too.
[[maybe_unused]] const bool s_end_installed = (ut_sys_at_terminate(ut_prog_run_at_end), true);

}  // namespace
