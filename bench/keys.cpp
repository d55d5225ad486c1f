// Keys on both kinds of station: how many keys a second the console's decoder and the
// KeyTable turn into the editor's key codes, and how long the real program takes from a key's
// last byte to the screen's answer, in a pseudo-terminal on the demo installation.
//
//   decode      the terminal's bytes into PC keys (the forms of xterm, VTE, Konsole, the Linux
//               console, rxvt, PuTTY and tmux, and typed characters), keys per second;
//   translate   those PC keys through a station's KeyTable into key codes (ut_kbd_translate),
//               keys per second, for the PC CONSOLE and the ANSI TERMINAL slots;
//   latency     TMAR0202 at the module menu of station 0 (PC CONSOLE) and 16 (ANSI TERMINAL):
//               a typed character until its echo, Backspace until the fill character, Home
//               (refused) until the bell; median and 99th percentile.
//
// Usage: bench_keys [latency samples per key, default 300]
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "admin/terminal_source.h"
#include "platform/key_decoder.h"
#include "screen/keyboard.h"
#include "sys/station_record.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// One round of what operators type: every terminal's forms of the keys with a slot, and text.
const char* const KEYS[] = {
    "\x1b[A", "\x1bOA", "\x1b[B", "\x1bOB", "\x1b[C", "\x1b[D", "\x1bOP", "\x1b[11~", "\x1b[[A", "\x1bOQ",
    "\x1b[12~", "\x1b[[B", "\x1bOR", "\x1bOS", "\x1b[15~", "\x1b[[E", "\x1b[17~", "\x1b[18~", "\x1b[19~",
    "\x1b[2~", "\x1b[3~", "\x7f", "\x08", "\r", "\t", "Customer 001010", "12.50", "Harbor Point",
};

std::string one_round() {
    std::string bytes;
    for (const char* key : KEYS) bytes += key;
    return bytes;
}

double seconds_since(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// ---- decode and translate ----

std::string g_source;
size_t g_at = 0;
void prepare() {}
bool waiting() { return g_at < g_source.size(); }
int16_t next_byte() {
    if (g_at == g_source.size()) g_at = 0;
    return static_cast<uint8_t>(g_source[g_at++]);
}
const KeySource MEMORY = {prepare, waiting, next_byte};

void bench_decode(const std::string& round, std::string* decoded) {
    constexpr int ROUNDS = 200000;
    tmar::KeyDecoder decoder(true);
    decoded->clear();
    const auto start = Clock::now();
    std::string out;
    for (int r = 0; r < ROUNDS; ++r) {
        out.clear();
        for (char byte : round) decoder.feed(static_cast<uint8_t>(byte), out);
        if (r == 0) *decoded = out;
    }
    const double seconds = seconds_since(start);
    // A PC key with a scan code is two bytes of the decoded stream; count keys, not bytes.
    size_t per_round = 0;
    for (size_t i = 0; i < decoded->size(); ++i, ++per_round)
        if ((*decoded)[i] == '\0') ++i;
    std::printf("decode     %12.0f keys/s   (%zu bytes in, %zu keys a round, %d rounds)\n",
                static_cast<double>(per_round) * ROUNDS / seconds, round.size(), per_round, ROUNDS);
}

void bench_translate(const char* file, const char* name, const std::string& decoded) {
    const std::vector<uint8_t> record =
        admin::read_terminal_template(std::string(TMAR_SOURCE_DIR) + "/install/terminals/" + file, name);
    std::memcpy(g_station_record, record.data(), STATION_RECORD_SIZE);
    g_source = decoded;
    g_at = 0;
    ut_kbd_set_source(&MEMORY);
    constexpr int KEYS_READ = 5000000;
    long sum = 0;
    const auto start = Clock::now();
    for (int i = 0; i < KEYS_READ; ++i) sum += ut_kbd_translate();
    const double seconds = seconds_since(start);
    std::printf("translate  %12.0f keys/s   %s (checksum %ld)\n", KEYS_READ / seconds, name, sum);
    ut_kbd_set_source(nullptr);
}

// ---- latency in a pseudo-terminal ----

struct Program {
    int master = -1;
    pid_t pid = -1;
    std::string output;
};

bool read_some(Program& p, int timeout_ms) {
    pollfd watched{p.master, POLLIN, 0};
    if (poll(&watched, 1, timeout_ms) <= 0) return false;
    char buffer[65536];
    const ssize_t count = read(p.master, buffer, sizeof buffer);
    if (count <= 0) return false;
    p.output.append(buffer, static_cast<size_t>(count));
    return true;
}

// Waits until the output from `from` on contains `text`; false after 5 seconds.
bool wait_for(Program& p, const std::string& text, size_t from) {
    const auto start = Clock::now();
    while (p.output.find(text, from) == std::string::npos) {
        if (seconds_since(start) > 5) return false;
        read_some(p, 50);
    }
    return true;
}

void drain(Program& p, int quiet_ms) {
    while (read_some(p, quiet_ms)) {
    }
}

Program start(const fs::path& installation, const fs::path& product, int station) {
    Program p;
    p.master = posix_openpt(O_RDWR | O_NOCTTY);
    grantpt(p.master);
    unlockpt(p.master);
    const std::string slave_name = ptsname(p.master);
    winsize size{};
    size.ws_row = 25;
    size.ws_col = 80;
    ioctl(p.master, TIOCSWINSZ, &size);
    p.pid = fork();
    if (p.pid == 0) {
        setsid();
        const int slave = open(slave_name.c_str(), O_RDWR);
        ioctl(slave, TIOCSCTTY, 0);
        dup2(slave, 0);
        dup2(slave, 1);
        dup2(slave, 2);
        if (slave > 2) close(slave);
        if (chdir(installation.c_str()) != 0) _exit(127);
        const std::string aprogs = "APROGS=" + product.string() + "/";
        const std::string termno = "TERMNO=" + std::to_string(station);
        const std::string path = std::string("PATH=") + (std::getenv("PATH") ? std::getenv("PATH") : "/usr/bin:/bin");
        const char* environment[] = {aprogs.c_str(), termno.c_str(), "TERM=xterm", "LANG=C.UTF-8",
                                     "TMAR_TODAY=01/15/2027", path.c_str(), nullptr};
        const std::string program = (product / "TMAR0202").string();
        const char* arguments[] = {program.c_str(), nullptr};
        execve(program.c_str(), const_cast<char* const*>(arguments), const_cast<char* const*>(environment));
        _exit(127);
    }
    return p;
}

struct Figures {
    double median_us;
    double p99_us;
};

Figures figures(std::vector<double> samples) {
    std::sort(samples.begin(), samples.end());
    return {samples[samples.size() / 2] * 1e6, samples[samples.size() * 99 / 100] * 1e6};
}

// Sends the key and times until the answer shows in the output.
double time_key(Program& p, const std::string& key, const std::string& answer) {
    drain(p, 2);
    const size_t from = p.output.size();
    const auto start = Clock::now();
    if (write(p.master, key.data(), key.size()) != static_cast<ssize_t>(key.size())) return -1;
    if (!wait_for(p, answer, from)) return -1;
    return seconds_since(start);
}

void bench_latency(const fs::path& installation, const fs::path& product, int station, const char* kind,
                   const std::string& fill, int samples) {
    Program p = start(installation, product, station);
    if (!wait_for(p, "Quit", 0)) {
        std::printf("latency    %s: the module menu did not come (%zu bytes)\n", kind, p.output.size());
        kill(p.pid, SIGKILL);
        waitpid(p.pid, nullptr, 0);
        return;
    }
    drain(p, 300);
    std::vector<double> typed, rubbed, refused;
    for (int i = 0; i < samples; ++i) {
        typed.push_back(time_key(p, "x", "X"));  // the menu field upper-cases
        rubbed.push_back(time_key(p, "\x7f", fill));
        refused.push_back(time_key(p, "\x1b[H", "\a"));
    }
    kill(p.pid, SIGTERM);
    waitpid(p.pid, nullptr, 0);
    close(p.master);
    for (const auto* list : {&typed, &rubbed, &refused}) {
        if (std::find(list->begin(), list->end(), -1.0) != list->end()) {
            std::printf("latency    %s: an answer did not come\n", kind);
            return;
        }
    }
    const Figures t = figures(typed), r = figures(rubbed), h = figures(refused);
    std::printf("latency    %-13s typed %6.0f us (p99 %6.0f)   Backspace %6.0f us (p99 %6.0f)   Home refused %6.0f us (p99 %6.0f)\n",
                kind, t.median_us, t.p99_us, r.median_us, r.p99_us, h.median_us, h.p99_us);
}

}  // namespace

int main(int argc, char** argv) {
    const int samples = argc > 1 ? std::atoi(argv[1]) : 300;
    std::string decoded;
    bench_decode(one_round(), &decoded);
    bench_translate("pc-console.term", "PC CONSOLE", decoded);
    bench_translate("ansi-terminal.term", "ANSI TERMINAL", decoded);

    const fs::path build = fs::canonical("/proc/self/exe").parent_path().parent_path();
    const fs::path product = build / "src" / "product";
    const fs::path admin = build / "tools" / "tmar-admin";
    const fs::path installation = fs::temp_directory_path() / ("tmar-bench-keys-" + std::to_string(getpid()));
    const std::string command = admin.string() + " build " + TMAR_SOURCE_DIR + "/install " + installation.string() + " >/dev/null";
    if (std::system(command.c_str()) != 0) {
        std::printf("latency    the demo installation could not be built\n");
        return 1;
    }
    bench_latency(installation, product, 0, "PC CONSOLE", "\xc2\xb7", samples);
    bench_latency(installation, product, 16, "ANSI TERMINAL", ".", samples);
    fs::remove_all(installation);
    return 0;
}
