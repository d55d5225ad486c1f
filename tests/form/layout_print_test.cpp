// Printing layout sections into a report file: normal and repeated sections, the cuts at the
// line's end, the print letters and the print modes of amounts. Every structural case runs on
// a layout held in memory and on one read from its file.
#include <cstring>
#include <string>
#include <vector>

#include "form/layout_print.h"
#include "form/report.h"
#include "layout/layout.h"
#include "report_fixture.h"
#include "form/form.h"

namespace report_test {
namespace {

constexpr uint8_t EDGE_CASES = 2;

std::string padded(const std::string& text, size_t width = 80) { return text + std::string(width - text.size(), ' '); }

class LayoutPrintTest : public ReportTest, public ::testing::WithParamInterface<bool> {
protected:
    void SetUp() override {
        ReportTest::SetUp();
        write_layouts(test_layout_source());
        load_layout(EDGE_CASES, GetParam());
        start_file_report();
    }
    std::vector<std::string> printed() {
        std::vector<std::string> lines = report_lines(finish_file_report());
        // The page is padded with blank lines to its length when the report finishes.
        EXPECT_EQ(lines.size(), 10u);
        while (!lines.empty() && lines.back() == padded("")) lines.pop_back();
        return lines;
    }
};

TEST_P(LayoutPrintTest, ANormalSectionPrintsEachOfItsLinesAndNothingPastThem) {
    ut_layout_print(1, 0, PRINT_NORMAL);
    ut_layout_print(2, 0, PRINT_NORMAL);
    ut_layout_print(3, 0, PRINT_NORMAL);
    const std::vector<std::string> expected = {
        padded("first"), padded(""), padded("third"),
        // 24 of the 25 characters; 6 characters fit from column 75.
        padded("ABCDEFGHIJKLMNOPQRSTUVWX" + std::string(50, ' ') + "123456"),
        std::string(9, ' ') + std::string(71, '*'),
    };
    EXPECT_EQ(printed(), expected);
}

TEST_P(LayoutPrintTest, ARepeatedSectionSendsItsLineWithTheLastRepetition) {
    char label[11] = "";
    ASSERT_EQ(ut_form_bind('R', 5, 1, label), 0);
    for (const char* text : {"first", "second", "third", "fourth"}) {
        std::snprintf(label, sizeof label, "%s", text);
        ut_layout_print(5, 1, PRINT_NORMAL);
    }
    ReportPageInfo info{};
    ASSERT_EQ(ut_rpt_page_info(5, &info), 0);
    EXPECT_EQ(info.repetitions, 3);
    EXPECT_EQ(info.section_lines, 1);
    EXPECT_EQ(info.lines_on_page, 1);  // the fourth label waits for two more
    EXPECT_EQ(info.usable_lines, 10);
    const std::string three = "first" + std::string(22, ' ') + "second" + std::string(21, ' ') + "third";
    EXPECT_EQ(printed(), std::vector<std::string>{padded(three)});
}

TEST_P(LayoutPrintTest, TheLettersPrintPlaceholdersBlankLinesOrNothingOfTheItems) {
    double amount = 12.5;
    ASSERT_EQ(ut_form_bind('R', 6, 1, &amount), 0);
    ut_layout_print(6, 0, PRINT_PLACEHOLDERS);
    ut_layout_print(6, 0, PRINT_WITHOUT_ITEMS);
    ut_layout_print(6, 0, PRINT_BLANK_LINE);
    ut_layout_print(6, 0, 0);
    const std::vector<std::string> expected = {
        padded("Amount   XXXXXXXXXX          ------"), padded(""), padded(""),
        padded("Amount      12.50            ------"),
    };
    EXPECT_EQ(printed(), expected);
}

TEST_P(LayoutPrintTest, SectionsTheLayoutDoesNotHavePrintNothing) {
    ut_layout_print(9, 0, PRINT_NORMAL);
    ReportPageInfo info{};
    EXPECT_EQ(ut_rpt_page_info(9, &info), 52);
    ASSERT_FALSE(shown_.empty());
    EXPECT_EQ(shown_.back(), (Shown{67, 52, ""}));
    EXPECT_EQ(finish_file_report(), "");
}

INSTANTIATE_TEST_SUITE_P(InMemoryAndFromTheFile, LayoutPrintTest, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "ReadFromItsFile" : "HeldInMemory"; });

// The amount of length 10 with 2 decimals and print style "D" under the letter codes.
struct AmountCase {
    char code;
    double value;
    const char* printed;
};

class PrintModeTest : public ReportTest, public ::testing::WithParamInterface<AmountCase> {};

TEST_P(PrintModeTest, AnAmountEndsAsItsCodeSays) {
    write_layouts(test_layout_source());
    load_layout(EDGE_CASES);
    start_file_report();
    double amount = GetParam().value;
    ASSERT_EQ(ut_form_bind('R', 4, 1, &amount), 0);
    ut_layout_print(4, 0, GetParam().code);
    EXPECT_EQ(report_lines(finish_file_report()).at(0), padded(GetParam().printed));
}

INSTANTIATE_TEST_SUITE_P(Codes, PrintModeTest, ::testing::Values(
    AmountCase{0, 1234.5, " 1234.50 "},      // 9 characters: the number in 8, a blank sign column
    AmountCase{0, -1234.5, " 1234.50-"},
    AmountCase{1, -1234.5, " 1234.50CR"},    // 10 characters
    AmountCase{2, -1234.5, "(1234.50)"},     // 9 characters
    AmountCase{3, -1234.5, " 1234.50"},      // 8 characters
    AmountCase{1, 1234.5, " 1234.50 "},      // a positive amount keeps its blank sign column
    AmountCase{4, 1234.5, " 1234.50-"},      // codes 4-7: the negated value
    AmountCase{5, 1234.5, " 1234.50CR"},
    AmountCase{4, -1234.5, " 1234.50 "},
    AmountCase{'N', 1234.5, " 1234.50-"},    // "N", as the programs print
    AmountCase{'N', -1234.5, " 1234.50 "}),
    [](const auto& info) {
        const int code = info.param.code;
        return (code == 'N' ? std::string("N") : "Code" + std::to_string(code)) + (info.param.value < 0 ? "Negative" : "Positive");
    });

}  // namespace
}  // namespace report_test
