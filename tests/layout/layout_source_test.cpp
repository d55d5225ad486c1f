// The text sources of screen formats and print layouts: every record kind written to its file
// and read back to the same text, and the errors an administrator sees.
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>

#include "admin/help_source.h"
#include "admin/layout_source.h"
#include "admin/screen_source.h"
#include "layout/layout_record.h"
#include "platform/bytes.h"
#include "support/scratch.h"

namespace {

using tmar_test::read_file;
using tmar_test::ScratchDirectory;

// Program 17 uses the optional words too, such as highlight, repeats and nosign, and program 19
// shows that records stay with their own program.
const char* const EVERY_SCREEN_RECORD = R"(program 17
  section 2
    header 2 0 20 79
    text 3 1 "Customer|No" highlight
    line 4 0 4 79 "~"
    line 6 0 18 0 "1" step 254 width 2
    field 3 12 data 18 type "T" length 6 storage "D" file "TMAR" 1 2 style "H" mode "M" display "D" justify "R" rule
    field 5 12 data 1 type "D" length 10 storage "V" decimals 2 round "N" mode "I" display "Z" repeats decimals-index 1 nosign
    rule 3 12 "1" "TMAR" 2
    rule 4 12 "S" "A" "B" "CD"
    rule 5 12 "F" "-100" "100" data 1
    occurs 5 12 0:0 1:0 2:0
    lookup 3 12 key 18 description 19 file 1 index 2 right
    lookup 5 12 key 0 description 19 file 1 index 0 application "TMAR"
program 19
  section 1
    text 1 1 "Service"
)";

// Layout 2 has no sections, so its title and page sizes must survive without any records below
// them.
const char* const EVERY_PRINT_RECORD = R"(layout 23 1 "Summary" page 66 width 80 reserved 6
  section 1 N 2
    text 1 1 "Charges"
    line 2 1 80 "-"
    field 1 12 data 1 type "T" length 20 storage "V" style "B"
  section 2 R 1
    repeat 0 40
    field 1 1 data 4 type "D" length 12 storage "V" decimals 2
layout 23 2 "Other" page 60 width 132
)";

TEST(LayoutSource, EveryScreenRecordKindRoundTrips) {
    ScratchDirectory scratch;
    const admin::ScreenSource source = admin::parse_screen_source(admin::parse_source(EVERY_SCREEN_RECORD, "s.txt"));
    admin::write_screen_file(scratch.file("TMARSCFM.DAT"), source);
    const std::string dumped = admin::format_screen_source(admin::read_screen_file(scratch.file("TMARSCFM.DAT")));
    // The records come back sorted: by section, kind, row and column.
    const admin::ScreenSource again = admin::parse_screen_source(admin::parse_source(dumped, "dump.txt"));
    admin::write_screen_file(scratch.file("AGAIN.DAT"), again);
    // The files can agree only if the dump carries what the records hold. The lines looked for
    // below tie the dump to the source text itself.
    EXPECT_EQ(read_file(scratch.file("TMARSCFM.DAT")), read_file(scratch.file("AGAIN.DAT")));
    // The dump is already in sorted order, so dumping it a second time must change nothing.
    EXPECT_EQ(admin::format_screen_source(again), dumped);
    EXPECT_NE(dumped.find("rule 4 12 \"S\" \"A\" \"B\" \"CD\""), std::string::npos) << dumped;
    EXPECT_NE(dumped.find("occurs 5 12 0:0 1:0 2:0"), std::string::npos) << dumped;
}

TEST(LayoutSource, EveryPrintRecordKindRoundTrips) {
    ScratchDirectory scratch;
    const admin::LayoutSource source = admin::parse_layout_source(admin::parse_source(EVERY_PRINT_RECORD, "l.txt"));
    admin::write_layout_file(scratch.file("TMAR01PL.DAT"), source);
    const std::string dumped = admin::format_layout_source(admin::read_layout_file(scratch.file("TMAR01PL.DAT")));
    const admin::LayoutSource again = admin::parse_layout_source(admin::parse_source(dumped, "dump.txt"));
    admin::write_layout_file(scratch.file("AGAIN.DAT"), again);
    EXPECT_EQ(read_file(scratch.file("TMAR01PL.DAT")), read_file(scratch.file("AGAIN.DAT")));
    // The repeat line must come directly under its own section, before the fields, though it has
    // no row or column to be placed by.
    EXPECT_NE(dumped.find("section 2 R 1\n    repeat 0 40"), std::string::npos) << dumped;
}

TEST(LayoutSource, AnOccurrenceTableLongerThanTwelvePlacesTakesARecordPerTwelve) {
    std::string places;
    // The second number of each pair runs 0, 1, 2, 0 and so on, so a place that is lost or shifted
    // shows up in the comparison.
    for (int i = 0; i < 14; ++i) places += " " + std::to_string(i) + ":" + std::to_string(i % 3);
    const std::string line = "occurs 4 10" + places;
    const std::string text = "program 22\n  section 2\n    field 4 10 data 1 type T length 2 storage V repeats\n    " + line + "\n";
    ScratchDirectory scratch;
    admin::write_screen_file(scratch.file("TMARSCFM.DAT"), admin::parse_screen_source(admin::parse_source(text, "s.txt")));
    const admin::ScreenSource read = admin::read_screen_file(scratch.file("TMARSCFM.DAT"));
    ASSERT_EQ(read.programs.size(), 1u);
    const std::vector<admin::LayoutBytes>& records = read.programs[0].records;
    // One record for the field and two for the table: 14 places are split into 12 and 2.
    ASSERT_EQ(records.size(), 3u);
    for (const size_t table : {1u, 2u}) {
        EXPECT_EQ(records[table][SF_KIND], SCREEN_KIND_OCCURS);
        EXPECT_EQ(records[table][SF_ROW], 4);
        // The first table record has the field's own column, 10, and the second has 11. Each
        // further record moves one column on, which keeps them in order when sorted.
        EXPECT_EQ(records[table][SF_COLUMN], 9 + table);
        // Both records carry the same count, and it is the number of the last occurrence: 14
        // places numbered from 0 give 13.
        EXPECT_EQ(records[table][SCR_OCCURS_COUNT], 13);
    }
    // Occurrence 13 is the first place of the second record.
    EXPECT_EQ(records[2][SCR_OCCURS_PLACES], 12);
    EXPECT_EQ(records[2][SCR_OCCURS_PLACES + 1], 0);
    // Places are pairs of bytes, so this is the second number of the second pair. The record
    // starts with 12:0 and 13:1, as 12 % 3 is 0 and 13 % 3 is 1.
    EXPECT_EQ(records[2][SCR_OCCURS_PLACES + 3], 1);
    // The dump joins the records again into the one line.
    EXPECT_NE(admin::format_screen_source(read).find("\n    " + line + "\n"), std::string::npos) << admin::format_screen_source(read);
}

TEST(LayoutSource, AnOccurrenceTableHoldsAtMost256Places) {
    std::string text = "program 1\n  section 1\n    occurs 1 1";
    // 257 places are one more than the limit, and the refusal comes from the parser, before any
    // file is written.
    for (int i = 0; i < 257; ++i) text += " 0:0";
    EXPECT_THROW(admin::parse_screen_source(admin::parse_source(text + "\n", "s.txt")), admin::SourceError);
}

TEST(LayoutSource, AHeaderNamingRecordsPastTheFileIsRefused) {
    ScratchDirectory scratch;
    const std::string path = scratch.file("TMARSCFM.DAT");
    // The file has room for records 0 and 1, so 2 is the first number past its end. INT32_MAX
    // would overflow if one were added to it, or if it were multiplied by the record size, in 32
    // bits.
    for (const int32_t highest_used : {2, INT32_MAX}) {
        std::string bytes(2 * LAYOUT_RECORD_SIZE, '\0');
        // The highest used record number is stored big-endian at byte 12 of the first record.
        tmar::put_be32s(reinterpret_cast<uint8_t*>(bytes.data()) + 12, highest_used);
        // The temporary stream closes at the end of this statement, so the bytes are on file
        // before they are read.
        std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
        EXPECT_THROW(admin::read_screen_file(path), admin::SourceError) << highest_used;
    }
}

TEST(LayoutSource, MistakesNameTheFileAndLine) {
    struct Case {
        const char* source;
        const char* error;
    };
    // In order: an unknown word, a text outside any section, a text of 26 characters, an
    // occurrence table without places, a program given twice, and an "F" rule with one bound
    // instead of two. A repeated program is reported at its second line.
    const Case cases[] = {
        {"program 1\n  section 1\n    field 1 1 colour 3\n", "s.txt:3"},
        {"program 1\n    text 1 1 \"x\"\n", "s.txt:2"},
        {"program 1\n  section 1\n    text 1 1 \"twenty-six characters long\"\n", "s.txt:3"},
        {"program 1\n  section 1\n    occurs 1 1\n", "s.txt:3"},
        {"program 1\nprogram 1\n", "s.txt:2"},
        {"program 1\n  section 1\n    rule 1 1 \"F\" \"1\"\n", "s.txt:3"},
    };
    for (const Case& c : cases) {
        try {
            admin::parse_screen_source(admin::parse_source(c.source, "s.txt"));
            // Reached only when nothing was thrown. This failure does not end the test, so the
            // remaining cases still run.
            ADD_FAILURE() << "accepted: " << c.source;
        } catch (const admin::SourceError& error) {
            // Only the file name and line are compared, so the wording of an error can change
            // freely.
            EXPECT_NE(std::string(error.what()).find(c.error), std::string::npos) << error.what();
        }
    }
    EXPECT_THROW(admin::parse_layout_source(admin::parse_source("layout 1 1 \"a title too long here\"\n", "l.txt")),
                 admin::SourceError);
}

TEST(HelpSource, MistakesNameTheFileAndLine) {
    struct Case {
        const char* source;
        const char* error;
    };
    // A help line without text is reported at its own line, both when another help line follows
    // and when the source ends there, so the check is also needed after the last line. A repeated
    // key is reported where it comes the second time.
    const Case cases[] = {
        {"  \"a line before its help line\"\n", "h.txt:1"},
        {"help 17 2 D 45\n  \"one\"\nhelp 17 2 D 46\nhelp 17 2 D 47\n  \"two\"\n", "h.txt:3"},
        {"help 17 2 D 45\n  \"one\"\nhelp 17 2 D 46\n", "h.txt:3"},
        {"help 17 2 D 45\n  \"one\"\nhelp 17 2 D 45\n  \"two\"\n", "h.txt:3"},
        {"help 17 2 DD 45\n  \"one\"\n", "h.txt:1"},
    };
    for (const Case& c : cases) {
        try {
            admin::parse_help_source(admin::parse_source(c.source, "h.txt"));
            ADD_FAILURE() << "accepted: " << c.source;
        } catch (const admin::SourceError& error) {
            EXPECT_NE(std::string(error.what()).find(c.error), std::string::npos) << error.what();
        }
    }
    // Data number 46 is written first but 45 must come first in the result. Sorting moves whole
    // texts: "a" and "c" stay with 45, in their order.
    const admin::HelpSource good =
        admin::parse_help_source(admin::parse_source("help 17 2 D 46\n  \"b\"\nhelp 17 2 D 45\n  \"a\"\n  \"c\"\n", "h.txt"));
    ASSERT_EQ(good.texts.size(), 2u);
    EXPECT_EQ(good.texts[0].data_number, 45);
    EXPECT_EQ(good.texts[0].lines, (std::vector<std::string>{"a", "c"}));
}

}  // namespace
