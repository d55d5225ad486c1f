// Key reading with one key of look-ahead, and the translation of key sequences.
//
// A peek (report output checks the keyboard while it prints) reads a waiting key and holds
// it back, so the next reader still gets it. The bytes of a sequence that turns out to match
// no key are not lost either: they are handed out one by one as typed keys.
//
// The console hands every key over whole, in the form a PC keyboard gives it (a character,
// or NUL and the scan code), whatever the terminal sent for it. A station's key sequence is
// therefore matched in that form too: "ESC [ A" in a terminal description is the key the
// console gives as NUL 48h, whichever of its forms the terminal sent. A PC key that no
// sequence names is dropped whole, with the bell, as a wrong key gets it: it is never typed
// as its scan code.
#include "screen/keyboard.h"

#include <cstring>
#include <optional>
#include <string>

#include "platform/key_decoder.h"
#include "screen/keyboard_console.h"
#include "sys/station_record.h"
#include "sys/station_screen.h"

namespace {

// The key sequence slot at `order` of the station record's 16 slots.
constexpr const uint8_t* key_slot(int order) {
    return g_station_record + ST_KEY_SEQUENCES + order * STATION_TEXT_SLOT;
}

}  // namespace

// The order of the slots is the station record's; the order of the search is this table's.
const KeyTableEntry KEY_TABLE[KEY_TABLE_SIZE + 1] = {
    {KEY_UP, key_slot(0)},          {KEY_DOWN, key_slot(1)},        {KEY_LEFT, key_slot(2)},
    {KEY_RIGHT, key_slot(3)},       {KEY_HELP, key_slot(4)},        {KEY_F2, key_slot(5)},
    {KEY_F3, key_slot(6)},          {KEY_F4, key_slot(7)},          {KEY_F5, key_slot(8)},
    {KEY_LOOKUP, key_slot(9)},      {KEY_CLEAR_END, key_slot(10)},  {KEY_RESTORE, key_slot(11)},
    {KEY_INSERT, key_slot(12)},     {KEY_BACKSPACE, key_slot(14)},  {KEY_DELETE, key_slot(13)},
    {KEY_ESCAPE, key_slot(15)},     {0, nullptr},
};

namespace {

const KeySource CONSOLE_SOURCE = {kbd_console_prepare_read, kbd_console_key_waiting,
                                  kbd_console_read_key};
const KeySource* g_source = &CONSOLE_SOURCE;

// The key read ahead by a peek. Kept apart from its value, so that any byte, NUL and FFh
// included, comes back as it was typed.
std::optional<uint8_t> g_look_ahead;

// The bytes of the key sequence being matched, NUL-terminated; while replay_index is not 0
// the bytes from there on are being handed out as typed keys.
constexpr int SEQUENCE_BUFFER_SIZE = 80;
uint8_t g_sequence[SEQUENCE_BUFFER_SIZE];
int g_replay_index = 0;

// A PC key's sequence begins with 80h for the NUL it sends first; compared in 7 bits, so
// 80h and NUL are the same first byte.
constexpr uint8_t FIRST_BYTE_MASK = 0x7F;

int16_t sign_extended(uint8_t byte) { return static_cast<int8_t>(byte); }

size_t sequence_length(const KeyTableEntry& entry) {
    return strnlen(reinterpret_cast<const char*>(entry.sequence), STATION_TEXT_SLOT - 1);
}

void forget_sequence() {
    std::memset(g_sequence, 0, sizeof g_sequence);
    g_replay_index = 0;
}

// Whether some sequence has `byte` at position `position`.
bool some_sequence_continues_with(uint8_t byte, size_t position) {
    for (const KeyTableEntry* entry = KEY_TABLE; entry->code != 0; ++entry) {
        if (position < sequence_length(*entry) && entry->sequence[position] == byte) return true;
    }
    return false;
}

// The PC form of each slot (key_decoder.h), made again whenever the slots change.
struct SlotForms {
    uint8_t slots[KEY_TABLE_SIZE * STATION_TEXT_SLOT] = {};
    std::string pc[KEY_TABLE_SIZE];
    bool made = false;
};
SlotForms g_forms;

const std::string& pc_form(const KeyTableEntry* entry) {
    const uint8_t* slots = key_slot(0);
    if (!g_forms.made || std::memcmp(g_forms.slots, slots, sizeof g_forms.slots) != 0) {
        std::memcpy(g_forms.slots, slots, sizeof g_forms.slots);
        for (const KeyTableEntry* e = KEY_TABLE; e->code != 0; ++e) {
            const auto length = static_cast<size_t>(sequence_length(*e));
            g_forms.pc[e - KEY_TABLE] = tmar::key_sequence_pc_form(std::string(reinterpret_cast<const char*>(e->sequence), length));
        }
        g_forms.made = true;
    }
    return g_forms.pc[entry - KEY_TABLE];
}

// Whether a PC form is one key: a character, or NUL and a scan code.
bool one_key(const std::string& form) { return form.size() == 1 || (form.size() == 2 && form[0] == '\0'); }

// The code of the key whose sequence names the PC key NUL + scan, or 0.
int16_t code_of_pc_key(uint8_t scan) {
    const std::string key = std::string(1, '\0') + static_cast<char>(scan);
    for (const KeyTableEntry* entry = KEY_TABLE; entry->code != 0; ++entry) {
        if (sequence_length(*entry) != 0 && pc_form(entry) == key) return entry->code;
    }
    return 0;
}

// The code of the first sequence whose bytes after the first are exactly those collected.
int16_t code_of_collected_sequence(size_t collected) {
    for (const KeyTableEntry* entry = KEY_TABLE; entry->code != 0; ++entry) {
        const size_t length = sequence_length(*entry);
        if (length == collected &&
            std::memcmp(entry->sequence + 1, g_sequence + 1, length - 1) == 0) {
            return entry->code;
        }
    }
    return 0;
}

}  // namespace

void ut_kbd_set_source(const KeySource* source) {
    g_source = source != nullptr ? source : &CONSOLE_SOURCE;
    g_look_ahead.reset();
    forget_sequence();
}

int16_t ut_kbd_get(int16_t mode) {
    g_source->prepare();
    if (mode < 0) {
        if (!g_look_ahead && g_source->key_waiting()) {
            g_look_ahead = static_cast<uint8_t>(g_source->read_key());
        }
        return g_look_ahead ? sign_extended(*g_look_ahead) : 0;
    }
    uint8_t byte = 0;
    if (g_look_ahead) {
        byte = *g_look_ahead;
        g_look_ahead.reset();
    } else {
        byte = static_cast<uint8_t>(g_source->read_key());
    }
    if (mode > 0) kbd_console_echo(byte);
    return sign_extended(byte);
}

int16_t ut_kbd_any_key() {
    const int16_t key = ut_kbd_get(0);
    if (key == 0) ut_kbd_get(0);
    return key;
}

int16_t ut_kbd_match_sequence(int16_t first_byte) {
    g_sequence[0] = static_cast<uint8_t>(first_byte);
    // No sequence is longer than its slot, so the buffer never fills.
    for (size_t position = 1; position < SEQUENCE_BUFFER_SIZE - 1; ++position) {
        const auto byte = static_cast<uint8_t>(ut_kbd_get(0));
        g_sequence[position] = byte;
        g_sequence[position + 1] = 0;
        if (!some_sequence_continues_with(byte, position)) {
            g_replay_index = 1;
            return first_byte;
        }
        const int16_t code = code_of_collected_sequence(position + 1);
        if (code != 0) {
            forget_sequence();
            return code;
        }
    }
    g_replay_index = 1;
    return first_byte;
}

int16_t ut_kbd_translate() {
    for (;;) {
        if (g_replay_index != 0) {
            const uint8_t byte = g_sequence[g_replay_index++];
            if (byte == 0) forget_sequence();
            return sign_extended(byte);
        }
        const int16_t key = ut_kbd_get(0);
        if (key == 0) {
            // A PC key: its scan code follows at once.
            const int16_t code = code_of_pc_key(static_cast<uint8_t>(ut_kbd_get(0)));
            if (code != 0) return code;
            kbd_console_ring_bell();
            continue;
        }
        for (const KeyTableEntry* entry = KEY_TABLE; entry->code != 0; ++entry) {
            const size_t length = sequence_length(*entry);
            // An empty slot describes no key.
            if (length == 0) continue;
            const std::string& form = pc_form(entry);
            if (one_key(form)) {
                // A one-byte key matches as the slot has it or in its PC form (DEL is the
                // PC's Backspace 08h, so a slot of DEL takes ^H too).
                const auto byte = static_cast<uint8_t>(key);
                if ((length == 1 && entry->sequence[0] == byte) ||
                    (form.size() == 1 && static_cast<uint8_t>(form[0]) == byte)) {
                    return entry->code;
                }
                continue;
            }
            // A sequence of several keys (a terminal whose keys send plain characters) is
            // collected byte by byte.
            if ((entry->sequence[0] & FIRST_BYTE_MASK) != (key & FIRST_BYTE_MASK)) continue;
            return ut_kbd_match_sequence(key);
        }
        return key;
    }
}

namespace {

// The system layer's own waits for a key (after an error it cannot translate).
[[maybe_unused]] const bool s_installed = ut_sys_install_screen(&StationScreen::read_key, ut_kbd_get);

}  // namespace
