// Runs a real executable of the product in its own pseudo-terminal, in a chosen current
// directory and a clean environment, answering prompts as they appear.
#pragma once

#include <string>
#include <utility>
#include <vector>

struct TerminalRun {
    int exit_status = -1;     // the process's exit status, -1 when it did not exit on its own
    bool timed_out = false;
    std::string output;       // everything it wrote to the terminal
};

struct Reply {
    std::string when_seen;  // text that must appear in the output first
    std::string send;       // bytes then typed
};

// The environment holds PATH, TERM and `environment`; nothing else of the test's own.
TerminalRun run_in_terminal(const std::string& directory, const std::vector<std::string>& arguments,
                            const std::vector<std::pair<std::string, std::string>>& environment = {},
                            const std::vector<Reply>& replies = {}, int timeout_ms = 20000);

// A new empty directory under /tmp, removed with everything in it by remove_tree.
std::string make_temp_directory();
void remove_tree(const std::string& directory);
void write_file(const std::string& path, const std::string& contents, bool executable = false);
std::string read_file(const std::string& path);

// A stand-in for the loader TMARQC.EXE in `directory`: it writes each argument it was given,
// one per line, to `record` and exits with status 0.
void write_recording_loader(const std::string& directory, const std::string& record);
