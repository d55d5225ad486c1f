// The writer on the PC's own screen: cells in video memory, the hardware cursor, scrolling,
// and the choice of display from the station's VideoMode.
#include <cstdlib>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/video.h"
#include "screen/screen.h"
#include "screen/window.h"
#include "screen_fixture.h"
#include "sys/station_record.h"

namespace {

constexpr uint16_t COLOUR = tmar::VIDEO_COLOUR_SEGMENT;

// Every test here starts with a station record configured for video mode 2 and with the writer
// reset on that display.
class VideoWriter : public ScreenTest {
protected:
    // The station record must be installed before ut_scr_select_video(), which takes the
    // configured mode from it and writes the chosen one back. The reset comes last, so that it
    // clears the screen of the display just chosen.
    void SetUp() override {
        ScreenTest::SetUp();
        install_test_station(2);
        ut_scr_select_video();
        ut_scr_reset();
    }
    // The flush comes first, so that the text read from video memory includes what the writer was
    // still holding.
    std::string row(int r) {
        ut_scr_flush();
        return video_row_text(COLOUR, r);
    }
};

TEST_F(VideoWriter, ColourStationUsesColourMemory) {
    EXPECT_EQ(g_station_record[ST_VIDEO_MODE], 2);
    EXPECT_TRUE(ut_scr_video_path());
    EXPECT_TRUE(tmar::console_pc_screen());
    EXPECT_EQ(video_attribute(COLOUR, 0, 0), TEST_VIDEO_ATTRIBUTES[0]);  // cleared in normal
}

TEST_F(VideoWriter, TheHighestSetBitChoosesTheAttributeByte) {
    struct Case {
        int16_t bits;
        uint8_t attribute;
    };
    // Combined bits yield one entry, not a mixture: ATTR_MESSAGE alone gives entry 1, but with
    // ATTR_HINT beside it entry 3. The bit 0x40 selects nothing of its own: with ATTR_WINDOW the
    // result is still entry 5, the one a clear in ATTR_WINDOW alone leaves.
    const Case cases[] = {
        {0, TEST_VIDEO_ATTRIBUTES[0]},
        {ATTR_MESSAGE, TEST_VIDEO_ATTRIBUTES[1]},
        {ATTR_MESSAGE | ATTR_HINT, TEST_VIDEO_ATTRIBUTES[3]},
        {ATTR_INPUT | ATTR_ERROR, TEST_VIDEO_ATTRIBUTES[4]},
        {ATTR_SELECT | ATTR_MESSAGE, TEST_VIDEO_ATTRIBUTES[6]},
        {0x40 | ATTR_WINDOW, TEST_VIDEO_ATTRIBUTES[5]},
    };
    int16_t column = 0;
    for (const Case& c : cases) {
        // A column for each case, so that no case is judged by a cell that an earlier one wrote.
        ut_scr_printf_at(2, column, c.bits, "x");
        EXPECT_EQ(video_attribute(COLOUR, 2, column), c.attribute) << "bits " << c.bits;
        ++column;
    }
    EXPECT_EQ(take_output().find("\x1b[1m"), std::string::npos);  // no terminal sequences
}

TEST_F(VideoWriter, ControlCharactersMoveTheCursor) {
    // Traced from column 10: "abc" fills 10 to 12, BS steps back to 12 and X replaces the c, CR
    // returns to column 0 for Y, and LF goes to column 0 of row 5 for Z.
    ut_scr_printf_at(4, 10, 0, "abc\bX\rY\nZ");
    EXPECT_EQ(row(4).substr(0, 14), "Y         abX ");
    EXPECT_EQ(row(5).substr(0, 2), "Z ");
    ut_scr_goto(6, 0);
    ut_scr_printf("\b\x01q");  // BS stops at column 0; other control bytes write nothing
    EXPECT_EQ(row(6).substr(0, 2), "q ");
}

TEST_F(VideoWriter, EightyOneCharactersOnTheLastRowScrollOnce) {
    ut_scr_printf_at(0, 0, 0, "top row");
    ut_scr_printf_at(1, 0, 0, "second row");
    // The 80 a's fill row 23 and the b needs a row more. One scroll moves "second row" from row 1
    // to row 0 and the a's to row 22; a second scroll would have lost "second row" too.
    ut_scr_printf_at(23, 0, 0, "%s", (std::string(80, 'a') + "b").c_str());
    EXPECT_EQ(row(0).substr(0, 10), "second row");
    EXPECT_EQ(row(22), std::string(80, 'a'));
    EXPECT_EQ(row(23), "b" + std::string(79, ' '));
    EXPECT_EQ(row(24), std::string(80, ' '));  // row 24 is not part of the scroll
    int16_t cursor_row = 0;
    int16_t cursor_column = 0;
    tmar::bios_get_cursor(&cursor_row, &cursor_column);
    EXPECT_EQ(cursor_row, 23);
}

TEST_F(VideoWriter, ALineFeedOnTheLastRowScrolls) {
    ut_scr_printf_at(23, 0, 0, "last");
    // The first write ends at column 4 of row 23. The line feed scrolls it up to row 22, and "new"
    // begins at column 0 of the blanked row.
    ut_scr_printf("\nnew");
    EXPECT_EQ(row(22).substr(0, 5), "last ");
    EXPECT_EQ(row(23).substr(0, 4), "new ");
}

TEST_F(VideoWriter, PlainOutputDoesNotMoveTheHardwareCursor) {
    ut_scr_goto(3, 7);
    ut_scr_printf("hello");
    int16_t cursor_row = 0;
    int16_t cursor_column = 0;
    tmar::bios_get_cursor(&cursor_row, &cursor_column);
    EXPECT_EQ(cursor_row, 3);
    EXPECT_EQ(cursor_column, 7);
    // The writer keeps a position of its own, which "hello" advanced from 7 to 12. The hardware
    // cursor stayed where ut_scr_goto() put it, and takes up the writer's position only with this
    // call.
    ut_scr_place_cursor();
    tmar::bios_get_cursor(&cursor_row, &cursor_column);
    EXPECT_EQ(cursor_column, 12);
}

TEST_F(VideoWriter, ClearBlanksTheWholeScreenInTheCurrentAttribute) {
    ut_scr_printf_at(24, 0, 0, "row 24");
    // The attribute is set before the clear because the blanked cells take it. Cell 10, 40 is one
    // this test never writes, so its attribute can only come from the clear. Row 24 is blanked as
    // well, although scrolling leaves it alone.
    ut_scr_set_attr(ATTR_WINDOW);
    ut_scr_clear();
    EXPECT_EQ(row(24), std::string(80, ' '));
    EXPECT_EQ(video_attribute(COLOUR, 10, 40), TEST_VIDEO_ATTRIBUTES[5]);
}

// The station is still one with video mode 2; turning the flag off is enough to take the writer
// off the video path.
TEST_F(VideoWriter, WithoutTheFullScreenFlagOutputIsConsoleTeletype) {
    ut_scr_set_full_screen(false);
    EXPECT_FALSE(ut_scr_video_path());
    ut_scr_goto(0, 0);  // the cursor sequence is console output too
    ut_scr_printf("report line");
    ut_scr_set_full_screen(true);
    ut_scr_flush();
    // Teletype wrote at the BIOS cursor, after the cursor sequence's own bytes.
    EXPECT_NE(video_row_text(COLOUR, 0).find("report line"), std::string::npos);
}

// A mode as the station record configures it, and the mode that ut_scr_select_video() leaves in
// the record in its place.
struct ModeCase {
    uint8_t configured;
    uint8_t chosen;
};

TEST_F(ScreenTest, VideoModeChoiceWithOnlyAColourAdapter) {
    if (std::getenv("TMAR_VIDEO_ADAPTERS") != nullptr) GTEST_SKIP() << "adapters set from outside";
    // Mode 1 needs the monochrome adapter and falls back to 2 here. Modes 0, 2 and 3 stay as
    // configured, and the values 7 and 255, beyond the known modes, become 3.
    const ModeCase cases[] = {{0, 0}, {1, 2}, {2, 2}, {3, 3}, {7, 3}, {255, 3}};
    for (const ModeCase& c : cases) {
        install_test_station(c.configured);
        // Turned off anew for each case, so that the check below sees the flag set by this
        // selection and not left over from the case before.
        ut_scr_set_full_screen(false);
        ut_scr_select_video();
        EXPECT_EQ(g_station_record[ST_VIDEO_MODE], c.chosen) << "configured " << int(c.configured);
        EXPECT_TRUE(ut_scr_full_screen());
    }
}

// In mode 3 the text reaches the same colour memory with the same attribute bytes. The four
// letters stand in columns 6 to 9, so the attribute is read at the last of them.
TEST_F(ScreenTest, BiosWriterWritesAtTheCellThroughTheCursor) {
    install_test_station(3);
    ut_scr_select_video();
    ut_scr_reset();
    ut_scr_printf_at(5, 6, ATTR_HINT, "bios");
    ut_scr_flush();
    EXPECT_EQ(video_row_text(COLOUR, 5).substr(6, 4), "bios");
    EXPECT_EQ(video_attribute(COLOUR, 5, 9), TEST_VIDEO_ATTRIBUTES[3]);
}

// The adapters of the emulated PC are fixed once per process, so the monochrome-only machine
// is a second run of this test program with the setting made.
TEST(VideoModeMonochrome, ColourPreferredOnAMonochromeMachineChoosesMonochrome) {
    // This branch is the second run, started by the fork below. It is a plain TEST without the
    // ScreenTest fixture, so it attaches and detaches its console script itself.
    if (std::getenv("TMAR_SCREEN_MONO_CHILD") != nullptr) {
        ASSERT_STREQ(std::getenv("TMAR_VIDEO_ADAPTERS"), "mono");
        tmar::ConsoleScript script;
        tmar::console_attach_script(&script);
        install_test_station(2);
        ut_scr_select_video();
        ut_scr_reset();
        ut_scr_printf_at(1, 2, 0, "mono");
        ut_scr_flush();
        tmar::console_attach_script(nullptr);
        EXPECT_EQ(g_station_record[ST_VIDEO_MODE], 1);
        EXPECT_EQ(tmar::video_memory(COLOUR), nullptr);
        EXPECT_EQ(video_row_text(tmar::VIDEO_MONO_SEGMENT, 1).substr(2, 4), "mono");
        return;
    }
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        setenv("TMAR_SCREEN_MONO_CHILD", "1", 1);
        setenv("TMAR_VIDEO_ADAPTERS", "mono", 1);
        // A new program image is needed, as a mere fork would inherit adapters already fixed. The
        // filter limits the second run to this test, and TMAR_SCREEN_MONO_CHILD sends it into the
        // branch above instead of into another fork.
        execl("/proc/self/exe", "screen_tests", "--gtest_filter=VideoModeMonochrome.*", nullptr);
        // Reached only when execl fails. The status 127 then fails the parent's last check, and
        // _exit keeps the child from running the parent's exit handlers.
        _exit(127);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    // A failed expectation in the second run makes its exit status nonzero, which is how it
    // reaches this run's report.
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

}  // namespace
