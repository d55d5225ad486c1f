// The keyboard's side of the station's console: the DOS functions 0Bh (is a key waiting),
// 07h (read without echo) and 06h (direct output), and what must happen before a key wait.
// Only the keyboard module uses these.
#pragma once

#include <cstdint>

bool kbd_console_key_waiting();
// Waits for a key byte (0-255). When no key can ever come (the terminal hung up) the
// executable ends as it does on a hang-up signal. A terminal resized meanwhile, or Ctrl-L,
// has the screen drawn again from the shadow copies while the wait goes on.
int16_t kbd_console_read_key();
// Before every read or peek: the station is established (once), output still buffered is
// sent and the cursor is shown where the writer left it.
void kbd_console_prepare_read();
// Echo of a key read with echo.
void kbd_console_echo(uint8_t byte);
// The bell of a key that is not taken.
void kbd_console_ring_bell();
