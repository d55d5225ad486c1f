#include "platform/cp437.h"

namespace tmar {
namespace {

// Glyphs of the bytes 00h-1Fh as the PC's character generator draws them.
constexpr char16_t LOW_GLYPHS[32] = {
    u' ',    u'\u263A', u'\u263B', u'\u2665', u'\u2666', u'\u2663', u'\u2660', u'\u2022',
    u'\u25D8', u'\u25CB', u'\u25D9', u'\u2642', u'\u2640', u'\u266A', u'\u266B', u'\u263C',
    u'\u25BA', u'\u25C4', u'\u2195', u'\u203C', u'\u00B6', u'\u00A7', u'\u25AC', u'\u21A8',
    u'\u2191', u'\u2193', u'\u2192', u'\u2190', u'\u221F', u'\u2194', u'\u25B2', u'\u25BC',
};

// Bytes 80h-FFh.
constexpr char16_t HIGH_GLYPHS[128] = {
    u'\u00C7', u'\u00FC', u'\u00E9', u'\u00E2', u'\u00E4', u'\u00E0', u'\u00E5', u'\u00E7',
    u'\u00EA', u'\u00EB', u'\u00E8', u'\u00EF', u'\u00EE', u'\u00EC', u'\u00C4', u'\u00C5',
    u'\u00C9', u'\u00E6', u'\u00C6', u'\u00F4', u'\u00F6', u'\u00F2', u'\u00FB', u'\u00F9',
    u'\u00FF', u'\u00D6', u'\u00DC', u'\u00A2', u'\u00A3', u'\u00A5', u'\u20A7', u'\u0192',
    u'\u00E1', u'\u00ED', u'\u00F3', u'\u00FA', u'\u00F1', u'\u00D1', u'\u00AA', u'\u00BA',
    u'\u00BF', u'\u2310', u'\u00AC', u'\u00BD', u'\u00BC', u'\u00A1', u'\u00AB', u'\u00BB',
    u'\u2591', u'\u2592', u'\u2593', u'\u2502', u'\u2524', u'\u2561', u'\u2562', u'\u2556',
    u'\u2555', u'\u2563', u'\u2551', u'\u2557', u'\u255D', u'\u255C', u'\u255B', u'\u2510',
    u'\u2514', u'\u2534', u'\u252C', u'\u251C', u'\u2500', u'\u253C', u'\u255E', u'\u255F',
    u'\u255A', u'\u2554', u'\u2569', u'\u2566', u'\u2560', u'\u2550', u'\u256C', u'\u2567',
    u'\u2568', u'\u2564', u'\u2565', u'\u2559', u'\u2558', u'\u2552', u'\u2553', u'\u256B',
    u'\u256A', u'\u2518', u'\u250C', u'\u2588', u'\u2584', u'\u258C', u'\u2590', u'\u2580',
    u'\u03B1', u'\u00DF', u'\u0393', u'\u03C0', u'\u03A3', u'\u03C3', u'\u00B5', u'\u03C4',
    u'\u03A6', u'\u0398', u'\u03A9', u'\u03B4', u'\u221E', u'\u03C6', u'\u03B5', u'\u2229',
    u'\u2261', u'\u00B1', u'\u2265', u'\u2264', u'\u2320', u'\u2321', u'\u00F7', u'\u2248',
    u'\u00B0', u'\u2219', u'\u00B7', u'\u221A', u'\u207F', u'\u00B2', u'\u25A0', u'\u00A0',
};

}  // namespace

char32_t cp437_to_unicode(uint8_t byte) {
    if (byte < 0x20) return LOW_GLYPHS[byte];
    // 7Fh is in neither table and must be caught before the ASCII test below, which would pass it
    // on as the DEL control character.
    if (byte == 0x7F) return U'\u2302';
    if (byte < 0x80) return byte;
    return HIGH_GLYPHS[byte - 0x80];
}

// The byte is the table index plus 80h: U+00E9 stands at index 2 and gives 82h.
int cp437_from_unicode(char32_t character) {
    if (character >= 0x20 && character < 0x7F) return static_cast<int>(character);
    for (int byte = 0x80; byte <= 0xFF; ++byte) {
        if (HIGH_GLYPHS[byte - 0x80] == character) return byte;
    }
    return -1;
}

// The caller must make sure that `at` is below text.size(); the first byte is taken without a
// check.
char32_t next_utf8(const std::string& text, size_t& at) {
    const auto lead = static_cast<uint8_t>(text[at++]);
    if (lead < 0x80) return lead;
    int following;
    char32_t character;
    char32_t smallest;  // an overlong form of a smaller character is not well-formed
    // The lead byte's high bits tell how many bytes follow, and its low bits start the character.
    // E2 96 88 starts with 2, then gathers six bits from each following byte: 96h, then 2588h. A
    // stray continuation byte (80h-BFh) matches no lead and is refused.
    if ((lead & 0xE0) == 0xC0) { following = 1; character = lead & 0x1F; smallest = 0x80; }
    else if ((lead & 0xF0) == 0xE0) { following = 2; character = lead & 0x0F; smallest = 0x800; }
    else if ((lead & 0xF8) == 0xF0) { following = 3; character = lead & 0x07; smallest = 0x10000; }
    else return NOT_UTF8;
    const size_t start = at;
    for (int k = 0; k < following; ++k) {
        if (at >= text.size() || (static_cast<uint8_t>(text[at]) & 0xC0) != 0x80) {
            // Going back to just after the lead lets the next call read the byte that broke the
            // sequence: C3 41 gives NOT_UTF8, then "A".
            at = start;
            return NOT_UTF8;
        }
        character = (character << 6) | (static_cast<uint8_t>(text[at++]) & 0x3F);
    }
    // Surrogate halves are no characters in UTF-8: ED A0 80 adds up to D800h and is refused.
    if (character < smallest || character > 0x10FFFF || (character >= 0xD800 && character <= 0xDFFF)) return NOT_UTF8;
    return character;
}

// U+00E9 takes the two-byte form, C3 A9. The value is not checked, so NOT_UTF8 must be kept out by
// the caller: it would fall into the four-byte branch and append malformed bytes.
void append_utf8(std::string& out, char32_t character) {
    if (character < 0x80) {
        out += static_cast<char>(character);
    } else if (character < 0x800) {
        out += static_cast<char>(0xC0 | (character >> 6));
        out += static_cast<char>(0x80 | (character & 0x3F));
    } else if (character < 0x10000) {
        out += static_cast<char>(0xE0 | (character >> 12));
        out += static_cast<char>(0x80 | ((character >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (character & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (character >> 18));
        out += static_cast<char>(0x80 | ((character >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((character >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (character & 0x3F));
    }
}

// Meant for bytes above 7Fh only: an ASCII letter matches no branch and would come out as "?".
void append_cp437_ascii(std::string& out, uint8_t byte) {
    // Latin-1's letters U+00C0-U+00FF without their accents.
    static constexpr char LATIN1_LETTERS[] =
        "AAAAAAACEEEEIIIIDNOOOOOxOUUUUYPs"
        "aaaaaaaceeeeiiiidnooooo/ouuuuypy";
    const char32_t glyph = cp437_to_unicode(byte);
    char replacement = '?';
    if (glyph >= 0x2500 && glyph <= 0x257F) {
        // Box drawing: the vertical-only lines, the horizontal-only lines, and the rest
        // (corners and junctions).
        const bool vertical = glyph == 0x2502 || glyph == 0x2551;
        const bool horizontal = glyph == 0x2500 || glyph == 0x2550;
        // C9h, a double corner (U+2554), is neither kind of line and becomes "+".
        replacement = vertical ? '|' : horizontal ? '-' : '+';
    } else if (glyph >= 0x2580 && glyph <= 0x25A0) {
        replacement = '#';  // blocks and shades: window shadows
    } else if (glyph == 0x00B7 || glyph == 0x2219) {
        replacement = '.';  // the middle dots that fill input fields
    } else if (glyph >= 0x00C0 && glyph <= 0x00FF) {
        // The index runs 0-63 over both rows: U+00E9 is 41, an "e". The division sign U+00F7 also
        // lies in this range and gives "/".
        replacement = LATIN1_LETTERS[glyph - 0x00C0];
    } else if (glyph == 0x00A0) {
        replacement = ' ';
    }
    out += replacement;
}

}  // namespace tmar
