// Report output into a file of a scratch directory (which stands for AFILES and AUSER), with
// print layouts written there from their text sources and the messages the operations show.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "support/scratch.h"

namespace report_test {

struct Shown {
    int16_t location;
    int16_t number;
    std::string text;
    bool operator==(const Shown&) const = default;
};

// The test layouts of program 90 (tests/form/layouts/TMAR0090.txt).
std::string test_layout_source();

class ReportTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    // Writes "TMAR01PL.DAT" from layout source text.
    void write_layouts(const std::string& source);
    // Loads layout `number` of program 90: held in memory, or (`from_file`) with the pool too
    // full for its records, so that it is read from its file.
    void load_layout(uint8_t number, bool from_file = false);
    // Starts a report into the file "REPORT.TXT" of the scratch directory.
    void start_file_report();
    // Finishes and closes the report; the file's bytes.
    std::string finish_file_report();
    std::string path(const std::string& name) const { return scratch_.file(name); }

    tmar_test::ScratchDirectory scratch_;
    std::vector<Shown> shown_;
    std::vector<void*> pool_taken_;
};

// The lines of a report file, without their CR LF.
std::vector<std::string> report_lines(const std::string& bytes);

}  // namespace report_test
