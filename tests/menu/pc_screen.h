// A PC console station in a test process: its configuration record in memory, the display set
// up from it, keys from a script, and the emulated colour screen read back as text.
#pragma once

#include <algorithm>
#include <stdexcept>
#include <string>
#include <vector>

#include "admin/config_writer.h"
#include "platform/console.h"
#include "platform/video.h"
#include "screen/keyboard.h"
#include "screen/screen.h"
#include "sys/station_record.h"
#include "support/terminal_records.h"

namespace fixture {

class PcScreen {
public:
    PcScreen() {
        admin::Bytes record = tmar_test::pc_console_record("03/15/91");
        std::copy(record.begin(), record.end(), g_station_record);
        tmar::console_attach_script(&script);
        ut_scr_select_video();
        g_station_loaded = true;
    }
    ~PcScreen() {
        ut_kbd_set_source(nullptr);
        g_station_loaded = false;
        tmar::console_attach_script(nullptr);
    }
    PcScreen(const PcScreen&) = delete;
    PcScreen& operator=(const PcScreen&) = delete;

    void type(const std::string& keys) {
        script.input = keys;
        script.consumed = 0;
    }

    // Keys the operator types only when asked: none is waiting before it is read, so that
    // code which discards keys typed ahead keeps these. The screen as it stood at each key
    // read is kept in `seen`. Reading past the keys fails the test.
    void type_when_asked(const std::string& keys) {
        asked_keys() = keys;
        seen().clear();
        static const KeySource source{[] { ut_scr_flush(); }, [] { return false; }, [] {
                                          std::string& left = asked_keys();
                                          if (left.empty()) throw std::runtime_error("the test's keys ran out");
                                          std::vector<std::string> rows;
                                          for (int r = 0; r < tmar::VIDEO_ROWS; ++r) rows.push_back(row(r));
                                          seen().push_back(rows);
                                          int16_t key = static_cast<uint8_t>(left.front());
                                          left.erase(0, 1);
                                          return key;
                                      }};
        ut_kbd_set_source(&source);
    }

    // The screens seen at the key reads of type_when_asked, row by row.
    static std::vector<std::vector<std::string>>& seen() {
        static std::vector<std::vector<std::string>> screens;
        return screens;
    }

    // The characters of a screen row.
    static std::string row(int r) {
        const uint8_t* memory = tmar::video_memory(tmar::VIDEO_COLOUR_SEGMENT);
        std::string text;
        for (int c = 0; c < tmar::VIDEO_COLUMNS; ++c) text += static_cast<char>(memory[r * tmar::VIDEO_ROW_BYTES + 2 * c]);
        return text;
    }
    // The attribute byte of a cell.
    uint8_t attribute(int r, int c) const {
        return tmar::video_memory(tmar::VIDEO_COLOUR_SEGMENT)[r * tmar::VIDEO_ROW_BYTES + 2 * c + 1];
    }

    tmar::ConsoleScript script;

private:
    static std::string& asked_keys() {
        static std::string keys;
        return keys;
    }
};

}  // namespace fixture
