// Counting on in a text: the running references of postings that number their documents.
#include <cstring>

#include "base/byte_string.h"

namespace {

constexpr int TEXT_INCREMENT_LONGEST = 255;

// Moves the blanks at one end of the n characters to the other end.
void move_blanks_to_front(char* text, int n) {
    int end = n;
    while (end > 0 && text[end - 1] == ' ') --end;
    std::memmove(text + (n - end), text, static_cast<size_t>(end));
    std::memset(text, ' ', static_cast<size_t>(n - end));
}

void move_blanks_to_end(char* text, int n) {
    int start = 0;
    while (start < n && text[start] == ' ') ++start;
    std::memmove(text, text + start, static_cast<size_t>(n - start));
    std::memset(text + (n - start), ' ', static_cast<size_t>(start));
}

}  // namespace

void ut_text_increment(char* text, int16_t length) {
    const bool right_aligned = length < 0;
    const int n = right_aligned ? -length : length;
    if (n == 0 || n > TEXT_INCREMENT_LONGEST) return;
    char work[TEXT_INCREMENT_LONGEST];
    const size_t given = strnlen(text, static_cast<size_t>(n));
    std::memcpy(work, text, given);
    std::memset(work + given, ' ', static_cast<size_t>(n) - given);
    if (right_aligned) move_blanks_to_front(work, n);

    bool carry = true;
    for (int i = n - 1; i >= 0 && carry; --i) {
        const char c = work[i] == ' ' ? '0' : work[i];
        if (c == '.') continue;
        if (c >= '0' && c <= '9') {
            carry = c == '9';
            work[i] = carry ? '0' : static_cast<char>(c + 1);
            continue;
        }
        // Not a digit: the digits take its place and the text before it gives up its first
        // character.
        std::memmove(work, work + 1, static_cast<size_t>(i));
        work[i] = '1';
        carry = false;
    }
    if (carry) {
        std::memset(work, ' ', static_cast<size_t>(n));
        work[n - 1] = '1';
    }
    move_blanks_to_end(work, n);
    std::memcpy(text, work, static_cast<size_t>(n));
    text[n] = '\0';
}
