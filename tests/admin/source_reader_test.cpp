/*
 * Tests the line reader beneath the source parsers, and the dictionary parser built on it. The
 * reader splits text into numbered, indented lines of words; the dictionary parser turns those
 * lines into files, sections, fields and index links and checks that they agree. Both report bad
 * input as a SourceError that begins with the file and line.
 */
#include "admin/dictionary_source.h"
#include "admin/source_reader.h"

#include <gtest/gtest.h>

#include "source_error.h"

namespace {

using admin::parse_source;
using admin::SourceError;

TEST(SourceReader, SplitsWordsQuotesAndComments) {
    auto lines = parse_source("# heading\n\n  name \"Harbor # Point\" x # note\nmore \"a\\\"b\\\\c\\x41\"\n", "t.txt");
    ASSERT_EQ(lines.size(), 2u);
    // The comment and the blank line produce no entry but are still counted, so the first line
    // kept is number 3. The # inside the quotes stays part of the word.
    EXPECT_EQ(lines[0].number, 3);
    EXPECT_EQ(lines[0].indent, 2);
    EXPECT_EQ(lines[0].words, (std::vector<std::string>{"name", "Harbor # Point", "x"}));
    EXPECT_EQ(lines[1].words[1], "a\"b\\cA");
}

TEST(SourceReader, QuoteRoundTripsEveryByte) {
    std::string all;
    // The bytes run from 1 to 255 and include the line feed and the quote itself, so quote() must
    // escape them for the text to remain one line and one word.
    for (int c = 1; c < 256; ++c) all += static_cast<char>(c);
    auto lines = parse_source("v " + admin::quote(all) + "\n", "t.txt");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].words[1], all);
}

TEST(SourceReader, ErrorsNameFileAndLine) {
    struct Case {
        const char* text;
        const char* expected;
    } cases[] = {
        {"a\nb \"open\n", "t.txt:2: a quoted text is not closed"},
        {"v \"\\x4\"\n", "t.txt:1: \\x needs two hexadecimal digits"},
    };
    for (const Case& c : cases)
        expect_source_error([&] { parse_source(c.text, "t.txt"); }, c.expected, c.text);
    // Words are counted from 0: 12x is not a number, 300 lies above the limit of 255, and there is
    // no word 3.
    auto lines = parse_source("n 12x 300\n", "t.txt");
    EXPECT_THROW(lines[0].integer(1, 0, 10), SourceError);
    EXPECT_THROW(lines[0].integer(2, 0, 255), SourceError);
    EXPECT_THROW(lines[0].word(3), SourceError);
}

// File 1 links to index file 2, whose key field 18 also stands in file 1 with the mark P; the link
// is accepted only when both sides agree.
constexpr const char* GOOD_DICTIONARY = R"(
file 1 Customers kind M length 64 capacity 10 path 1 index 2 P
section 1
  1 L 4 next_free
section 2
  18 T 6 P number
  19 T 30 S name
  47 D 8 balance
file 2 NumberIndex kind I length 256 capacity 5 path 1
section 1
  18 T 6 number
work-files path 1
)";

TEST(DictionarySource, ParsesFilesSectionsFieldsAndLinks) {
    auto d = admin::parse_dictionary(parse_source(GOOD_DICTIONARY, "d.txt"));
    ASSERT_EQ(d.files.size(), 2u);
    EXPECT_EQ(d.work_file_path, 1);
    const auto& customers = d.files[0];
    EXPECT_EQ(customers.record_length, 64);
    ASSERT_EQ(customers.indexes.size(), 1u);
    EXPECT_EQ(customers.indexes[0].file_number, 2);
    EXPECT_EQ(customers.field(2, 19)->key, 'S');
    // The length is the sum of the section's fields: 6 + 30 + 8 = 44.
    EXPECT_EQ(customers.section(2)->length(), 44);
    EXPECT_TRUE(d.files[1].is_index());
}

TEST(DictionarySource, RefusesInconsistentDictionaries) {
    struct Case {
        std::string text;
        std::string expected;
    } cases[] = {
        {"file 2 A kind M length 20 capacity 1\nfile 1 B kind M length 20 capacity 1\n", "d.txt:2: file numbers must ascend"},
        {"file 1 A kind M length 20 capacity 1\nsection 2\n  5 D 4 x\n", "d.txt:3: a field of type D is 8 bytes long"},
        {"file 1 A kind M length 20 capacity 1\nsection 2\n  5 T 15 a\n  6 T 15 b\n", "d.txt:4: the fields of section 2 do not fit"},
        {"file 1 A kind M length 20 capacity 1 index 2 P\nsection 2\n  5 T 6 a\nfile 2 I kind I length 256 capacity 1\nsection 1\n  5 T 6 a\n",
         "d.txt:1: key field 5 must be marked P or S"},
        {"file 1 A kind M length 20 capacity 1 index 3 P\nsection 2\n  5 T 6 P a\n", "d.txt:1: index link 3 names no index file"},
        {"  7 T 6 a\n", "d.txt:1: a field must follow its section"},
    };
    for (const Case& c : cases)
        expect_source_error([&] { admin::parse_dictionary(parse_source(c.text, "d.txt")); }, c.expected, c.text);
}

}  // namespace
