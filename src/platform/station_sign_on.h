// The sign-on of a station at an installation. A station number names the station's work
// file, its quick-edit layout and its column of the application table, so two processes must
// never be the same station at once. A station that signs on holds a lock on a byte of its
// own of the installation's station configuration file for as long as it runs; the file
// itself is not changed. The kernel drops the lock the moment the process ends, however it
// ends, so a killed station never keeps its number.
//
// The lock is held through one open file description for the whole life of the station,
// across its hand-overs to another executable: start_program makes that one descriptor
// inheritable for the exec and names it in the environment, and the started executable takes
// it over instead of signing on again.
//
// Who holds a station is found through the kernel's own account of the process's open files,
// and what it runs through the process name, which the station sets to the program it runs.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace dos {

constexpr int SIGN_ON_STATIONS = 32;

enum class SignOn {
    SIGNED_ON,      // this process is the station now (or already was)
    TAKEN,          // another process is signed on as this station
    NOT_AVAILABLE,  // no station configuration file to sign on at: nothing is known
};

struct StationSignOn {
    int station = -1;
    int32_t process = 0;   // 0 when the holder is not a process of this machine
    int64_t since = 0;     // when the process started, seconds since 1970; 0 when unknown
    std::string program;   // the program it runs, as its process name says
};

// Signs this process on as `station` at the station configuration file of the DOS name. For
// TAKEN, `holder` receives what is known of the holder.
SignOn sign_on_station(const char* dos_name, int station, StationSignOn* holder);

// The program the station runs now ("TMAR17"), shown as the process name.
void note_station_program(const char* program);

// The stations signed on at the station configuration file of the DOS name.
std::vector<StationSignOn> signed_on_stations(const char* dos_name);

// For start_program: the sign-on descriptor made inheritable and named in the environment
// just before an exec, and made private again when the exec fails.
void hand_over_sign_on();
void keep_sign_on();

// For tests that sign on as several stations one after another in one process.
void sign_off_for_test();

}  // namespace dos
