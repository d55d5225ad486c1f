// Code page 437, the character set of the PC's text screen and of the stations' terminal
// descriptions (its line characters draw the window frames), and its road to and from the
// UTF-8 that host terminals speak.
#pragma once

#include <cstdint>
#include <string>

namespace tmar {

// The Unicode character a PC screen shows for a CP437 byte. The bytes below 20h and 7Fh are
// the screen's glyphs (smileys, arrows, ...), not control characters; 0 shows as a blank.
char32_t cp437_to_unicode(uint8_t byte);

// The CP437 byte for a Unicode character, or -1 when code page 437 has none.
int cp437_from_unicode(char32_t character);

// Appends the UTF-8 form of a character.
void append_utf8(std::string& out, char32_t character);

// The character of the UTF-8 sequence that starts at text[at], with `at` moved past it, or
// NOT_UTF8 (and `at` past one byte) when the bytes there are no well-formed UTF-8.
constexpr char32_t NOT_UTF8 = 0xFFFFFFFF;
char32_t next_utf8(const std::string& text, size_t& at);

// Appends what a terminal that cannot show UTF-8 gets in place of a CP437 byte above 7Fh:
// line characters become + - |, blocks and shades #, middle dots ., accented letters the
// letter, everything else ?.
void append_cp437_ascii(std::string& out, uint8_t byte);

}  // namespace tmar
