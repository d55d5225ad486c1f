// The terminal session behind console.h. Every host call of the console is here: opening the
// controlling terminal, its modes, the signals that concern it, reading and writing it.
#include "platform/console.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <fcntl.h>
#include <poll.h>
#include <strings.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include "platform/cp437.h"
#include "platform/key_decoder.h"
#include "platform/no_colour_filter.h"
#include "platform/render.h"
#include "platform/video.h"

namespace tmar {
namespace {

constexpr int DEFAULT_ESCAPE_DELAY_MS = 25;
constexpr size_t OUTPUT_FLUSH_BYTES = 4096;
constexpr char WAKE_RESIZE = 'W';
constexpr char WAKE_CONTINUE = 'C';
constexpr char WAKE_END = 'E';
constexpr uint8_t CTRL_L = 0x0C;  // the operator asks for the screen to be drawn again

// The smallest terminal the screens fit: 24 rows of 80 columns.
constexpr int NEEDED_ROWS = 24;
constexpr int NEEDED_COLUMNS = 80;

// Both kinds of station draw on the terminal's alternate screen, so the user's shell screen
// comes back as it was when the session ends: attributes back to normal, the cursor shown
// again, the terminal's own screen back.
constexpr char LEAVE_SCREEN[] = "\x1b[0m\x1b[?25h\x1b[?1049l";
constexpr char ENTER_SCREEN[] = "\x1b[?1049h";
constexpr char CLEAR_SCREEN[] = "\x1b[0m\x1b[H\x1b[2J";
// Before an exec the alternate screen stays up, so the shell's screen does not flash between
// two programs of this system; the program started learns from this variable that the
// terminal is showing it and must be left at the end.
constexpr char SCREEN_LEFT_UP[] = "TMAR_SCREEN_UP";
// Sent instead of the leave bytes before an exec.
constexpr char HAND_OVER_SCREEN[] = "\x1b[0m";
// Before an exec the terminal also stays in raw mode, so that Ctrl-\ and Ctrl-Z typed while
// the next program starts stay keys (in the normal mode they would stop or kill the station).
// The modes the terminal had before the first program of the station set it up travel in
// this variable, in hexadecimal, to the program started, which restores them at its end; the
// program that handed over restores them itself if the exec fails and it ends.
constexpr char HANDED_MODES[] = "TMAR_TERMINAL_MODES";

std::string modes_text(const termios& modes) {
    static const char DIGITS[] = "0123456789ABCDEF";
    const auto* bytes = reinterpret_cast<const unsigned char*>(&modes);
    std::string text;
    for (size_t i = 0; i < sizeof modes; ++i) {
        text += DIGITS[bytes[i] >> 4];
        text += DIGITS[bytes[i] & 0x0F];
    }
    return text;
}

// The modes handed over by the program that started this one; false when there are none or
// the text is not what modes_text() writes (then the modes found are the ones to restore).
bool handed_modes(termios& modes) {
    const char* text = std::getenv(HANDED_MODES);
    if (text == nullptr || std::strlen(text) != 2 * sizeof modes) return false;
    unsigned char bytes[sizeof modes];
    for (size_t i = 0; i < sizeof modes; ++i) {
        unsigned value = 0;
        for (int half = 0; half < 2; ++half) {
            const char c = text[2 * i + half];
            const char* digit = std::strchr("0123456789ABCDEF", c);
            if (c == '\0' || digit == nullptr) return false;
            value = value * 16 + static_cast<unsigned>(digit - "0123456789ABCDEF");
        }
        bytes[i] = static_cast<unsigned char>(value);
    }
    std::memcpy(&modes, bytes, sizeof modes);
    return true;
}

struct Session {
    bool open = false;
    bool terminal = false;   // in_fd is a terminal whose modes we changed
    bool own_fd = false;     // in_fd/out_fd is /dev/tty, opened by us
    int in_fd = -1;
    int out_fd = -1;
    termios saved{};
    bool utf8 = false;
    bool colour = true;
    NoColourFilter no_colour;
    int escape_delay_ms = DEFAULT_ESCAPE_DELAY_MS;
    bool pc_screen = false;
    bool end_of_input = false;
    bool redraw_wanted = false;   // terminal kind: resized or Ctrl-L, not yet told
    bool too_small = false;       // the terminal cannot show the screens
    bool notice_shown = false;    // the too-small notice is what the terminal shows
    std::string output;      // bytes waiting to be sent
    std::string after_end;   // for the terminal's own screen, once this one is left
    std::deque<uint8_t> keys;
    KeyDecoder decoder;
    timespec pending_since{};
    ScreenRenderer renderer;
    int rows = VIDEO_ROWS;
    int columns = VIDEO_COLUMNS;
};

Session g_session;
ConsoleScript* g_script = nullptr;
bool g_once_done = false;
int g_wake_pipe[2] = {-1, -1};

// Read by the signal handlers: set up completely before g_signal_ready is raised.
volatile sig_atomic_t g_signal_ready = 0;
int g_signal_fd = -1;
termios g_signal_modes{};

bool locale_is_utf8() {
    const char* names[] = {"LC_ALL", "LC_CTYPE", "LANG"};
    for (const char* name : names) {
        const char* value = std::getenv(name);
        if (value == nullptr || *value == '\0') continue;
        return strcasestr(value, "utf-8") != nullptr || strcasestr(value, "utf8") != nullptr;
    }
    return false;
}

int escape_delay_setting() {
    const char* value = std::getenv("ESCDELAY");
    if (value == nullptr || *value == '\0') return DEFAULT_ESCAPE_DELAY_MS;
    char* end = nullptr;
    const long ms = std::strtol(value, &end, 10);
    if (*end != '\0' || ms < 0 || ms > 10000) return DEFAULT_ESCAPE_DELAY_MS;
    return static_cast<int>(ms);
}

void write_all(int fd, const char* data, size_t size) {
    while (size > 0) {
        const ssize_t sent = write(fd, data, size);
        if (sent < 0) {
            if (errno == EINTR) continue;
            return;  // the terminal is gone; nothing can be shown any more
        }
        data += sent;
        size -= static_cast<size_t>(sent);
    }
}

void send(const std::string& bytes) {
    if (bytes.empty()) return;
    if (g_script != nullptr) {
        g_script->output += bytes;
    } else {
        write_all(g_session.out_fd, bytes.data(), bytes.size());
    }
}

void on_wake_signal(int signal_number) {
    // Only a pipe write here: the key wait notices it and does the work.
    const int saved_errno = errno;
    const char wake = signal_number == SIGCONT ? WAKE_CONTINUE : WAKE_RESIZE;
    if (g_wake_pipe[1] >= 0) (void)!write(g_wake_pipe[1], &wake, 1);
    errno = saved_errno;
}

}  // namespace

void console_wake_from_signal() {
    const int saved_errno = errno;
    if (g_wake_pipe[1] >= 0) (void)!write(g_wake_pipe[1], &WAKE_END, 1);
    errno = saved_errno;
}

namespace {

// A stop sent from outside (Ctrl-Z itself is a key): the terminal goes back to the shell as
// it was found, then the process stops; SIGCONT sets it up again.
void on_stop_signal(int) {
    const int saved_errno = errno;
    console_restore_from_signal();
    raise(SIGSTOP);
    errno = saved_errno;
}

// Once per process: the self-pipe and its signals, and the restore at exit.
void set_up_process_once() {
    if (g_once_done) return;
    g_once_done = true;
    if (pipe2(g_wake_pipe, O_CLOEXEC | O_NONBLOCK) != 0) {
        g_wake_pipe[0] = g_wake_pipe[1] = -1;  // no resize notices; everything else works
    }
    struct sigaction action{};
    action.sa_handler = on_wake_signal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGWINCH, &action, nullptr);
    sigaction(SIGCONT, &action, nullptr);
    action.sa_handler = on_stop_signal;
    sigaction(SIGTSTP, &action, nullptr);
    std::atexit(console_restore);
}

// NO_COLOR asks for no colours when it is set to anything but the empty text.
bool colour_wanted() {
    const char* value = std::getenv("NO_COLOR");
    return value == nullptr || *value == '\0';
}

void read_size() {
    Session& s = g_session;
    winsize size{};
    if (s.terminal && ioctl(s.out_fd, TIOCGWINSZ, &size) == 0 && size.ws_row > 0 && size.ws_col > 0) {
        s.rows = size.ws_row;
        s.columns = size.ws_col;
    } else {
        s.rows = VIDEO_ROWS;
        s.columns = VIDEO_COLUMNS;
    }
    s.too_small = s.rows < NEEDED_ROWS || s.columns < NEEDED_COLUMNS;
    // Shown again with the new size, or drawn over by the screen.
    s.notice_shown = false;
}

termios raw_modes(const termios& found) {
    termios raw = found;
    // No break or parity handling, no CR/NL mapping, and no XON/XOFF: Ctrl-S and Ctrl-Q are
    // keys too.
    raw.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON);
    // Bytes go out as the program wrote them: it sends CR LF itself where it means a new line.
    raw.c_oflag &= ~static_cast<tcflag_t>(OPOST);
    // No echo, no line editing, and Ctrl-C, Ctrl-Z, Ctrl-\ raise no signals.
    raw.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
    raw.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB);
    raw.c_cflag |= CS8;
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    return raw;
}

void publish_for_signals() {
    g_signal_fd = g_session.out_fd;
    g_signal_modes = g_session.saved;
    g_signal_ready = g_session.terminal ? 1 : 0;
}

void open_session() {
    Session& s = g_session;
    if (s.open) return;
    s.open = true;
    s.end_of_input = false;
    s.utf8 = locale_is_utf8();
    s.colour = colour_wanted();
    s.no_colour = NoColourFilter();
    s.escape_delay_ms = escape_delay_setting();
    s.decoder = KeyDecoder(s.utf8);
    s.renderer.set_options({.utf8 = s.utf8, .colour = s.colour,
                            .monochrome = video_displayed_segment() == VIDEO_MONO_SEGMENT});
    if (g_script != nullptr) return;
    set_up_process_once();
    bool screen_left_up = false;
    if (std::getenv(SCREEN_LEFT_UP) != nullptr) {
        screen_left_up = true;
        unsetenv(SCREEN_LEFT_UP);  // said once: programs this one starts are told anew
    }
    // The controlling terminal, whatever standard input and output were redirected to.
    // O_CLOEXEC: a program started from here gets no copy of it.
    const int tty = open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (tty >= 0) {
        s.in_fd = s.out_fd = tty;
        s.own_fd = true;
    } else {
        s.in_fd = STDIN_FILENO;
        s.out_fd = STDOUT_FILENO;
        s.own_fd = false;
    }
    s.terminal = tcgetattr(s.in_fd, &s.saved) == 0;
    // Handed over in raw mode: the modes to give back are those the first program found.
    if (s.terminal) handed_modes(s.saved);
    unsetenv(HANDED_MODES);  // said once: a hand-over from here says it anew
    if (s.terminal) {
        publish_for_signals();
        const termios raw = raw_modes(s.saved);
        tcsetattr(s.in_fd, TCSANOW, &raw);
    }
    read_size();
    if (s.terminal && !screen_left_up) send(ENTER_SCREEN);
}

// The one clear line a terminal too small for the screens shows, until it is resized.
void show_too_small_notice() {
    Session& s = g_session;
    if (s.notice_shown) return;
    s.notice_shown = true;
    std::string notice = CLEAR_SCREEN;
    notice += "the terminal is " + std::to_string(s.columns) + "x" + std::to_string(s.rows) +
              "; this program needs " + std::to_string(NEEDED_COLUMNS) + "x" + std::to_string(NEEDED_ROWS);
    send(notice);
}

void flush_output() {
    Session& s = g_session;
    if (s.too_small) {
        // Nothing is drawn off the screen: it is all drawn again once the terminal is resized.
        show_too_small_notice();
        s.output.clear();
        return;
    }
    if (s.pc_screen) {
        int16_t row = 0;
        int16_t column = 0;
        bios_get_cursor(&row, &column);
        const uint8_t* memory = video_memory(video_displayed_segment());
        if (memory != nullptr) s.output += s.renderer.update(memory, row, column, s.rows, s.columns);
    }
    send(s.output);
    s.output.clear();
}

long milliseconds_since(const timespec& then) {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return (now.tv_sec - then.tv_sec) * 1000L + (now.tv_nsec - then.tv_nsec) / 1000000L;
}

// The terminal shows what it showed no longer (resized, or the operator asks with Ctrl-L):
// the PC screen is rendered in full at the next flush; on the terminal kind the program,
// which alone knows what its screen holds, is told at its next key read.
void want_redraw() {
    Session& s = g_session;
    s.renderer.invalidate();
    if (!s.pc_screen) s.redraw_wanted = true;
}

void queue_keys(const std::string& decoded) {
    Session& s = g_session;
    if (decoded.empty()) return;
    if (s.too_small) {
        // The operator cannot see what the keys would act on.
        s.output.clear();
        send("\a");
        return;
    }
    s.keys.insert(s.keys.end(), decoded.begin(), decoded.end());
}

// Both kinds of station decode the terminal's keys: what a key sends is taken whole.
void accept_bytes(const uint8_t* bytes, size_t count) {
    Session& s = g_session;
    std::string decoded;
    for (size_t i = 0; i < count; ++i) {
        if (bytes[i] == CTRL_L && !s.decoder.pending()) {
            want_redraw();
            continue;
        }
        const bool was_pending = s.decoder.pending();
        s.decoder.feed(bytes[i], decoded);
        if (s.decoder.pending() && !was_pending) clock_gettime(CLOCK_MONOTONIC, &s.pending_since);
    }
    queue_keys(decoded);
}

void expire_sequence() {
    std::string decoded;
    g_session.decoder.expire(decoded);
    queue_keys(decoded);
}

bool redraw_to_tell() { return g_session.redraw_wanted && !g_session.too_small; }

// Takes the notices of the signal handlers out of the pipe; whether there were any.
bool handle_wake() {
    Session& s = g_session;
    if (g_wake_pipe[0] < 0) return false;
    bool woken = false;
    char wakes[16];
    ssize_t count = 0;
    while ((count = read(g_wake_pipe[0], wakes, sizeof wakes)) > 0) {
        woken = true;
        for (ssize_t i = 0; i < count; ++i) {
            if (wakes[i] == WAKE_END) s.end_of_input = true;
            if (wakes[i] == WAKE_CONTINUE && s.terminal) {
                // Back from a stop: whoever had the terminal meanwhile set their own modes.
                const termios raw = raw_modes(s.saved);
                tcsetattr(s.in_fd, TCSANOW, &raw);
                send(ENTER_SCREEN);
                s.notice_shown = false;
                publish_for_signals();
            }
        }
    }
    if (woken) {
        read_size();
        want_redraw();
    }
    return woken;
}

// Reads what the terminal has into the key queue; with `wait`, until there is a key or no key
// can come. Renders and flushes before every wait.
void fill_keys(bool wait) {
    Session& s = g_session;
    open_session();
    while (s.keys.empty() && !s.end_of_input && !redraw_to_tell()) {
        flush_output();
        if (g_script != nullptr) {
            if (g_script->consumed < g_script->input.size()) {
                const auto byte = static_cast<uint8_t>(g_script->input[g_script->consumed++]);
                accept_bytes(&byte, 1);
            } else {
                s.end_of_input = true;
            }
            continue;
        }
        int timeout = wait ? -1 : 0;
        if (s.decoder.pending()) {
            const long left = s.escape_delay_ms - milliseconds_since(s.pending_since);
            if (left <= 0) {
                expire_sequence();
                continue;
            }
            if (wait) timeout = static_cast<int>(left);
        }
        pollfd watched[2] = {{s.in_fd, POLLIN, 0}, {g_wake_pipe[0], POLLIN, 0}};
        const int ready = poll(watched, g_wake_pipe[0] >= 0 ? 2 : 1, timeout);
        const int poll_error = errno;
        // The pipe is read whatever poll said of it: a signal that woke poll together with a
        // key has its handler run only as poll returns, after the revents were filled in.
        if (handle_wake()) continue;
        if (ready < 0) {
            if (poll_error == EINTR) continue;
            s.end_of_input = true;
            break;
        }
        if (ready > 0 && watched[0].revents != 0) {
            uint8_t bytes[256];
            const ssize_t count = read(s.in_fd, bytes, sizeof bytes);
            if (count > 0) {
                accept_bytes(bytes, static_cast<size_t>(count));
            } else if (count == 0 || (errno != EINTR && errno != EAGAIN)) {
                s.end_of_input = true;  // hung up, or the end of redirected input
            }
            continue;
        }
        if (!wait) return;
    }
    if (s.end_of_input && s.decoder.pending()) expire_sequence();
}

}  // namespace

void dos_console_output(uint8_t byte) {
    Session& s = g_session;
    open_session();
    if (s.pc_screen) {
        bios_teletype(byte);
        return;
    }
    std::string piece;
    if (byte < 0x80) {
        piece = static_cast<char>(byte);
    } else if (s.utf8) {
        append_utf8(piece, cp437_to_unicode(byte));
    } else {
        append_cp437_ascii(piece, byte);
    }
    if (s.colour) {
        s.output += piece;
    } else {
        for (char c : piece) s.no_colour.feed(static_cast<uint8_t>(c), s.output);
    }
    if (s.output.size() >= OUTPUT_FLUSH_BYTES) flush_output();
}

int16_t dos_read_key() {
    fill_keys(true);
    Session& s = g_session;
    if (redraw_to_tell()) {
        s.redraw_wanted = false;
        return CONSOLE_REDRAW;
    }
    if (s.keys.empty()) return CONSOLE_END_OF_INPUT;
    const uint8_t byte = s.keys.front();
    s.keys.pop_front();
    return byte;
}

bool dos_key_waiting() {
    fill_keys(false);
    return !g_session.keys.empty();
}

void console_flush() {
    open_session();
    flush_output();
}

void console_ring_bell() {
    open_session();
    g_session.output += '\a';
}

namespace {

// The one way the session ends outside a signal handler. A hand-over to another program
// leaves the PC screen up and the terminal raw, with the keys typed ahead still waiting for
// it; otherwise the keys typed but not read are thrown away with the modes put back.
void end_session(bool hand_over) {
    Session& s = g_session;
    if (!s.open) return;
    flush_output();
    if (g_script == nullptr) {
        if (s.terminal) {
            g_signal_ready = 0;
            if (hand_over) {
                send(HAND_OVER_SCREEN);
                setenv(SCREEN_LEFT_UP, "1", 1);  // still up if the exec fails: said again
                setenv(HANDED_MODES, modes_text(s.saved).c_str(), 1);
            } else {
                send(LEAVE_SCREEN);
                send(s.after_end);
                unsetenv(SCREEN_LEFT_UP);
                tcsetattr(s.in_fd, TCSAFLUSH, &s.saved);
            }
        }
        if (s.own_fd) close(s.in_fd);
    }
    s.in_fd = s.out_fd = -1;
    s.terminal = s.own_fd = false;
    s.keys.clear();
    s.after_end.clear();
    s.decoder = KeyDecoder(s.utf8);
    s.renderer.invalidate();
    s.open = false;
}

}  // namespace

void console_restore() {
    // A failed exec after a hand-over left the terminal raw with no session open: the session
    // is opened again from the handed modes so that it ends the ordinary way.
    if (!g_session.open && g_script == nullptr && std::getenv(HANDED_MODES) != nullptr) open_session();
    // Keys typed ahead must not reach the shell, or whatever runs next, as commands.
    end_session(false);
}

void console_say_after_end(const std::string& text) {
    if (!console_is_terminal()) return;
    for (char c : text) {
        if (c == '\n') g_session.after_end += '\r';
        g_session.after_end += c;
    }
}

void console_restore_before_exec() {
    // The program started next is this system too: what the operator typed ahead is for it,
    // as DOS keeps the keyboard buffer across a program start.
    end_session(true);
}

void console_restore_from_signal() {
    if (!g_signal_ready) return;
    g_signal_ready = 0;
    (void)!write(g_signal_fd, LEAVE_SCREEN, sizeof LEAVE_SCREEN - 1);
    tcsetattr(g_signal_fd, TCSANOW, &g_signal_modes);
    tcflush(g_signal_fd, TCIFLUSH);
}

void console_size(int* rows, int* columns) {
    open_session();
    *rows = g_session.rows;
    *columns = g_session.columns;
}

bool console_is_terminal() {
    open_session();
    return g_session.terminal;
}

void console_use_pc_screen(bool on) {
    Session& s = g_session;
    open_session();
    // Also when the kind stays: the memory shown may have changed (monochrome or colour).
    s.renderer.set_options({.utf8 = s.utf8, .colour = s.colour,
                            .monochrome = video_displayed_segment() == VIDEO_MONO_SEGMENT});
    if (s.pc_screen == on) return;
    flush_output();
    s.pc_screen = on;
    s.decoder = KeyDecoder(s.utf8);
    // Back to the terminal kind: what the PC screen showed goes, the terminal kind draws anew.
    if (s.terminal && !on) send(CLEAR_SCREEN);
}

bool console_pc_screen() { return g_session.pc_screen; }

void console_attach_script(ConsoleScript* script) {
    console_restore();
    g_script = script;
    g_session.pc_screen = false;
}

}  // namespace tmar
