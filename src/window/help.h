// Help texts from the help files, and the paged text box that shows them.
#pragma once

#include <cstdint>

// Shows the help text of (program, section, kind, data number): 0 shown (or nothing to
// show), -1 no text for this key, or the message result when the file cannot be opened.
int16_t ut_help_show(int16_t program, int16_t section, char kind, int16_t data_number);

// A text line of the text box: up to 60 characters and a terminator.
constexpr int TEXT_BOX_LINE_SIZE = 61;
// Shows `count` lines (negative: without the "F1=Standard Keys" hint) in a paged window in
// the attribute bits and waits for a key. A box whose last line begins with
// "Message" keeps its last two lines as a footer on every page. 0.
int16_t ut_text_box(int16_t count, int16_t attribute, const char (*lines)[TEXT_BOX_LINE_SIZE]);
