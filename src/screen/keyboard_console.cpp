// The keyboard on the station's console.
#include "screen/keyboard_console.h"

#include "platform/console.h"
#include "screen/screen.h"
#include "sys/system.h"

namespace {

// Signal number of a hang-up: the terminal is gone, the run ends as if it had been told so.
constexpr int16_t SIGNAL_HANG_UP = 1;

// A signal from outside that came while the program worked ends it here, in order.
void end_if_signalled() {
    if (const int16_t signal_number = ut_sys_signal_pending()) ut_sys_terminate(signal_number);
}

}  // namespace

bool kbd_console_key_waiting() {
    end_if_signalled();
    return tmar::dos_key_waiting();
}

int16_t kbd_console_read_key() {
    for (;;) {
        end_if_signalled();
        const int16_t byte = tmar::dos_read_key();
        end_if_signalled();
        if (byte == tmar::CONSOLE_END_OF_INPUT) ut_sys_terminate(SIGNAL_HANG_UP);
        if (byte != tmar::CONSOLE_REDRAW) return byte;
        ut_scr_repaint();
    }
}

void kbd_console_prepare_read() {
    ut_sys_station();
    ut_scr_flush();
    if (ut_scr_video_path()) ut_scr_place_cursor();
}

void kbd_console_echo(uint8_t byte) {
    if (ut_scr_video_path()) {
        ut_scr_putc(static_cast<char>(byte));
        ut_scr_flush();
    } else {
        tmar::dos_console_output(byte);
        tmar::console_flush();
    }
}

void kbd_console_ring_bell() {
    ut_scr_putc('\a');
    ut_scr_flush();
}
