#include "platform/no_colour_filter.h"

#include <cstdlib>
#include <vector>

namespace tmar {
namespace {

constexpr uint8_t ESC = 0x1B;

// SGR numbers.
constexpr int BOLD = 1;
constexpr int REVERSE = 7;
constexpr int FOREGROUND = 30;       // 30-37 the eight colours
constexpr int EXTENDED_FOREGROUND = 38;
constexpr int BACKGROUND = 40;       // 40-47
constexpr int EXTENDED_BACKGROUND = 48;
constexpr int BRIGHT_FOREGROUND = 90;  // 90-97
constexpr int BRIGHT_BACKGROUND = 100; // 100-107

// ANSI numbers its colours black 0, red 1, green 2, yellow 3, blue 4, magenta 5, cyan 6,
// white 7. The same grounds as the PC screen's: light ones reverse, red bold, dark ones plain.
int background_emphasis(int colour) {
    switch (colour) {
    case 2: case 3: case 6: case 7: return REVERSE;
    case 1: return BOLD;
    default: return 0;
    }
}

int foreground_emphasis(int colour) { return colour == 0 || colour == 7 ? 0 : BOLD; }

std::vector<int> numbers_of(const std::string& params) {
    std::vector<int> numbers;
    size_t start = 0;
    for (;;) {
        const size_t end = params.find(';', start);
        numbers.push_back(std::atoi(params.substr(start, end - start).c_str()));
        if (end == std::string::npos) return numbers;
        start = end + 1;
    }
}

}  // namespace

void NoColourFilter::feed(uint8_t byte, std::string& out) {
    switch (state_) {
    case State::GROUND:
        if (byte == ESC) {
            state_ = State::ESCAPE;
        } else {
            out += static_cast<char>(byte);
        }
        return;
    case State::ESCAPE:
        if (byte == '[') {
            state_ = State::CSI;
            params_.clear();
        } else {
            state_ = State::GROUND;
            out += static_cast<char>(ESC);
            out += static_cast<char>(byte);
        }
        return;
    case State::CSI:
        if (byte >= 0x20 && byte <= 0x3F) {
            params_ += static_cast<char>(byte);
        } else {
            state_ = State::GROUND;
            finish(byte, out);
        }
        return;
    }
}

void NoColourFilter::finish(uint8_t final_byte, std::string& out) {
    const bool plain_numbers = params_.find_first_not_of("0123456789;") == std::string::npos;
    if (final_byte != 'm' || !plain_numbers) {
        out += "\x1b[";
        out += params_;
        out += static_cast<char>(final_byte);
        return;
    }
    const std::vector<int> numbers = numbers_of(params_);
    std::string kept;
    auto keep = [&kept](int number) {
        if (!kept.empty()) kept += ';';
        kept += std::to_string(number);
    };
    for (size_t i = 0; i < numbers.size(); ++i) {
        const int n = numbers[i];
        if (n == EXTENDED_FOREGROUND || n == EXTENDED_BACKGROUND) {
            // 38;5;N or 38;2;R;G;B: the colour's own numbers go with it.
            if (i + 1 < numbers.size()) i += numbers[i + 1] == 5 ? 2 : numbers[i + 1] == 2 ? 4 : 1;
            continue;
        }
        int emphasis = n;
        if (n >= FOREGROUND && n <= FOREGROUND + 7) {
            emphasis = foreground_emphasis(n - FOREGROUND);
        } else if (n >= BRIGHT_FOREGROUND && n <= BRIGHT_FOREGROUND + 7) {
            emphasis = BOLD;
        } else if (n >= BACKGROUND && n <= BACKGROUND + 7) {
            emphasis = background_emphasis(n - BACKGROUND);
        } else if (n >= BRIGHT_BACKGROUND && n <= BRIGHT_BACKGROUND + 7) {
            emphasis = background_emphasis(n - BRIGHT_BACKGROUND);
        } else if (n == FOREGROUND + 9 || n == BACKGROUND + 9) {
            continue;  // the default colours
        }
        // 0 resets and must stay; a colour without emphasis drops out.
        if (emphasis != 0 || n == 0) keep(emphasis);
    }
    // A sequence left without numbers would be SGR 0: it is not sent at all.
    if (kept.empty()) return;
    out += "\x1b[";
    out += kept;
    out += 'm';
}

}  // namespace tmar
