/*
 * Tests converting single field values between source text and the bytes a program holds, and
 * parsing whole data files. The tests share a small dictionary, parsed afresh in each one, whose
 * only file supplies the field types, lengths and capacity that values and record numbers are
 * checked against. Good input is proved by a round trip that ends in text again, bad input by the
 * SourceError it raises.
 */
#include "admin/data_source.h"
#include "admin/field_text.h"

#include <gtest/gtest.h>

#include <cstring>

#include "source_error.h"

namespace {

using admin::parse_source;
using admin::SourceError;

constexpr const char* DICTIONARY = R"(
file 1 Customers kind M length 128 capacity 10
section 1
  1 L 4 next_free
  6 Y 1 amount_decimals
section 2
  18 T 6 P number
  27 D 8 credit_limit
  38 J 4 last_activity
  39 I 2 salesperson
  45 F 4 service_percent
  52 L 4 first_item
  90 X 3 raw
)";

admin::DictionarySource dictionary() { return admin::parse_dictionary(parse_source(DICTIONARY, "d.txt")); }

TEST(FieldText, EveryTypeRoundTripsThroughItsProgramForm) {
    auto d = dictionary();
    const auto& file = d.files[0];
    admin::SourceLine at;
    struct Case {
        uint16_t data_number;
        std::string text;
    } cases[] = {
        {18, "\"C-1 \\\"x\""}, {27, "2500.75"}, {27, "-0.01"}, {38, "02/29/00"}, {38, "12.31.99"}, {38, "00/00/00"},
        {39, "-32768"}, {45, "1.5"}, {52, "2147483647"}, {90, "x:00ff7a"},
    };
    for (const Case& c : cases) {
        const auto* field = file.field(2, c.data_number);
        // The value passes through the line parser first, which strips quotes and resolves
        // escapes: the first case arrives as C-1, a space, a quote and x, six characters that
        // exactly fill field 18.
        auto words = parse_source("v " + c.text + "\n", "t")[0].words;
        auto form = admin::field_from_text(*field, words[1], at);
        EXPECT_EQ(form.size(), admin::program_form_size(*field));
        // The spelling must survive too: 12.31.99 comes back with its dots and 02/29/00 with its
        // slashes.
        EXPECT_EQ(admin::field_to_text(*field, form.data()), c.text) << c.data_number;
    }
}

TEST(FieldText, RefusesValuesThatDoNotFit) {
    auto d = dictionary();
    const auto& file = d.files[0];
    admin::SourceLine at;
    at.file = "f.txt";
    at.number = 7;
    // Eight characters do not fit field 18's six, 2001 has no February 29, 40000 exceeds a
    // two-byte integer's 32767, and x:00ff gives two bytes where field 90 holds three.
    struct Case {
        uint16_t data_number;
        const char* word;
    } cases[] = {
        {18, "TOOLONGX"}, {38, "02/29/01"}, {38, "13/01/26"}, {38, "2.3.26"}, {39, "40000"}, {27, "12a"}, {90, "x:00ff"}, {90, "00ff7a"},
    };
    for (const Case& c : cases)
        EXPECT_THROW(admin::field_from_text(*file.field(2, c.data_number), c.word, at), SourceError) << c.word;
}

TEST(DataSource, ParsesHeaderAndRecordsAndFormatsThemBack) {
    auto d = dictionary();
    const char* text = "header\n  6 2\nrecord 2\n  18 \"C00010\"\n  27 500\nrecord 5\n  38 03.15.26\n";
    auto data = admin::parse_data(parse_source(text, "01.txt"), d.files[0]);
    ASSERT_EQ(data.records.size(), 2u);
    EXPECT_EQ(data.records[1].number, 5);
    EXPECT_EQ(data.header.values.size(), 1u);
    // The first formatting may spell things differently from the input, so the comparison is
    // between two formatted texts.
    auto again = admin::parse_data(parse_source(admin::format_data(data, d.files[0]), "dump"), d.files[0]);
    EXPECT_EQ(admin::format_data(again, d.files[0]), admin::format_data(data, d.files[0]));
}

TEST(DataSource, RefusesBadRecords) {
    auto d = dictionary();
    // The upper bound 10 in the second case is the file's capacity in the dictionary.
    struct Case {
        const char* text;
        const char* expected;
    } cases[] = {
        {"record 3\nrecord 2\n", "01.txt:2: record numbers must ascend"},
        {"record 11\n", "01.txt:1: '11' is outside 1 to 10"},
        {"record 1\n  19 \"x\"\n", "01.txt:2: file 1 has no field 19 in section 2"},
        {"header\n  1 5\n", "01.txt:2: the header numbers 1-4 are derived"},
        {"  18 \"x\"\n", "01.txt:1: a field value must follow"},
        {"record 1\n  18 \"a\"\n  18 \"b\"\n", "01.txt:3: field 18 is given twice"},
    };
    for (const Case& c : cases)
        expect_source_error([&] { admin::parse_data(parse_source(c.text, "01.txt"), d.files[0]); }, c.expected, c.text);
}

}  // namespace
