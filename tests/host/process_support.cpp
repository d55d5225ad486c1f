/*
 * Starts a program on a pseudo-terminal, gathers what it writes until the terminal closes or time
 * runs out, then reaps it and reports its exit status. Replies are sent strictly in order, each
 * once its text turns up in the output. The remaining functions prepare and read the temporary
 * directory that such a run works in.
 */
#include "host/process_support.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

TerminalRun run_in_terminal(const std::string& directory, const std::vector<std::string>& arguments,
                            const std::vector<std::pair<std::string, std::string>>& environment,
                            const std::vector<Reply>& replies, int timeout_ms) {
    std::vector<std::string> env_text = {"PATH=/usr/bin:/bin", "TERM=xterm"};
    for (const auto& [name, value] : environment) env_text.push_back(name + "=" + value);
    // The pointers refer into env_text, which must not grow once they are taken.
    std::vector<char*> env;
    for (std::string& e : env_text) env.push_back(e.data());
    env.push_back(nullptr);
    std::vector<std::string> arg_text = arguments;
    std::vector<char*> argv;
    for (std::string& a : arg_text) argv.push_back(a.data());
    argv.push_back(nullptr);

    int master = -1;
    pid_t child = forkpty(&master, nullptr, nullptr, nullptr);
    if (child < 0) throw std::runtime_error("forkpty failed");
    if (child == 0) {
        // A relative program path is resolved from the new directory, and _exit keeps the child
        // from running the test process's exit handlers.
        if (chdir(directory.c_str()) != 0) _exit(126);
        execve(argv[0], argv.data(), env.data());
        _exit(127);
    }

    TerminalRun run;
    size_t next_reply = 0;
    size_t reply_search_from = 0;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    for (;;) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
        if (left <= 0) {
            run.timed_out = true;
            break;
        }
        pollfd p{master, POLLIN, 0};
        int ready = poll(&p, 1, static_cast<int>(left));
        if (ready < 0 && errno == EINTR) continue;
        if (ready <= 0) continue;
        char buffer[4096];
        ssize_t n = read(master, buffer, sizeof buffer);
        if (n <= 0) break;  // EIO: the terminal's last user has gone
        run.output.append(buffer, static_cast<size_t>(n));
        while (next_reply < replies.size()) {
            // The gathered output is searched, not just this read, so a prompt split across two
            // reads is found.
            size_t at = run.output.find(replies[next_reply].when_seen, reply_search_from);
            if (at == std::string::npos) break;
            // Going on from the end of the match makes a second reply to the same prompt wait for
            // its next appearance.
            reply_search_from = at + replies[next_reply].when_seen.size();
            const std::string& send = replies[next_reply].send;
            if (write(master, send.data(), send.size()) < 0) break;
            ++next_reply;
        }
    }
    int status = 0;
    // A child still running after the deadline must be killed first, or waitpid would block.
    if (run.timed_out) kill(child, SIGKILL);
    waitpid(child, &status, 0);
    close(master);
    if (!run.timed_out && WIFEXITED(status)) run.exit_status = WEXITSTATUS(status);
    return run;
}

std::string make_temp_directory() {
    char pattern[] = "/tmp/tmar-host-XXXXXX";
    if (mkdtemp(pattern) == nullptr) throw std::runtime_error("mkdtemp failed");
    return pattern;
}

void remove_tree(const std::string& directory) {
    std::error_code ignored;
    std::filesystem::remove_all(directory, ignored);
}

void write_file(const std::string& path, const std::string& contents, bool executable) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << contents;
    // Closed before it is run: Linux refuses to execute a file still open for writing.
    out.close();
    if (executable) chmod(path.c_str(), 0755);
}

// A file that cannot be opened reads as an empty string.
std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

void write_recording_loader(const std::string& directory, const std::string& record) {
    // The shell's printf repeats its format for each argument, giving one line apiece.
    write_file(directory + "/TMARQC.EXE", "#!/bin/sh\nprintf '%s\\n' \"$@\" > '" + record + "'\n", true);
}
