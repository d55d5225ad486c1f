// Key reading and the field editor.
#pragma once

#include <cstdint>

// Key byte, sign-extended from 8 bits. mode < 0 peeks, mode > 0 echoes.
int16_t ut_kbd_get(int16_t mode);
