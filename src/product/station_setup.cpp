// Specify Station (utility program 2): a station that has no configuration yet is given one
// of the installation's terminal types, and its working date is set. The station has no
// screen description until then, so this program talks in plain lines.
#include "product/stand_ins.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "data/dictionary.h"
#include "host/program.h"
#include "platform/dos_name.h"
#include "screen/keyboard.h"
#include "sys/config.h"
#include "sys/service.h"
#include "sys/station_record.h"
#include "sys/system.h"

namespace {

// Only read by this program: the record chosen from it is copied into the station's place in the
// station configuration.
constexpr const char* TERMINAL_TYPES = "UTTERMTB.DAT";

void say(const std::string& text) { ut_sys_print(text.c_str()); }

// The terminal types of the installation, each a station record of 810 bytes.
std::vector<std::vector<uint8_t>> terminal_types() {
    // An open or header read that fails returns this list empty, which the caller takes as having
    // no types to offer. A record that cannot be read ends the list but keeps those read before
    // it.
    std::vector<std::vector<uint8_t>> types;
    char path[FILE_PATH_SIZE];
    ut_cfg_file_path(path, "AUSER", TERMINAL_TYPES);
    int16_t handle = -1;
    if (ut_service(SVC_OPEN, {.name = path, .mode = 0, .handle_out = &handle}) != SR_OK) return types;
    uint8_t header[FILE_HEADER_SIZE];
    if (ut_service(SVC_READ, {.buffer = header, .record = 0, .length = FILE_HEADER_SIZE, .handle = handle}) == SR_OK) {
        FileHeader counts = ut_rec_header_from_bytes(header);
        // Record 0 is the header, so the types start at record 1: a highest_used of 3 reads
        // records 1, 2 and 3, which become elements 0, 1 and 2.
        for (int32_t r = 1; r <= counts.highest_used; ++r) {
            std::vector<uint8_t> record(STATION_RECORD_SIZE);
            if (ut_service(SVC_READ, {.buffer = record.data(), .record = r, .length = STATION_RECORD_SIZE, .handle = handle}) != SR_OK)
                break;
            types.push_back(record);
        }
    }
    ut_service(SVC_CLOSE, {.handle = handle});
    return types;
}

// A line typed by the operator, echoed as it is typed; Backspace takes a character back.
std::string read_line() {
    // Holds at most 8 characters; further ones are neither stored nor echoed. Enter ends the line,
    // even an empty one, and is not part of the result.
    std::string text;
    for (;;) {
        int16_t key = ut_kbd_get(0);
        if (key == '\r' || key == '\n') break;
        // With nothing typed, Backspace also fails the next test, since 8 and 127 lie outside the
        // printable range, so the cursor cannot move back into the prompt.
        if ((key == 8 || key == 127) && !text.empty()) {
            text.pop_back();
            // Steps back, blanks the character and steps back again, keeping the screen in line
            // with the text.
            say("\b \b");
        } else if (key >= 32 && key < 127 && text.size() < 8) {
            text += static_cast<char>(key);
            say(std::string(1, static_cast<char>(key)));
        }
    }
    say("\r\n");
    return text;
}

// Returns SR_OK or the result of the open or write that failed, so the caller can offer another
// try.
int16_t write_station_record(int16_t station, const std::vector<uint8_t>& record) {
    char path[FILE_PATH_SIZE];
    ut_cfg_file_path(path, "AUSER", STATION_CONFIGURATION);
    int16_t handle = -1;
    int16_t result = ut_service(SVC_OPEN, {.name = path, .mode = 1, .handle_out = &handle});
    if (result != SR_OK) return result;
    // The request takes a pointer to modifiable bytes, the same member that reads fill, so the
    // constant record is copied first.
    std::vector<uint8_t> copy = record;
    // Station numbers are shifted by one to reach their record: station 0 is written to record 1,
    // station 4 to record 5.
    result = ut_service(SVC_WRITE, {.buffer = copy.data(), .record = station + 1, .length = STATION_RECORD_SIZE, .handle = handle});
    // Closed after a failed write too; the value returned remains that of the write.
    ut_service(SVC_CLOSE, {.handle = handle});
    return result;
}

}  // namespace

// Loads the types before asking anything, then repeats the list until a choice is written or the
// operator quits. The loop has no exit of its own: it is left through ut_sys_terminate or
// ut_prog_goto.
int16_t station_setup_start() {
    ut_prog_identify("UTIL", 2, "02.00", "Specify Station");
    int16_t station = ut_sys_station();
    auto types = terminal_types();
    if (types.empty()) {
        // Most often the station was started outside its installation's directory.
        char configuration[FILE_PATH_SIZE];
        ut_cfg_file_path(configuration, "AUSER", STATION_CONFIGURATION);
        std::string found;
        // An empty list has two explanations, told apart by whether the station configuration file
        // exists: if not, the directory is wrong; if so, the terminal types are what is lacking.
        const std::string reason =
            !dos::host_path(configuration, dos::NameUse::EXISTING, found)
                ? "\nThis directory is not an installation: it has no station configuration (" +
                      std::string(STATION_CONFIGURATION) +
                      ").\nStart the station in the installation's directory, or make one with tmar-admin build.\n"
                : "\nThis installation has no terminal types (" + std::string(TERMINAL_TYPES) + "): station " +
                      std::to_string(station) + " cannot be set up.\n";
        ut_sys_print_reason(reason.c_str());
        ut_sys_end(STATUS_REFUSED);
    }
    for (;;) {
        say("\r\nSpecify Station: station " + std::to_string(station) + " has no terminal type yet.\r\n\r\n");
        for (size_t t = 0; t < types.size(); ++t) {
            const char* name = reinterpret_cast<const char*>(types[t].data() + ST_TERMINAL_NAME);
            // The name may fill its slot without a closing zero, so its length is bounded by the
            // slot. Numbers are shown from 1.
            say("  " + std::to_string(t + 1) + "  " + std::string(name, strnlen(name, STATION_TEXT_SLOT)) + "\r\n");
        }
        say("\r\nTerminal type (1-" + std::to_string(types.size()) + "), or Q to quit: ");
        std::string answer = read_line();
        if (answer == "q" || answer == "Q") ut_sys_terminate(0);
        // Text that is not a number gives 0 and is refused like any number out of range. With 3
        // types, an empty line, "abc" and "4" show the list again, while "3" takes types[2].
        int choice = std::atoi(answer.c_str());
        if (choice < 1 || choice > static_cast<int>(types.size())) continue;
        int16_t result = write_station_record(station, types[choice - 1]);
        if (result != SR_OK) {
            say("\r\nUTCONFIG.DAT cannot be written now (result " + std::to_string(result) +
                "); another station may be specifying itself. Try again.\r\n");
            continue;
        }
        // Reached only once the record is written; a failed write goes back to the list with the
        // working date untouched.
        ut_cfg_set_working_date();
        ut_prog_goto("PTMAR00");
    }
}
