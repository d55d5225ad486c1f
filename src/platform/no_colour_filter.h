// NO_COLOR on a station of the terminal kind: the terminal description's attribute strings
// choose colours, so the colours are taken out of every SGR sequence ("ESC [ ... m") on its
// way to the terminal, and what they set apart is shown as the PC screen shows it without
// colours (render.h): a light background becomes reverse, a red one bold, a dark one
// nothing; text in a colour becomes bold. Bold, underline, blink and reverse that a
// sequence asks for stay. Everything else passes as it is.
//
// Pure: bytes in, bytes out; a sequence may come in any number of pieces.
#pragma once

#include <cstdint>
#include <string>

namespace tmar {

class NoColourFilter {
public:
    void feed(uint8_t byte, std::string& out);

private:
    void finish(uint8_t final_byte, std::string& out);

    enum class State { GROUND, ESCAPE, CSI };
    State state_ = State::GROUND;
    std::string params_;
};

}  // namespace tmar
