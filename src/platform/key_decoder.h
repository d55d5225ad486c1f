// Decoding of the keys a host terminal sends into what a PC keyboard gives DOS: characters as
// their code page 437 bytes, the other keys as NUL followed by the scan code (F1 = 00h 3Bh,
// Up = 00h 48h, ...). It knows the variants that xterm, VT220, rxvt, the Linux console,
// PuTTY (in its ESC [ n ~, Linux, SCO and VT100+ modes), the GNOME and KDE terminals and tmux
// send for the same key (ESC O P, ESC [ 1 1 ~, ESC [ [ A and ESC [ M are all F1), the xterm
// and rxvt forms of Shift, Ctrl and Alt, and two of this system's own: Escape followed by a
// digit is a function key (1 = F1 ... 0 = F10) for terminals that keep F1 or F10 for
// themselves, and Escape followed by a letter is Alt with that letter. Backspace (7Fh)
// becomes the PC's 08h.
//
// A sequence is always taken whole: one that names no key of the PC keyboard (an unknown
// "ESC [ 99 ~", a report the terminal sends, the start of a sequence that never ended) comes
// out as the one key NUL + UNKNOWN_KEY_SCAN, never as the characters it was made of.
//
// An Escape on its own cannot be told from the start of a sequence until the next byte is
// late: the caller calls expire() when nothing followed within the Escape delay.
//
// Pure: bytes in, bytes out, no clock and no terminal.
#pragma once

#include <cstdint>
#include <string>

namespace tmar {

// The scan code given for a key that no PC key stands for. No key of the PC keyboard has it.
constexpr uint8_t UNKNOWN_KEY_SCAN = 0xFF;

class KeyDecoder {
public:
    // utf8: the terminal sends UTF-8 (typed characters are turned into code page 437);
    // otherwise bytes from 80h up are passed on as they are.
    explicit KeyDecoder(bool utf8 = true) : utf8_(utf8) {}

    // Takes one byte from the terminal; appends the PC key bytes it completes to `keys`.
    void feed(uint8_t byte, std::string& keys);

    // Whether the bytes of an unfinished sequence are held.
    bool pending() const { return state_ != State::GROUND; }

    // Nothing more came in time: a lone Escape is the Escape key (1Bh); the start of a
    // sequence that was never finished is delivered as the keys it was made of.
    void expire(std::string& keys);

private:
    enum class State { GROUND, ESCAPE, CSI, SS3, LINUX_FUNCTION, UTF8 };

    void csi(uint8_t byte, std::string& keys);

    void ground(uint8_t byte, std::string& keys);
    void finish_csi(uint8_t final_byte, std::string& keys);
    void finish_ss3(uint8_t final_byte, std::string& keys);

    bool utf8_;
    State state_ = State::GROUND;
    size_t csi_bytes_ = 0;  // bytes of a CSI sequence after its "ESC ["
    std::string params_;    // parameter bytes of a CSI or SS3 sequence
    bool foreign_ = false;  // the CSI sequence has a private marker, an intermediate or too
                            // many parameters: a report or a key no PC has
    char32_t code_point_ = 0;
    int continuation_left_ = 0;
};

// The PC key bytes that a key sequence stands for, as the station's terminal description
// writes it: a first byte 80h is the NUL of a PC key and the byte after it its scan code;
// any other sequence is decoded as if the terminal had sent it (a lone Escape at its end is
// the Escape key). So "\x1b[A", "\x1bOA" and "\x80\x48" all give NUL 48h.
std::string key_sequence_pc_form(const std::string& sequence);

}  // namespace tmar
