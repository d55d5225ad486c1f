#include "platform/key_decoder.h"

#include <cstdlib>

#include "platform/cp437.h"

namespace tmar {
namespace {

constexpr uint8_t ESC = 0x1B;
constexpr size_t LONGEST_PARAMETERS = 16;  // longer is no key the PC has

enum Modifier { PLAIN, SHIFT, CTRL, ALT };

// The scan codes of the keys that have no character: unmodified, with Shift, Ctrl and Alt.
// 0 = the PC keyboard gives nothing for that combination (it falls back to the plain key).
struct ScanCodes {
    uint8_t code[4];
};
constexpr ScanCodes HOME{{0x47, 0x47, 0x77, 0x97}};
constexpr ScanCodes UP{{0x48, 0x48, 0x8D, 0x98}};
constexpr ScanCodes PAGE_UP{{0x49, 0x49, 0x84, 0x99}};
constexpr ScanCodes LEFT{{0x4B, 0x4B, 0x73, 0x9B}};
constexpr ScanCodes RIGHT{{0x4D, 0x4D, 0x74, 0x9D}};
constexpr ScanCodes END{{0x4F, 0x4F, 0x75, 0x9F}};
constexpr ScanCodes DOWN{{0x50, 0x50, 0x91, 0xA0}};
constexpr ScanCodes PAGE_DOWN{{0x51, 0x51, 0x76, 0xA1}};
constexpr ScanCodes INSERT{{0x52, 0x52, 0x92, 0xA2}};
constexpr ScanCodes DELETE{{0x53, 0x53, 0x93, 0xA3}};
constexpr ScanCodes FUNCTION[12] = {
    {{0x3B, 0x54, 0x5E, 0x68}}, {{0x3C, 0x55, 0x5F, 0x69}}, {{0x3D, 0x56, 0x60, 0x6A}},
    {{0x3E, 0x57, 0x61, 0x6B}}, {{0x3F, 0x58, 0x62, 0x6C}}, {{0x40, 0x59, 0x63, 0x6D}},
    {{0x41, 0x5A, 0x64, 0x6E}}, {{0x42, 0x5B, 0x65, 0x6F}}, {{0x43, 0x5C, 0x66, 0x70}},
    {{0x44, 0x5D, 0x67, 0x71}}, {{0x85, 0x87, 0x89, 0x8B}}, {{0x86, 0x88, 0x8A, 0x8C}},
};
constexpr uint8_t SHIFT_TAB_SCAN = 0x0F;
constexpr uint8_t CTRL_2_SCAN = 0x03;  // Ctrl-2 (Ctrl-@, Ctrl-Space): the NUL key

// Alt with a letter gives the scan code of the letter's key.
constexpr uint8_t LETTER_SCAN[26] = {
    0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17, 0x24, 0x25, 0x26, 0x32,
    0x31, 0x18, 0x19, 0x10, 0x13, 0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C,
};

void put_scan(std::string& keys, uint8_t scan) {
    keys += '\0';
    keys += static_cast<char>(scan);
}

void put_key(std::string& keys, const ScanCodes& key, Modifier modifier) {
    put_scan(keys, key.code[modifier]);
}

// xterm sends the modifiers as a parameter 1 + (Shift 1, Alt 2, Ctrl 4); a PC key has one.
Modifier xterm_modifier(int parameter) {
    if (parameter < 2) return PLAIN;
    const int bits = parameter - 1;
    if (bits & 4) return CTRL;
    if (bits & 2) return ALT;
    return SHIFT;
}

// The numbers of "ESC [ n ~" (VT220, rxvt, PuTTY, the Linux console, tmux).
const ScanCodes* tilde_key(int number) {
    switch (number) {
    case 1: case 7: return &HOME;
    case 2: return &INSERT;
    case 3: return &DELETE;
    case 4: case 8: return &END;
    case 5: return &PAGE_UP;
    case 6: return &PAGE_DOWN;
    case 11: case 12: case 13: case 14: case 15: return &FUNCTION[number - 11];
    case 17: case 18: case 19: case 20: case 21: return &FUNCTION[number - 12];
    case 23: case 24: return &FUNCTION[number - 13];
    default: return nullptr;
    }
}

// The final letters shared by CSI and SS3 forms: arrows, Home, End and (xterm) F1-F4.
const ScanCodes* letter_key(uint8_t final_byte) {
    switch (final_byte) {
    case 'A': return &UP;
    case 'B': return &DOWN;
    case 'C': return &RIGHT;
    case 'D': return &LEFT;
    case 'H': return &HOME;
    case 'F': return &END;
    case 'P': case 'Q': case 'R': case 'S': return &FUNCTION[final_byte - 'P'];
    default: return nullptr;
    }
}

// The first and second numbers of a parameter text "n;m" (missing ones are 0).
void split_parameters(const std::string& params, int* first, int* second) {
    *first = std::atoi(params.c_str());
    const size_t semicolon = params.find(';');
    *second = semicolon == std::string::npos ? 0 : std::atoi(params.c_str() + semicolon + 1);
}

}  // namespace

void KeyDecoder::feed(uint8_t byte, std::string& keys) {
    switch (state_) {
    case State::GROUND:
        ground(byte, keys);
        return;
    case State::ESCAPE:
        if (byte == '[') {
            state_ = State::CSI;
            csi_bytes_ = 0;
            params_.clear();
            foreign_ = false;
        } else if (byte == 'O') {
            state_ = State::SS3;
            params_.clear();
        } else if (byte >= '0' && byte <= '9') {
            state_ = State::GROUND;
            put_key(keys, FUNCTION[byte == '0' ? 9 : byte - '1'], PLAIN);
        } else if ((byte | 0x20) >= 'a' && (byte | 0x20) <= 'z') {
            state_ = State::GROUND;
            put_scan(keys, LETTER_SCAN[(byte | 0x20) - 'a']);
        } else if (byte > 0x20 && byte < 0x7F) {
            state_ = State::GROUND;  // Alt with a sign: the PC keyboard gives no such key
            put_scan(keys, UNKNOWN_KEY_SCAN);
        } else {
            // Escape and then some other key (another Escape, Return, ...): both as typed.
            state_ = State::GROUND;
            keys += static_cast<char>(ESC);
            ground(byte, keys);
        }
        return;
    case State::CSI:
        csi(byte, keys);
        return;
    case State::SS3:
        if ((byte >= '0' && byte <= '9') || byte == ';') {
            if (params_.size() < LONGEST_PARAMETERS) params_ += static_cast<char>(byte);
        } else if (byte < 0x20 || byte == 0x7F) {
            // A control byte cannot end a key: the sequence was cut short, the byte is a key.
            state_ = State::GROUND;
            put_scan(keys, UNKNOWN_KEY_SCAN);
            ground(byte, keys);
        } else {
            state_ = State::GROUND;
            finish_ss3(byte, keys);
        }
        return;
    case State::LINUX_FUNCTION:
        state_ = State::GROUND;
        if (byte >= 'A' && byte <= 'E') {
            put_key(keys, FUNCTION[byte - 'A'], PLAIN);
        } else {
            put_scan(keys, UNKNOWN_KEY_SCAN);
        }
        return;
    case State::UTF8:
        if ((byte & 0xC0) != 0x80) {
            state_ = State::GROUND;  // broken character: dropped, the byte starts afresh
            ground(byte, keys);
            return;
        }
        code_point_ = (code_point_ << 6) | (byte & 0x3F);
        if (--continuation_left_ == 0) {
            state_ = State::GROUND;
            const int cp437 = cp437_from_unicode(code_point_);
            if (cp437 >= 0) keys += static_cast<char>(cp437);
        }
        return;
    }
}

// ECMA-48's form of a control sequence: parameter bytes 30h-3Fh, intermediate bytes 20h-2Fh,
// one final byte 40h-7Eh. The whole sequence is taken, whatever it means.
void KeyDecoder::csi(uint8_t byte, std::string& keys) {
    // The Linux console's F1-F5 are "ESC [ [ A" to "ESC [ [ E".
    if (csi_bytes_++ == 0 && byte == '[') {
        state_ = State::LINUX_FUNCTION;
    } else if ((byte >= '0' && byte <= '9') || byte == ';') {
        if (params_.size() < LONGEST_PARAMETERS) {
            params_ += static_cast<char>(byte);
        } else {
            foreign_ = true;
        }
    } else if (byte == '$' && !params_.empty() && !foreign_) {
        state_ = State::GROUND;  // rxvt's Shift form of "ESC [ n ~"
        finish_csi(byte, keys);
    } else if (byte >= 0x20 && byte <= 0x3F) {
        foreign_ = true;  // a private marker (?, <, =, >), ':' or an intermediate byte
    } else if (byte >= 0x40 && byte <= 0x7E) {
        state_ = State::GROUND;
        if (foreign_) {
            put_scan(keys, UNKNOWN_KEY_SCAN);
        } else {
            finish_csi(byte, keys);
        }
    } else {
        // A control byte inside the sequence: it was cut short, and the byte is a key.
        state_ = State::GROUND;
        put_scan(keys, UNKNOWN_KEY_SCAN);
        ground(byte, keys);
    }
}

void KeyDecoder::ground(uint8_t byte, std::string& keys) {
    if (byte == ESC) {
        state_ = State::ESCAPE;
    } else if (byte == 0x7F) {
        keys += '\x08';
    } else if (byte == 0x00) {
        put_scan(keys, CTRL_2_SCAN);
    } else if (byte < 0x80 || !utf8_) {
        keys += static_cast<char>(byte);
    } else if (byte >= 0xC2 && byte <= 0xF4) {
        state_ = State::UTF8;
        continuation_left_ = byte >= 0xF0 ? 3 : byte >= 0xE0 ? 2 : 1;
        code_point_ = byte & (0x3F >> continuation_left_);
    }
    // Other bytes from 80h up cannot begin a UTF-8 character: dropped.
}

void KeyDecoder::finish_csi(uint8_t final_byte, std::string& keys) {
    int first = 0;
    int second = 0;
    split_parameters(params_, &first, &second);
    const ScanCodes* key = nullptr;
    Modifier modifier = xterm_modifier(second);
    switch (final_byte) {
    case '~':
        key = tilde_key(first);
        break;
    case '^':
        key = tilde_key(first);
        modifier = CTRL;
        break;
    case '$':
        key = tilde_key(first);
        modifier = SHIFT;
        break;
    case '@':
        key = tilde_key(first);
        modifier = CTRL;  // rxvt's Ctrl-Shift: the PC has Ctrl only
        break;
    case 'Z':
        put_scan(keys, SHIFT_TAB_SCAN);
        return;
    case 'M': case 'N': case 'O': case 'P': case 'Q': case 'R': case 'S': case 'T': case 'U':
    case 'V': case 'W': case 'X':
        // Without parameters these are PuTTY's SCO function keys, F1 = "ESC [ M" to
        // F12 = "ESC [ X"; with them, xterm's modified F1-F4 ("ESC [ 1 ; 5 P").
        if (params_.empty()) {
            put_key(keys, FUNCTION[final_byte - 'M'], PLAIN);
            return;
        }
        key = letter_key(final_byte);
        break;
    default:
        key = letter_key(final_byte);
        break;
    }
    if (key != nullptr) {
        put_key(keys, *key, modifier);
    } else {
        put_scan(keys, UNKNOWN_KEY_SCAN);
    }
}

void KeyDecoder::finish_ss3(uint8_t final_byte, std::string& keys) {
    // Old xterm put the modifier straight after the O ("ESC O 5 P"), newer ones as "1;5".
    int first = 0;
    int second = 0;
    split_parameters(params_, &first, &second);
    const Modifier modifier = xterm_modifier(second != 0 ? second : first);
    if (const ScanCodes* key = letter_key(final_byte)) {
        put_key(keys, *key, modifier);
        return;
    }
    switch (final_byte) {
    // PuTTY's VT100+ keys continue F1-F4 "ESC O P" to "ESC O S" up to F12 = "ESC O [".
    case 'T': case 'U': case 'V': case 'W': case 'X': case 'Y': case 'Z':
        put_key(keys, FUNCTION[4 + final_byte - 'T'], modifier);
        return;
    case '[': put_key(keys, FUNCTION[11], modifier); return;
    // rxvt's Ctrl with the arrows.
    case 'a': put_key(keys, UP, CTRL); return;
    case 'b': put_key(keys, DOWN, CTRL); return;
    case 'c': put_key(keys, RIGHT, CTRL); return;
    case 'd': put_key(keys, LEFT, CTRL); return;
    // The numeric keypad in application mode.
    case 'M': keys += '\r'; return;
    case 'j': keys += '*'; return;
    case 'k': keys += '+'; return;
    case 'l': keys += ','; return;
    case 'm': keys += '-'; return;
    case 'n': keys += '.'; return;
    case 'o': keys += '/'; return;
    default:
        if (final_byte >= 'p' && final_byte <= 'y') {
            keys += static_cast<char>('0' + final_byte - 'p');
        } else {
            put_scan(keys, UNKNOWN_KEY_SCAN);
        }
        return;
    }
}

void KeyDecoder::expire(std::string& keys) {
    const State state = state_;
    state_ = State::GROUND;
    switch (state) {
    case State::ESCAPE:
        keys += static_cast<char>(ESC);
        return;
    case State::SS3:
        // Alt-O, like every other Alt letter; with digits after it, a sequence cut short.
        put_scan(keys, params_.empty() ? LETTER_SCAN['o' - 'a'] : UNKNOWN_KEY_SCAN);
        return;
    case State::CSI:
    case State::LINUX_FUNCTION:
        // The start of a sequence that never ended: one key, and not one the PC has.
        put_scan(keys, UNKNOWN_KEY_SCAN);
        return;
    case State::GROUND:
    case State::UTF8:
        return;  // a character cut short is dropped
    }
}

}  // namespace tmar

namespace tmar {

std::string key_sequence_pc_form(const std::string& sequence) {
    constexpr uint8_t PC_KEY_MARK = 0x80;
    if (sequence.size() >= 2 && static_cast<uint8_t>(sequence[0]) == PC_KEY_MARK) {
        return std::string(1, '\0') + sequence.substr(1);
    }
    KeyDecoder decoder(false);
    std::string keys;
    for (char byte : sequence) decoder.feed(static_cast<uint8_t>(byte), keys);
    decoder.expire(keys);
    return keys;
}

}  // namespace tmar
