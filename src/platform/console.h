// The station's console: the host terminal the operator sits at, standing in for the DOS
// console functions 06h (direct output), 07h (read without echo) and 0Bh (is a key waiting).
//
// The controlling terminal (/dev/tty) is put in raw mode the first time any function below is
// used: no echo, no line editing, no output translation, and Ctrl-C, Ctrl-Z, Ctrl-S, Ctrl-Q
// arrive as keys (they are keys of this system, not signals). One terminal session restores it
// on every way out:
//   - orderly end and fatal stop: console_restore() (also registered with atexit);
//   - a caught signal: console_restore_from_signal(), safe inside a signal handler;
//   - before the exec of another executable: console_restore_before_exec(); the terminal
//     stays raw (Ctrl-\ and Ctrl-Z typed meanwhile stay keys) and the modes it was found in
//     go with the exec, so the program started, or this one if the exec failed, gives them
//     back at its end (a loader that cannot start the next program: console_restore()). The
//     PC screen stays up meanwhile (no flash of the shell's screen between two programs of
//     this system); the program started leaves it at its end;
//   - a stop sent from outside (SIGTSTP): the console restores the terminal itself before the
//     process stops, and sets it up again, drawing the PC screen anew, when it continues.
// Both kinds draw on the terminal's alternate screen, so the user's own screen comes back.
// Restoring sends what is still buffered (or renders the PC screen a last time), leaves the
// alternate screen and (except before an exec) puts the terminal modes back as they were found
// and drains keys typed but not read, so they do not reach the shell.
//
// Without any terminal (a test run with no tty) the console uses standard input and output
// as they are.
//
// Two kinds of station (chosen by the station record's VideoMode, see video.h):
//   - the terminal kind (the default): bytes written go to the terminal as they are, except
//     that code page 437 bytes above 7Fh become UTF-8 when the host locale is UTF-8 and
//     ASCII stand-ins otherwise, and that with NO_COLOR (set and not empty) the colours are
//     taken out of the attribute sequences (no_colour_filter.h);
//   - the PC screen kind (after video_start): output is BIOS teletype into the emulated video
//     memory, which is rendered to the terminal at every key read or peek, on console_flush()
//     and at restore.
// On both kinds the terminal's key sequences are decoded into PC key codes (NUL followed by
// the scan code, see key_decoder.h), each key taken whole; a lone Escape is the Escape key
// once ESCDELAY milliseconds (default 25) passed without a further byte.
//
// The screen is drawn again when the terminal is resized and when the operator types Ctrl-L
// (which is not a key then): the PC screen by the console itself, the terminal kind by the
// program, which dos_read_key() tells with CONSOLE_REDRAW. A terminal smaller than 80 x 24
// shows one line saying so instead of the screen, and takes no keys, until it is resized.
#pragma once

#include <cstdint>
#include <string>

namespace tmar {

// What dos_read_key() returns once no key can ever come: the terminal hung up, or standard
// input ended where there is no terminal. It lies outside the byte range on purpose: a
// sign-extended FFh would be a key code.
constexpr int16_t CONSOLE_END_OF_INPUT = -256;
// What dos_read_key() returns on the terminal kind when the screen must be drawn again in
// full (resized, or Ctrl-L); the wait for a key is then to be started again.
constexpr int16_t CONSOLE_REDRAW = -257;

// DOS 06h with DL != FFh: one byte to the console. On the terminal kind bytes are buffered and
// sent on console_flush(), when the buffer fills and before every key wait; on the PC screen
// kind the byte is BIOS teletype output.
void dos_console_output(uint8_t byte);

// DOS 07h: waits for the next key byte and returns it (0-255) without echo, or
// CONSOLE_END_OF_INPUT, or CONSOLE_REDRAW. A PC key with a scan code comes as two bytes: 0, then the scan code.
int16_t dos_read_key();

// DOS 0Bh: whether a key byte can be read at once. Never waits.
bool dos_key_waiting();

// Sends buffered terminal output; on the PC screen kind renders the changed cells.
void console_flush();

// Rings the terminal's bell (sent with the next flush).
void console_ring_bell();

// Orderly end and fatal stop: see the top of this file. Does nothing when the terminal is not
// set up, unless a hand-over left it raw. The next console call sets it up again.
void console_restore();

// A text for the terminal's own screen, written once the station's screen is left at the
// orderly end (console_restore): the reason a refused start or a fatal stop gave goes with the
// alternate screen it was printed on, and is written again where it stays to be read. Texts
// said twice are kept in order; "\n" goes out as CR LF. Nothing is kept without a terminal,
// whose output stays as it was written.
void console_say_after_end(const std::string& text);

// Before the exec of another executable of this system: the terminal stays raw with the keys
// typed ahead in it for the program started (keys already read are lost).
void console_restore_before_exec();

// The same from a signal handler: only write() of a byte string prepared beforehand,
// tcsetattr() and tcflush(). Buffered output is dropped.
void console_restore_from_signal();

// From a signal handler: the key wait returns, and no key comes any more (dos_read_key()
// gives CONSOLE_END_OF_INPUT): the program is to end.
void console_wake_from_signal();

// The size of the host terminal (25 x 80 when it cannot be known).
void console_size(int* rows, int* columns);

// Whether the console is a terminal (false: standard input and output without a tty).
bool console_is_terminal();

// Switches the station kind; video_start() calls this. The PC screen is drawn in full at the
// next render; leaving it clears the terminal's screen for the terminal kind.
void console_use_pc_screen(bool on);
bool console_pc_screen();

// A scripted console for unit tests of the modules above this one: while attached, nothing
// touches a terminal. Key reads take bytes from input (after `consumed` of them were taken;
// the end of the script is the end of input), and everything the console would send to the
// terminal is appended to output. Key decoding and rendering work as on a terminal; the
// Escape delay is not waited for (a lone Escape at the end of the script is the Escape key).
struct ConsoleScript {
    std::string input;
    std::string output;
    size_t consumed = 0;
};
void console_attach_script(ConsoleScript* script);  // nullptr detaches

}  // namespace tmar
