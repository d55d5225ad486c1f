// An installation in a temporary directory for the tests of the station configuration,
// installation tables, messages, menus and program start.
#pragma once

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

#include "admin/config_writer.h"
#include "support/scratch.h"

namespace fixture {

// A directory under /tmp, removed with everything in it when the object goes.
class TempDir {
public:
    // The directory as a prefix for concatenation: it ends in a separator.
    std::string prefix() const { return dir_.path(); }
    std::string file(const std::string& name) const { return dir_.file(name); }

private:
    tmar_test::ScratchDirectory dir_;
};

inline std::vector<uint8_t> read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace fixture

#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <functional>

#include "host/program.h"
#include "menu/message.h"
#include "support/terminal_records.h"
#include "sys/config.h"
#include "sys/service.h"

namespace fixture {

// Runs `body` in a child process and returns its exit status; a child that ends by a signal
// gives 1000 + the signal number. The body's return value is the child's exit status; a
// program end (the host's return point) inside it exits with PROGRAM_ENDED.
constexpr int PROGRAM_ENDED = 77;
inline int run_in_child(const std::function<int()>& body) {
    fflush(nullptr);
    pid_t child = fork();
    if (child == 0) {
        int status = 0;
        try {
            status = body();
        } catch (const ProgramEnd&) {
            status = PROGRAM_ENDED;
        }
        fflush(nullptr);
        _exit(status);
    }
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 1000 + WTERMSIG(status);
}

inline void write_file(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

inline std::string read_text(const std::string& path) {
    std::vector<uint8_t> bytes = read_file(path);
    return {bytes.begin(), bytes.end()};
}

// Collects every message shown, in place of the screen.
struct MessageLog {
    std::vector<ShownMessage> shown;
    std::vector<std::string> texts;  // the arguments' texts ("" when none)
    MessageLog() {
        ut_msg_set_observer([this](const ShownMessage& message) {
            shown.push_back(message);
            texts.emplace_back(message.argument.text ? message.argument.text : "");
        });
    }
    ~MessageLog() { ut_msg_set_observer(nullptr); }
    MessageLog(const MessageLog&) = delete;
    MessageLog& operator=(const MessageLog&) = delete;
};

// The messages of the tests' installations.
inline std::vector<admin::MessageEntry> standard_messages() {
    return {
        {1, 'E', '-', {"File or directory not found %s"}},
        {5, 'E', '-', {"Record not found"}},
        {7, 'E', '-', {"Access denied %s"}},
        {22, 'E', '-', {"Authorization refused"}},
        {25, 'E', '-', {"No company has been selected for this station"}},
        {31, 'E', 'W', {"File is full: %s", "No record can be added.", "Make room in the file first."}},
        {34, 'E', '-', {"Invalid record number %s"}},
        {62, 'E', '-', {"Invalid entry, please try again"}},
        {66, 'E', '-', {"Company file not found"}},
        {90, 'F', '-', {"Installation damaged"}},
        {413, 'E', '-', {"That program cannot be started from this menu"}},
    };
}

// A whole installation in `dir`: stations 0-3 and 5 configured (ANSI terminal; station 2 a PC
// console), the others undefined; application TMAR with company 01 at every station and UTIL
// with 00; one path; company 01 with program 17 protected by code 123; the messages above.
// AUSER and AFILES name the directory.
inline void write_installation(const TempDir& dir, const std::string& working_date = "03/15/91") {
    std::vector<admin::StationEntry> stations;
    for (int station : {0, 1, 3, 5}) stations.push_back({station, tmar_test::ansi_terminal_record(working_date)});
    stations.push_back({2, tmar_test::pc_console_record(working_date)});
    admin::write_station_config(dir.file("UTCONFIG.DAT"), stations);
    admin::ApplicationEntry tmar{"TMAR", {}};
    admin::ApplicationEntry util{"UTIL", {}};
    for (int s = 0; s < 32; ++s) {
        tmar.companies[s] = "01";
        util.companies[s] = "00";
    }
    admin::write_application_table(dir.file("UTAPPLTB.DAT"), {util, tmar});
    admin::write_path_table(dir.file("UTPATHTB.DAT"), {dir.prefix()});
    admin::CompanyEntry company{"01", "Harbor Point Distributing Co.", "Receivables 2", {}, {}};
    company.program_paths.fill(1);
    company.codes[17] = 123;
    admin::write_company_file(dir.file("TMAR01DS.DAT"), company);
    admin::write_message_file(dir.file("UTMESSAG.DAT"), standard_messages());
    setenv("AUSER", dir.prefix().c_str(), 1);
    setenv("AFILES", dir.prefix().c_str(), 1);
}

// The running program's identity as program 17 of the receivables application.
inline void be_program(uint8_t program, const char* title = "Post Charges", const char* application = "TMAR") {
    std::strcpy(g_program.application, application);
    std::strcpy(g_program.company, "01");
    std::strcpy(g_program.version, "02.02");
    g_program.program = program;
    std::strcpy(g_program.title, title);
    // As the host does when the executable starts: every layer's messages are shown.
    ut_msg_install();
}

// Another station holding a file exclusively, as the station set-up program holds
// UTCONFIG.DAT while it works.
class ExclusiveHolder {
public:
    explicit ExclusiveHolder(const std::string& path) {
        int ready[2];
        if (pipe(ready) != 0 || pipe(release_) != 0) throw std::runtime_error("pipe");
        holder_ = fork();
        if (holder_ == 0) {
            char name[FILE_PATH_SIZE];
            std::strcpy(name, path.c_str());
            int16_t handle = -1;
            char result = static_cast<char>(ut_service(SVC_OPEN, {.name = name, .mode = 1, .handle_out = &handle}));
            (void)!write(ready[1], &result, 1);
            char ignored;
            (void)!read(release_[0], &ignored, 1);
            _exit(0);
        }
        char result = 1;
        (void)!read(ready[0], &result, 1);
        close(ready[0]);
        close(ready[1]);
        if (result != SR_OK) throw std::runtime_error("holder could not open the file");
    }
    void release() {
        if (releaser_ > 0) waitpid(releaser_, nullptr, 0);
        releaser_ = 0;
        if (holder_ <= 0) return;
        (void)!write(release_[1], "x", 1);
        waitpid(holder_, nullptr, 0);
        holder_ = 0;
    }
    // Lets the file go after `milliseconds`, from a process of its own: a test that then forks
    // a station has no second thread, whose locks (the allocator's) a fork could copy held.
    void release_later(int milliseconds) {
        releaser_ = fork();
        if (releaser_ == 0) {
            usleep(static_cast<useconds_t>(milliseconds) * 1000);
            (void)!write(release_[1], "x", 1);
            _exit(0);
        }
    }
    ~ExclusiveHolder() { release(); }

private:
    pid_t holder_ = 0;
    pid_t releaser_ = 0;
    int release_[2] = {-1, -1};
};

}  // namespace fixture
