// Form entry on a station without a terminal: the demo installation built once into a scratch
// directory (its customers and their key index files open), a test screen format and the help
// files written there by the installation tool's writers, the ANSI terminal of the
// installation as the station, keys typed through the console script and the screen read back.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "data/dictionary.h"
#include "platform/console.h"
#include "support/terminal_screen.h"

namespace forms_test {

struct Shown {
    int16_t location;
    int16_t number;
    std::string text;
    bool operator==(const Shown&) const = default;
};

struct KeysEnded : std::runtime_error {
    KeysEnded() : std::runtime_error("the typed keys have ended") {}
};

// The bytes the installation's ANSI terminal sends for a key ("Up", "F1", "F6", "Esc", ...),
// or the text itself for anything else.
std::string key(const std::string& name);
// Keys and texts in order: names in {braces} are keys, e.g. "AB{Down}".
std::string typed(const std::string& script);

class FormsTest : public ::testing::Test {
protected:
    static void SetUpTestSuite();
    static void TearDownTestSuite();
    void SetUp() override;
    void TearDown() override;

    // Writes the screen-format source into the installation and loads it for `program`.
    void load_screens(const std::string& source, uint8_t program = 17);
    // The keys the next reads take; reading past them throws KeysEnded, so a key missing
    // from a test fails it instead of waiting.
    void type(const std::string& script);
    // Bytes typed but not read.
    size_t unread() const;
    const pty::TerminalScreen& screen();
    std::string row(int row) { return screen().row_text(row); }

    static std::string directory_;
    int16_t customers_ = -1;
    int16_t numbers_ = -1;
    int16_t names_ = -1;
    FileRequest requests_[4] = {};
    std::vector<Shown> shown_;
    tmar::ConsoleScript script_;
    pty::TerminalScreen terminal_{25, 80};
};

}  // namespace forms_test
