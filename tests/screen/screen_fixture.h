// A station and a console for the writer's tests: a scripted console (nothing reaches a
// terminal), a terminal description of an ANSI terminal with line characters of code page
// 437, and models that read back what the writer produced, cell for cell.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/console.h"

// The terminal description used by the tests; `video_mode` goes to its VideoMode byte.
void install_test_station(uint8_t video_mode);

// Video attribute bytes of the test station: normal, then attribute bits 0-5.
constexpr uint8_t TEST_VIDEO_ATTRIBUTES[7] = {0x07, 0x0F, 0x4F, 0x0E, 0x70, 0x1F, 0x2F};
// The SGR parameters of the test station's attribute strings: normal, then bits 0-5.
extern const char* const TEST_SGR[7];

constexpr char TEST_VERTICAL = '\xB3';
constexpr char TEST_HORIZONTAL = '\xC4';
constexpr char TEST_TOP_LEFT = '\xDA';
constexpr char TEST_TOP_RIGHT = '\xBF';
constexpr char TEST_BOTTOM_RIGHT = '\xD9';
constexpr char TEST_BOTTOM_LEFT = '\xC0';

// One screen cell as read back: its character and its attribute (an SGR parameter text on
// the terminal, the attribute byte on the PC screen).
struct ModelCell {
    char character = ' ';
    std::string attribute = "0";
    bool operator==(const ModelCell&) const = default;
};

// A terminal of 25 x 80 cells that understands what the test station sends: ESC [ r ; c H,
// ESC [ 2 J, ESC [ ... m, CR, LF, BS and printable bytes.
class TerminalModel {
public:
    TerminalModel();
    void feed(const std::string& bytes);
    const ModelCell& cell(int row, int column) const { return cells_[row][column]; }
    std::string row_text(int row) const;
    std::vector<std::vector<ModelCell>> cells() const { return cells_; }

private:
    void put(char c);
    std::vector<std::vector<ModelCell>> cells_;
    int row_ = 0;
    int column_ = 0;
    std::string attribute_ = "0";
    std::string sequence_;
    std::string character_;  // the bytes of a UTF-8 character so far
    bool in_sequence_ = false;
};

// The PC screen's video memory at a segment, read back as cells.
std::vector<std::vector<ModelCell>> video_cells(uint16_t segment);
std::string video_row_text(uint16_t segment, int row);
uint8_t video_attribute(uint16_t segment, int row, int column);

// Each test starts with a fresh screen state, an empty memory pool and the test station.
class ScreenTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    // Terminal output so far, taken out of the script.
    std::string take_output();
    tmar::ConsoleScript script_;
};
