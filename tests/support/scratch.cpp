/*
 * Gives tests disposable files and a second process to run against. Directories and folder copies
 * work straight on the file system. The child process is a fork joined to its parent by two
 * one-way pipes: a single byte in either one means "go on", so a blocking read is how one side
 * waits for the other.
 */
#include "support/scratch.h"

#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>

#include "platform/dos_file.h"

namespace tmar_test {

ScratchDirectory::ScratchDirectory() {
    std::random_device seed;
    std::mt19937 random(seed());
    // mkdir both tests and claims the name, so two test runs cannot end up in one directory; a
    // name already taken just costs an attempt.
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string name = "/tmp/tmartest";
        for (int i = 0; i < 10; ++i) name += "abcdefghijklmnopqrstuvwxyz0123456789"[random() % 36];
        if (::mkdir(name.c_str(), 0700) == 0) {
            path_ = name + "/";
            return;
        }
    }
    throw std::runtime_error("no scratch directory could be made under /tmp");
}

ScratchDirectory::~ScratchDirectory() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

bool comes_true(const std::function<bool()>& holds) {
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < give_up) {
        if (holds()) return true;
        const struct timespec pause = {0, 1000000};
        ::nanosleep(&pause, nullptr);
    }
    // Asked once more after the deadline, for a state reached during the last pause.
    return holds();
}

FolderCopy::FolderCopy(const std::string& folder)
    : folder_(folder), copy_((std::filesystem::path(folder).parent_path().parent_path() / "start").string()) {
    std::filesystem::copy(folder_, copy_, std::filesystem::copy_options::recursive);
}

void FolderCopy::put_back() const {
    // Removing first drops files made since the copy was taken; the copy would also throw on files
    // that still exist.
    std::filesystem::remove_all(folder_);
    std::filesystem::copy(copy_, folder_, std::filesystem::copy_options::recursive);
}

std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream contents;
    contents << in.rdbuf();
    return contents.str();
}

void write_file(const std::string& path, const std::string& contents) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << contents;
}

bool file_exists(const std::string& path) { return std::filesystem::exists(path); }

ChildProcess::ChildProcess(std::function<int(ChildProcess&)> body) {
    if (::pipe(to_parent_) != 0 || ::pipe(to_child_) != 0) throw std::runtime_error("pipe");
    pid_ = ::fork();
    if (pid_ < 0) throw std::runtime_error("fork");
    // The child closes the pipe ends it does not use. If it kept the write end of to_child_, its
    // own read there could not notice that the parent is gone.
    if (pid_ == 0) {
        ::close(to_parent_[0]);
        ::close(to_child_[1]);
        dos::reset_handles();
        int result = 1;
        try {
            result = body(*this);
        } catch (...) {
            result = 99;
        }
        // Leaves without running the atexit handlers and static destructors inherited from the
        // test executable.
        std::_Exit(result);
    }
    ::close(to_parent_[1]);
    ::close(to_child_[0]);
}

ChildProcess::~ChildProcess() {
    // A child already reaped is not signalled, as the system may have given its pid to another
    // process.
    if (pid_ > 0 && !exited_) {
        ::kill(pid_, SIGKILL);
        wait_for_exit();
    }
    ::close(to_parent_[0]);
    ::close(to_child_[1]);
}

void ChildProcess::tell_parent() {
    const char byte = 1;
    [[maybe_unused]] ssize_t ignored = ::write(to_parent_[1], &byte, 1);
}

void ChildProcess::wait_for_parent() {
    char byte;
    [[maybe_unused]] ssize_t ignored = ::read(to_child_[0], &byte, 1);
}

bool ChildProcess::wait_for_child() {
    char byte;
    return ::read(to_parent_[0], &byte, 1) == 1;
}

void ChildProcess::tell_child() {
    const char byte = 1;
    [[maybe_unused]] ssize_t ignored = ::write(to_child_[1], &byte, 1);
}

int ChildProcess::wait_for_exit() {
    if (!exited_) {
        int status = 0;
        while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
        }
        exited_ = true;
        // Exit code 3 stays 3; an end by SIGKILL (9) gives 128 + 9 = 137.
        status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    return status_;
}

}  // namespace tmar_test
