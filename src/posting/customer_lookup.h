// The customer look-up of the posting programs: a customer found through one of the three
// key index files (number, name, telephone), by a look-up window, by the start of its key, or
// by browsing to the key after the last one found; then locked and read. Each program keeps
// its own key buffers and says how the record is read (program 17 does not wait for it,
// program 18 waits while another station writes it).
#pragma once

#include <cstdint>
#include <functional>

constexpr int KEY_SELECTORS = 3;
// The field editor's result for the key that moves the look-up to the next key.
constexpr int16_t KEY_SWITCH = -1;
// Groups of the key entry: + key selector - 1 for files 02, 03, 04.
constexpr int16_t GROUP_KEY_FIRST = 2;

struct CustomerLookup {
    int16_t customers = -1;             // file 01
    const int16_t* index = nullptr;     // files 02, 03, 04
    int16_t* key_selector = nullptr;    // 1-3; survives between customers
    uint8_t* key_buffers = nullptr;     // KEY_SELECTORS buffers of buffer_size bytes each
    int16_t buffer_size = 0;
    char* key_entry = nullptr;          // the text the key group edits (buffer_size + 1 bytes)
    int32_t* picked_record = nullptr;   // the record a look-up window picked, 0 none
    char read_letter = 'g';             // REC_READ or REC_READ_WAIT
};

// What the look-up asks of the screen: edit a key group (0, EDIT_BACK or KEY_SWITCH), and
// clear the customer shown, so that no other customer's name stands beside the key typed.
struct LookupScreen {
    std::function<int16_t(int16_t group)> edit_key;
    std::function<void()> clear_customer;
};

// The customer found is locked and read into the CustomerFile buffer, its number in
// *customer. 0, EDIT_BACK when the operator backed out, or the error of a key index that
// cannot be searched.
int16_t ar_select_customer(const CustomerLookup& lookup, const LookupScreen& screen, int32_t* customer);
