#include "platform/dos_printer.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <strings.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstring>
#include <vector>

#include "platform/dos_error.h"
#include "platform/dos_file.h"
#include "platform/settings.h"

extern char** environ;

namespace dos {
namespace {

std::vector<std::string> split_arguments(const char* command) {
    std::vector<std::string> words;
    std::string word;
    for (const char* p = command;; ++p) {
        if (*p == '\0' || *p == ' ' || *p == '\t') {
            if (!word.empty()) words.push_back(word);
            word.clear();
            if (*p == '\0') break;
        } else {
            word += *p;
        }
    }
    return words;
}

int16_t open_command(const char* command) {
    const std::vector<std::string> words = split_arguments(command);
    if (words.empty()) {
        set_error(E_NOENT, DE_FILE_NOT_FOUND);
        return -1;
    }
    std::vector<char*> argv;
    for (const auto& w : words) argv.push_back(const_cast<char*>(w.c_str()));
    argv.push_back(nullptr);

    int pipe_ends[2];
    if (::pipe2(pipe_ends, O_CLOEXEC) != 0) {
        set_error_from_host(errno);
        return -1;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipe_ends[0], 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    // The command starts with every signal at its default and none blocked, whatever this
    // program ignores or catches.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t all, none;
    sigfillset(&all);
    sigemptyset(&none);
    posix_spawnattr_setsigdefault(&attributes, &all);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
    pid_t child = 0;
    const int failed = ::posix_spawnp(&child, argv[0], &actions, &attributes, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    ::close(pipe_ends[0]);
    if (failed != 0) {
        ::close(pipe_ends[1]);
        set_error_from_host(failed);
        return -1;
    }
    const int16_t handle = install_handle(pipe_ends[1], false, child);
    if (handle < 0) {
        ::close(pipe_ends[1]);
        ::waitpid(child, nullptr, 0);
    }
    return handle;
}

int16_t open_path(const char* path) {
    int descriptor;
    do {
        descriptor = ::open(path, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
    } while (descriptor < 0 && errno == EINTR);
    if (descriptor < 0) {
        set_error_from_host(errno);
        return -1;
    }
    const int16_t handle = install_handle(descriptor, false, 0);
    if (handle < 0) ::close(descriptor);
    return handle;
}

}  // namespace

bool printer_setting_name(const char* dos_name, std::string& setting) {
    std::string name;
    for (const char* p = dos_name; *p != '\0'; ++p) name += static_cast<char>(std::toupper(static_cast<unsigned char>(*p)));
    if (!name.empty() && name.back() == ':') name.pop_back();
    if (name == "PRN") name = "LPT1";
    const bool numbered = name.size() == 4 && (name.compare(0, 3, "LPT") == 0 || name.compare(0, 3, "COM") == 0) &&
                          name[3] >= '1' && name[3] <= '9';
    if (!numbered) return false;
    setting = "TMAR_" + name;
    return true;
}

int16_t open_printer(const std::string& setting) {
    const char* destination = environment(setting.c_str());
    if (destination == nullptr || *destination == '\0') {
        set_error(E_NOENT, DE_FILE_NOT_FOUND);
        return -1;
    }
    return destination[0] == '|' ? open_command(destination + 1) : open_path(destination);
}

}  // namespace dos
