// A small program for the console tests: draws a title, a box of code page 437 line
// characters and "Ready" on one of the two kinds of station ("terminal" or "video" as the
// argument), then shows the bytes of every key it reads until q. d leaves without reading
// what was typed after it; a redraw asked by the console (terminal kind) draws the screen
// again and counts it on row 12; x starts this program again on the terminal kind in its place, as
// the host hands over to another executable; SIGTERM ends it through the console's signal
// restore.
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include "platform/console.h"
#include "platform/dos_process.h"
#include "platform/video.h"

namespace {

using namespace tmar;

bool g_video = false;

void on_terminate(int) {
    console_restore_from_signal();
    std::_Exit(255);
}

void send(const std::string& text) {
    for (char c : text) dos_console_output(static_cast<uint8_t>(c));
}

// Writes text at (row, column) in an attribute: through the BIOS on the PC screen, through
// cursor addressing and SGR on the terminal.
void put(int row, int column, const std::string& text, uint8_t attribute, const char* sgr) {
    if (g_video) {
        for (size_t i = 0; i < text.size(); ++i) {
            bios_set_cursor(static_cast<int16_t>(row), static_cast<int16_t>(column + static_cast<int>(i)));
            bios_write_char_attr(static_cast<uint8_t>(text[i]), attribute, 1);
        }
    } else {
        send("\x1b[" + std::to_string(row + 1) + ";" + std::to_string(column + 1) + "H" + sgr + text + "\x1b[0m");
    }
}

std::string hex(int byte) {
    char text[4];
    std::snprintf(text, sizeof text, "%02X", byte);
    return text;
}

void draw_screen() {
    put(0, 0, g_video ? "Console demo video" : "Console demo terminal", 0x1F, "\x1b[1m");
    put(2, 2, "\xDA\xC4\xC4\xC4\xBF", 0x0E, "");
    put(3, 2, "\xB3   \xB3", 0x0E, "");
    put(4, 2, "\xC0\xC4\xC4\xC4\xD9", 0x0E, "");
    put(6, 0, "Ready", 0x07, "");
}

}  // namespace

int main(int argc, char** argv) {
    std::signal(SIGTERM, on_terminate);
    g_video = argc > 1 && std::strcmp(argv[1], "video") == 0;
    if (g_video) {
        video_start(VIDEO_COLOUR_SEGMENT);
        bios_scroll_up(0, 0, 0, 24, 79, VIDEO_NORMAL_ATTRIBUTE);
    } else {
        send("\x1b[H\x1b[2J");
    }
    draw_screen();
    if (g_video) {
        bios_set_cursor(20, 0);
        send("Teletype line\r\n");
    }
    console_flush();
    std::string shown;
    int redraws = 0;
    for (;;) {
        const int16_t key = dos_read_key();
        if (key == CONSOLE_END_OF_INPUT || key == 'q') break;
        if (key == CONSOLE_REDRAW) {
            // The terminal kind's screen lost what it showed: this program draws it again.
            ++redraws;
            send("\x1b[H\x1b[2J");
            draw_screen();
            put(12, 0, "redrawn " + std::to_string(redraws), 0x07, "");
            console_flush();
            continue;
        }
        if (key == 'd') {
            put(8, 0, "Leaving", 0x07, "");
            console_flush();
            std::this_thread::sleep_for(std::chrono::milliseconds(500));
            break;
        }
        if (key == 'x') {
            // As the host does before it hands over: some work first, while keys may come.
            put(8, 0, "Starting", 0x07, "");
            console_flush();
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            console_restore_before_exec();
            const char* const again[] = {argv[0], "terminal", nullptr};
            dos::start_program(argv[0], again);
            put(8, 0, "Start failed", 0x07, "");
            continue;
        }
        shown = "key " + hex(key);
        if (key == 0) shown += " " + hex(dos_read_key());
        put(10, 0, shown + "          ", 0x70, "\x1b[7m");
    }
    console_restore();
    return 0;
}
