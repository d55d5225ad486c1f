/*
 * Checks that terminal description texts become station records of a fixed size, and that a record
 * written out as text reads back unchanged. The first two tests load templates from
 * install/terminals under the source tree and look at bytes and texts by their offsets; the last
 * gives short faulty texts straight to the parser.
 */
#include "admin/terminal_source.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

#include "sys/station_record.h"

namespace {

// Reads up to the first zero byte, so a slot compares without its padding; the offset is not
// checked, and a zero must follow it inside the record.
std::string slot(const std::vector<uint8_t>& record, int offset) { return reinterpret_cast<const char*>(record.data() + offset); }

std::string template_path(const char* file) {
    return (std::filesystem::path(TMAR_SOURCE_DIR) / "install" / "terminals" / file).string();
}

TEST(TerminalSource, AnsiTerminalTemplateFillsTheDescription) {
    auto record = admin::read_terminal_template(template_path("ansi-terminal.term"), "ANSI TERMINAL");
    // ASSERT stops the test here, because the reads below use fixed offsets into the record.
    ASSERT_EQ(record.size(), static_cast<size_t>(STATION_RECORD_SIZE));
    EXPECT_EQ(slot(record, ST_TERMINAL_NAME), "ANSI TERMINAL");
    EXPECT_EQ(record[ST_VIDEO_MODE], 0);
    EXPECT_EQ(slot(record, ST_CLEAR_SCREEN), "\x1b[H\x1b[2J");
    // The key slots follow the key table: up at 300, F6 at 525, delete at 625, backspace at 650.
    EXPECT_EQ(slot(record, 300), "\x1b[A");
    EXPECT_EQ(slot(record, 525), "\x1b[17~");
    EXPECT_EQ(slot(record, 625), "\x1b[3~");
    EXPECT_EQ(slot(record, 650), "\x7f");
    EXPECT_EQ(slot(record, ST_CURSOR_PREFIX), "\x1b[");
    EXPECT_EQ(record[ST_CURSOR_ROW_OFFSET], 1);
    EXPECT_EQ(record[ST_CURSOR_ROW_FIRST], 'Y');
    EXPECT_EQ(record[ST_CURSOR_FORMAT], 2);
    EXPECT_EQ(record[ST_VERTICAL_LINE], 0xB3);
    EXPECT_EQ(slot(record, ST_WORKING_DATE), "00/00/00");
}

TEST(TerminalSource, PcConsoleTemplateUsesPcKeysAndAttributeBytes) {
    auto record = admin::read_terminal_template(template_path("pc-console.term"), "PC CONSOLE");
    EXPECT_EQ(record[ST_VIDEO_MODE], 2);
    EXPECT_EQ(slot(record, 300), "\x80\x48");
    EXPECT_EQ(record[ST_ATTRIBUTE_STRINGS + 2 * STATION_TEXT_SLOT], 0x4F);
    EXPECT_EQ(record[ST_TOP_LEFT], 0xDA);
}

TEST(TerminalSource, FormatReadsBackToTheSameRecord) {
    for (const char* file : {"ansi-terminal.term", "pc-console.term"}) {
        auto record = admin::read_terminal_template(template_path(file), "T");
        // Both records need the same name "T", since the name is stored in the record and the
        // whole record is compared.
        auto again = admin::parse_terminal(admin::parse_source(admin::format_terminal(record), "dump"), "T");
        EXPECT_EQ(again, record) << file;
    }
}

TEST(TerminalSource, RefusesBadSettings) {
    // All but the first and last text open with a valid video-mode line, so the refusal must come
    // from what follows it.
    const char* cases[] = {
        "video-mode 5\n", "video-mode 0\nkey pause \"x\"\n",
        // A further form of a key must be that key, and one key.
        "video-mode 0\nkey up \"\\x1b[A\" \"\\x1b[B\"\n", "video-mode 0\nkey home \"\\x1b[H\" \"ab\"\n", "video-mode 0\nlines \"ab\"\n",
        "video-mode 0\nclear \"0123456789012345678901234\"\n", "video-mode 0\ncursor \"a\" \"b\" \"c\" 1 1 sideways 2\n",
        "clear \"x\"\n",
    };
    for (const char* text : cases)
        EXPECT_THROW(admin::parse_terminal(admin::parse_source(text, "t.term"), "T"), admin::SourceError) << text;
}

}  // namespace
