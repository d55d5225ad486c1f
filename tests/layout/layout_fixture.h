// A scratch directory standing for both AFILES and AUSER, screen formats and print layouts
// written into it from their text sources, and the messages the operations show.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "support/scratch.h"

namespace layout_test {

struct Shown {
    int16_t location;
    int16_t number;
    std::string text;
    bool operator==(const Shown&) const = default;
};

class LayoutTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    // Writes "TMARSCFM.DAT" from screen-format source text.
    void write_screens(const std::string& source);
    // Writes a print-layout file ("TMAR01PL.DAT" or "TMAR00PL.DAT") from its source text.
    void write_layouts(const std::string& name, const std::string& source);
    // The running program.
    void run_program(uint8_t program);
    std::string path(const std::string& name) const { return scratch_.file(name); }

    tmar_test::ScratchDirectory scratch_;
    std::vector<Shown> shown_;
};

// A clear message line, so that the next message is shown (and seen) again.
void clear_message_line();

}  // namespace layout_test
