// A PC console station in a test process: its configuration record in memory, the display set
// up from it, keys from a script, and the emulated colour screen read back as text.
#pragma once

#include <algorithm>
#include <string>

#include "admin/config_writer.h"
#include "platform/console.h"
#include "platform/video.h"
#include "screen/screen.h"
#include "sys/station_record.h"

namespace fixture {

class PcScreen {
public:
    PcScreen() {
        admin::Bytes record = admin::pc_console_record("03/15/91");
        std::copy(record.begin(), record.end(), g_station_record);
        tmar::console_attach_script(&script);
        ut_scr_select_video();
        g_station_loaded = true;
    }
    ~PcScreen() {
        g_station_loaded = false;
        tmar::console_attach_script(nullptr);
    }
    PcScreen(const PcScreen&) = delete;
    PcScreen& operator=(const PcScreen&) = delete;

    void type(const std::string& keys) {
        script.input = keys;
        script.consumed = 0;
    }

    // The characters of a screen row.
    std::string row(int r) const {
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
};

}  // namespace fixture
