// Byte-string routines used throughout the library on record buffers and fixed-length texts.
#pragma once

#include <cstdint>

void ut_mem_fill(void* destination, uint16_t count, uint8_t byte);
// Note the order: source first. Overlapping areas are copied as if through a temporary.
void ut_mem_copy(const void* source, void* destination, uint16_t count);
// Exchanges the bytes of two areas that do not overlap.
void ut_mem_swap(void* first, void* second, uint16_t count);
// 0 when equal; otherwise the difference of the first unequal bytes, taken as unsigned.
int16_t ut_mem_compare(const void* first, const void* second, uint16_t count);
// 0 when every byte of the area equals `byte`, -1 otherwise.
int16_t ut_mem_all(const void* area, uint16_t count, uint8_t byte);

// -1 when the text is empty or only blanks, 0 otherwise.
int16_t ut_str_blank(const char* text);
// Makes a-z upper case in place; returns the text.
char* ut_str_upper(char* text);
// Adds 1 to the number written at the end of a text of |length| characters (a NUL before
// that ends the text; the rest counts as blanks): "." is passed over, a blank counts as "0",
// a "9" becomes "0" and carries; another character makes room for the carry (the characters
// up to it move one place left, the first is lost). A carry out of the first place starts
// again at "1". The result is left-aligned in |length| characters followed by a NUL, so the
// text holds |length| + 1 bytes. With a negative length the text is taken as right-aligned:
// its trailing blanks count as leading ones.
void ut_text_increment(char* text, int16_t length);
