// Windows over both kinds of station: opening draws a frame, closing repaints exactly what
// lay beneath, read back from the terminal's output and from the PC's video memory.
#include <string>
#include <vector>

#include "platform/video.h"
#include "screen/screen.h"
#include "screen/screen_state.h"
#include "screen/window.h"
#include "screen_fixture.h"
#include "sys/station_record.h"

namespace {

using Cells = std::vector<std::vector<ModelCell>>;

// Runs each test on the terminal station (VideoMode 0) and on the PC screen (VideoMode 2).
class WindowRestore : public ScreenTest, public ::testing::WithParamInterface<uint8_t> {
protected:
    void SetUp() override {
        ScreenTest::SetUp();
        install_test_station(GetParam());
        ut_scr_select_video();
        ut_scr_reset();
    }

    bool on_terminal() const { return GetParam() == 0; }

    // The application's 24 rows as the station shows them now.
    Cells screen() {
        Cells cells;
        if (on_terminal()) {
            terminal_.feed(take_output());
            cells = terminal_.cells();
        } else {
            ut_scr_flush();
            cells = video_cells(tmar::VIDEO_COLOUR_SEGMENT);
        }
        cells.resize(24);
        return cells;
    }

    // A full screen of text: every row different, several attributes.
    void fill_background() {
        const int16_t attributes[] = {0, ATTR_MESSAGE, ATTR_HINT, ATTR_ERROR | ATTR_WINDOW};
        for (int16_t row = 0; row < 24; ++row) {
            std::string text;
            for (int column = 0; column < (row == 23 ? 79 : 80); ++column) {
                text += static_cast<char>('A' + (row * 7 + column) % 26);
            }
            ut_scr_printf_at(row, 0, attributes[row % 4], "%s", text.c_str());
        }
    }

    TerminalModel terminal_;
};

TEST_P(WindowRestore, ThreeOverlappingWindowsCloseBackToEachEarlierScreen) {
    fill_background();
    const Cells before = screen();

    ASSERT_EQ(ut_win_open(2, 5, 10, 40, ATTR_WINDOW), 0);
    ut_scr_printf_at(1, 1, ATTR_WINDOW, "first window line one");
    ut_scr_printf_at(5, 3, ATTR_SELECT, "first window highlighted");
    const Cells with_one = screen();

    ASSERT_EQ(ut_win_open(6, 20, 8, 35, 0), 0);
    ut_scr_printf_at(2, 2, ATTR_MESSAGE, "second over first and background");
    const Cells with_two = screen();

    // The third covers cells that lie under both of the others.
    ASSERT_EQ(ut_win_open(4, 30, 12, 20, ATTR_HINT), 0);
    ut_scr_printf_at(3, 1, 0, "third");
    EXPECT_EQ(ut_win_depth(), 3);
    EXPECT_NE(screen(), with_two);

    ASSERT_EQ(ut_win_close(), 0);
    EXPECT_EQ(screen(), with_two);
    ASSERT_EQ(ut_win_close(), 0);
    EXPECT_EQ(screen(), with_one);
    ASSERT_EQ(ut_win_close(), 0);
    EXPECT_EQ(screen(), before);
    EXPECT_EQ(ut_win_depth(), 0);
    EXPECT_EQ(ut_win_close(), -1);
}

TEST_P(WindowRestore, TenWindowsOpenTheEleventhIsRefusedAndAllCloseInReverse) {
    fill_background();
    std::vector<Cells> screens{screen()};
    for (int16_t i = 0; i < 10; ++i) {
        ASSERT_EQ(ut_win_open(static_cast<int16_t>(i), static_cast<int16_t>(3 * i), 6, 30, i % 2 ? ATTR_WINDOW : 0), 0);
        ut_scr_printf_at(1, 1, ATTR_SELECT, "level %d", i + 1);
        screens.push_back(screen());
    }
    EXPECT_EQ(ut_win_depth(), 10);
    EXPECT_EQ(ut_win_open(12, 40, 4, 10, 0), -1);
    EXPECT_EQ(ut_win_depth(), 10);
    EXPECT_EQ(screen(), screens.back());  // the refused window drew nothing

    for (int i = 10; i > 0; --i) {
        ASSERT_EQ(ut_win_close(), 0);
        EXPECT_EQ(screen(), screens[static_cast<size_t>(i - 1)]) << "after closing level " << i;
    }
}

TEST_P(WindowRestore, NeverWrittenCellsComeBackBlank) {
    ut_scr_printf_at(3, 3, ATTR_MESSAGE, "x");
    const Cells before = screen();
    ASSERT_EQ(ut_win_open(1, 1, 5, 10, ATTR_WINDOW), 0);
    ut_scr_printf_at(2, 2, ATTR_ERROR, "inside");
    ASSERT_EQ(ut_win_close(), 0);
    EXPECT_EQ(screen(), before);
}

TEST_P(WindowRestore, WindowsAreCutAtRowTwentyThreeAndColumnSeventyNine) {
    fill_background();
    const Cells before = screen();
    ASSERT_EQ(ut_win_open(20, 70, 10, 30, 0), 0);
    const Cells open = screen();
    // Last row 3 and last column 9: the frame ends on row 23, column 79.
    EXPECT_EQ(open[23][79].character, TEST_BOTTOM_RIGHT);
    EXPECT_EQ(open[20][70].character, TEST_TOP_LEFT);
    EXPECT_EQ(open[20][79].character, TEST_TOP_RIGHT);
    EXPECT_EQ(open[23][70].character, TEST_BOTTOM_LEFT);
    ASSERT_EQ(ut_win_close(), 0);
    EXPECT_EQ(screen(), before);
}

TEST_P(WindowRestore, RedrawRepaintsFromTheShadowInTheGivenAttribute) {
    ASSERT_EQ(ut_win_open(5, 10, 6, 30, ATTR_WINDOW), 0);
    ut_scr_printf_at(2, 1, ATTR_WINDOW, "line to highlight");
    const Cells plain = screen();
    ASSERT_EQ(ut_scr_redraw(2, 1, 2, 28, ATTR_SELECT), 0);
    const Cells highlighted = screen();
    EXPECT_EQ(highlighted[7][11].character, 'l');
    EXPECT_NE(highlighted[7][11].attribute, plain[7][11].attribute);
    EXPECT_EQ(highlighted[7][28 + 10].character, ' ');
    EXPECT_EQ(highlighted[6], plain[6]);
    // Bounds beyond the window are cut to it: the frame's right side is repainted too.
    ASSERT_EQ(ut_scr_redraw(2, 0, 2, 200, ATTR_WINDOW), 0);
    EXPECT_EQ(screen()[7], plain[7]);
    ut_win_close();
}

INSTANTIATE_TEST_SUITE_P(BothStationKinds, WindowRestore, ::testing::Values(uint8_t{0}, uint8_t{2}),
                         [](const auto& info) { return info.param == 0 ? "Terminal" : "PcScreen"; });

TEST_F(ScreenTest, RedrawWithoutAShadowBufferIsRefused) {
    // A process that has recorded nothing: level 0 gets its buffer with the first character.
    g_screen = ScreenState{};
    EXPECT_EQ(ut_scr_redraw(0, 0, 0, 10, 0), -1);
    ut_scr_set_recording(1);
    ut_scr_printf_at(0, 0, 0, "a");
    EXPECT_EQ(ut_scr_redraw(0, 0, 0, 10, 0), 0);
}

TEST_F(ScreenTest, NothingIsRecordedBeforeRecordingStarts) {
    ut_scr_select_video();
    ut_scr_printf_at(4, 4, 0, "not recorded");
    ut_scr_set_recording(1);
    ASSERT_EQ(ut_win_open(3, 3, 3, 20, 0), 0);
    ut_win_close();
    TerminalModel terminal;
    terminal.feed(take_output());
    EXPECT_EQ(terminal.row_text(4).substr(3, 20), std::string(20, ' '));
}

TEST_F(ScreenTest, WindowOffTheScreenIsRefused) {
    ut_scr_set_recording(1);
    EXPECT_EQ(ut_win_open(24, 0, 3, 10, 0), -1);
    EXPECT_EQ(ut_win_open(0, 80, 3, 10, 0), -1);
    EXPECT_EQ(ut_win_depth(), 0);
}

}  // namespace
