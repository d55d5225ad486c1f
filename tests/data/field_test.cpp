/*
 * Puts values through the field calls and checks both the bytes left in the record buffer and the
 * values read back, for numbers, text and raw bytes, then change marks, section clearing, buffer
 * filling, index keys and error messages. The fixture opens freshly built customer files and
 * clears the data section, so a test starts from blank text and zero numbers. Puts change only the
 * buffer, while adding the record sets the saved copies that later marks and old keys are judged
 * against. Tests about marks or old keys therefore add first and put again afterwards.
 */
#include <cstring>

#include "data/field.h"
#include "data/record.h"
#include "data_fixture.h"
#include "platform/bytes.h"

namespace data_test {
namespace {

class FieldTest : public DataTest {
protected:
    // The order matters: the files are built from the dictionary before they can be opened, and
    // the clear needs the open handle. A failed ASSERT here keeps the test body from running on a
    // half-made company.
    void SetUp() override {
        DataTest::SetUp();
        build_company(customer_dictionary(), 20);
        ASSERT_EQ(open_customer_files(), 0);
        ASSERT_EQ(ut_fld_clear_section(SECTION_DATA, customer_), 0);
    }

    // Points into the live record buffer rather than to a copy, so a test sees what the latest put
    // left there. The find result is dereferenced at once, so data_number must be a field the
    // dictionary has in this section.
    const uint8_t* stored(uint16_t data_number) {
        return ut_dict_place(*ut_dict_find(SECTION_DATA, data_number, customer_));
    }
    char mark(uint16_t data_number) { return ut_dict_find(SECTION_DATA, data_number, customer_)->key_mark; }

    void put_text(uint16_t data_number, const char* text) {
        ASSERT_EQ(ut_fld_put(SECTION_DATA, data_number, text, customer_), 0);
    }
    // Adds the record in the buffer; the saved copies then describe it.
    int32_t add() {
        // Starts at 0 and is filled in by the add. The check is an EXPECT because ASSERT can't be
        // used in a function that returns a value.
        int32_t record = 0;
        EXPECT_EQ(ut_rec_access(SECTION_DATA, &record, customer_, REC_ADD), 0);
        return record;
    }
};

// One value to put, the bytes expected in the buffer and the value expected back. The length of
// `stored` also sets how many bytes are compared: 4 for fixed point, 8 for a double.
struct NumberCase {
    uint16_t data_number;
    double put;
    std::vector<uint8_t> stored;
    double got;
};

TEST_F(FieldTest, DoublesAndFixedPointAreRoundedToFourPlacesAndStoredInTheirOrder) {
    uint8_t one_point_2346[8];
    // Field 4 is a double kept least significant byte first, unlike the fixed-point field 3. Its
    // expected bytes are made from the rounded 1.2346, so storing 1.23456 unrounded would fail.
    tmar::put_le_double(one_point_2346, 1.2346);
    const NumberCase cases[] = {
        {3, 12.3456, {0x00, 0x01, 0xE2, 0x40}, 12.3456},
        {3, 0.00005, {0x00, 0x00, 0x00, 0x01}, 0.0001},
        {3, -1.5, {0xFF, 0xFF, 0xC5, 0x68}, -1.5},
        {3, 0.0, {0, 0, 0, 0}, 0.0},
        {4, 1.23456, std::vector<uint8_t>(one_point_2346, one_point_2346 + 8), 1.2346},
    };
    // Field 3 holds the value times 10000 as a signed 32-bit number, most significant byte first:
    // 12.3456 becomes 123456, which is 0x0001E240, and -1.5 becomes -15000, which is 0xFFFFC568.
    // 0.00005 scales to 0.5 and must round up to 1, hence 0.0001 on the way back.
    for (const NumberCase& c : cases) {
        SCOPED_TRACE(c.put);
        ASSERT_EQ(ut_fld_put(SECTION_DATA, c.data_number, &c.put, customer_), 0);
        EXPECT_EQ(std::vector<uint8_t>(stored(c.data_number), stored(c.data_number) + c.stored.size()), c.stored);
        double got = -99;
        ASSERT_EQ(ut_fld_get(SECTION_DATA, c.data_number, &got, customer_), 0);
        EXPECT_DOUBLE_EQ(got, c.got);
    }
}

TEST_F(FieldTest, FixedPointBeyondThirtyTwoBitsKeepsTheNearestValueItCanHold) {
    // Scaled by 10000 this is 1e16, far beyond 32 bits. The put still returns 0 and stores the
    // limit, 2147483647, which stands for 214748.3647, instead of a wrapped number.
    const double huge = 1e12;
    ASSERT_EQ(ut_fld_put(SECTION_DATA, 3, &huge, customer_), 0);
    EXPECT_EQ(tmar::get_be32s(stored(3)), INT32_MAX);
}

TEST_F(FieldTest, IntegersAreStoredMostSignificantByteFirst) {
    // 258 is 0x0102, so its two bytes differ and a swapped order would show. The negative values
    // check that the sign survives: -2 is stored as FF FE.
    const int16_t i258 = 258, minus_two = -2;
    const int32_t day = 0x01020304, large = -100000;
    ASSERT_EQ(ut_fld_put(SECTION_DATA, 5, &i258, customer_), 0);
    EXPECT_EQ(stored(5)[0], 0x01);
    EXPECT_EQ(stored(5)[1], 0x02);
    int16_t i = 0;
    ut_fld_get(SECTION_DATA, 5, &i, customer_);
    EXPECT_EQ(i, 258);
    ut_fld_put(SECTION_DATA, 5, &minus_two, customer_);
    EXPECT_EQ(stored(5)[0], 0xFF);
    EXPECT_EQ(stored(5)[1], 0xFE);
    ut_fld_put(SECTION_DATA, 6, &day, customer_);
    EXPECT_EQ(std::memcmp(stored(6), "\x01\x02\x03\x04", 4), 0);
    ut_fld_put(SECTION_DATA, 7, &large, customer_);
    int32_t l = 0;
    ut_fld_get(SECTION_DATA, 7, &l, customer_);
    EXPECT_EQ(l, -100000);
    EXPECT_EQ(tmar::get_be32s(stored(7)), -100000);
}

TEST_F(FieldTest, TextIsPaddedWithSpacesAndComesBackTerminated) {
    put_text(2, "AB");
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(stored(2)), 20), "AB" + std::string(18, ' '));
    char text[21];
    // Filling the array with 'x' first means the end of the string can only come from the get,
    // which writes the 20 characters and a terminator. A caller's buffer therefore needs one byte
    // more than the field.
    std::memset(text, 'x', sizeof text);
    ASSERT_EQ(ut_fld_get(SECTION_DATA, 2, text, customer_), 0);
    EXPECT_STREQ(text, ("AB" + std::string(18, ' ')).c_str());
    put_text(2, "A TEXT LONGER THAN TWENTY CHARACTERS");
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(stored(2)), 20), "A TEXT LONGER THAN T");
}

TEST_F(FieldTest, BytesAndOtherTypesAreCopiedAsTheyAre) {
    const uint8_t flag = 0xA5;
    // The leading zero would end a copy that treated the bytes as text, so this shows that the
    // whole field length is copied.
    const uint8_t raw[3] = {0x00, 0xFF, 0x10};
    ut_fld_put(SECTION_DATA, 8, &flag, customer_);
    ut_fld_put(SECTION_DATA, 9, raw, customer_);
    EXPECT_EQ(stored(8)[0], 0xA5);
    EXPECT_EQ(std::memcmp(stored(9), raw, 3), 0);
    uint8_t back[3] = {};
    ut_fld_get(SECTION_DATA, 9, back, customer_);
    EXPECT_EQ(std::memcmp(back, raw, 3), 0);
}

TEST_F(FieldTest, ChangeMarksFollowTheStoredValueAgainstTheRecordAsRead) {
    put_text(1, "C001");
    put_text(2, "ALPHA");
    add();
    // The three kinds of field after an add: a primary key part, a secondary key part that matches
    // the saved record, and a field that carries no key mark.
    EXPECT_EQ(mark(1), MARK_PRIMARY);
    EXPECT_EQ(mark(2), MARK_UNCHANGED);
    EXPECT_EQ(mark(3), MARK_NONE);

    // The steps build on each other in one buffer. Each mark compares the new value with the
    // record as added, not with the previous put, which is why ALPHA after GAMMA counts as
    // unchanged again.
    struct Step {
        uint16_t data_number;
        const char* text;
        char mark;
    };
    const Step steps[] = {
        {2, "ALPHA", MARK_UNCHANGED},  // the same value, padded as stored
        {2, "ALPHA", MARK_UNCHANGED},
        {2, "BETA", MARK_CHANGED},
        {2, "GAMMA", MARK_CHANGED},
        {2, "ALPHA", MARK_UNCHANGED},  // back to the value as read
        {1, "C999", MARK_PRIMARY},     // primary parts carry no change mark
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.text);
        put_text(step.data_number, step.text);
        EXPECT_EQ(mark(step.data_number), step.mark);
    }
    const double amount = 5;
    ut_fld_put(SECTION_DATA, 3, &amount, customer_);
    EXPECT_EQ(mark(3), MARK_NONE);
}

TEST_F(FieldTest, ClearingASectionEmptiesEveryFieldAndForgetsChanges) {
    put_text(1, "C001");
    put_text(2, "ALPHA");
    add();
    // The mark must be seen as changed before the clear, or finding it unchanged afterwards would
    // prove nothing. After the clear it is unchanged even though the buffer holds blanks and the
    // added record held ALPHA.
    put_text(2, "BETA");
    ASSERT_EQ(mark(2), MARK_CHANGED);
    const double amount = 7.5;
    ut_fld_put(SECTION_DATA, 3, &amount, customer_);
    ut_fld_put(SECTION_DATA, 4, &amount, customer_);
    ASSERT_EQ(ut_fld_clear_section(SECTION_DATA, customer_), 0);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(stored(2)), 20), std::string(20, ' '));
    EXPECT_EQ(mark(2), MARK_UNCHANGED);
    // Starting from -1 makes a get that writes nothing fail the comparisons with 0.
    double fixed = -1, dbl = -1;
    int16_t count = -1;
    int32_t day = -1;
    ut_fld_get(SECTION_DATA, 3, &fixed, customer_);
    ut_fld_get(SECTION_DATA, 4, &dbl, customer_);
    ut_fld_get(SECTION_DATA, 5, &count, customer_);
    ut_fld_get(SECTION_DATA, 6, &day, customer_);
    EXPECT_EQ(fixed, 0.0);
    EXPECT_EQ(dbl, 0.0);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(day, 0);
}

TEST_F(FieldTest, FillingTheBufferWritesTheDeletedPatternOverTheRecordOnly) {
    const uint8_t* buffer = ut_dict_place(ut_dict_descriptors(customer_)[0]);
    // The saved copy begins right behind the record, as the last check confirms, so its first byte
    // is the one that a fill running one byte too far would hit.
    const uint8_t* saved = ut_dict_saved_place(*ut_dict_find(SECTION_DATA, 1, customer_));
    const uint8_t saved_before = saved[0];
    ut_fld_fill_buffer(customer_);
    for (int i = 0; i < CUSTOMER_RECORD_LENGTH; ++i) ASSERT_EQ(buffer[i], 0xFF) << i;
    EXPECT_EQ(saved[0], saved_before);
    EXPECT_EQ(saved, buffer + CUSTOMER_RECORD_LENGTH);
}

TEST_F(FieldTest, KeysAreTheStoredKeyFieldsAndTheRecordNumber) {
    put_text(1, "C001");
    put_text(2, "ALPHA");
    const int32_t record = add();
    uint8_t key[KEY_MAX_LENGTH];
    int16_t length = 0;
    ASSERT_EQ(ut_fld_pack_key(key, record, customer_, name_index_, &length), 0);
    ASSERT_EQ(length, NAME_KEY_LENGTH);
    // The key is the 20 bytes of the name, the 10 bytes of the number and then the record number
    // in 4 bytes, most significant first, with the text padded exactly as it is stored.
    EXPECT_EQ(std::string(reinterpret_cast<char*>(key), 30), "ALPHA" + std::string(15, ' ') + "C001      ");
    EXPECT_EQ(tmar::get_be32(key + 30), static_cast<uint32_t>(record));

    // The old key takes secondary parts from the record as read, primary parts as they are now.
    put_text(1, "C002");
    put_text(2, "BETA");
    // A negative record number asks for the old key, a positive one for the key as the buffer
    // stands. With BETA and C002 now in the buffer, the first gives ALPHA with C002 and the second
    // BETA with C002.
    ASSERT_EQ(ut_fld_pack_key(key, -record, customer_, name_index_, &length), 0);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(key), 30), "ALPHA" + std::string(15, ' ') + "C002      ");
    ASSERT_EQ(ut_fld_pack_key(key, record, customer_, name_index_, &length), 0);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(key), 30), "BETA" + std::string(16, ' ') + "C002      ");
}

TEST_F(FieldTest, FieldsUnknownToTheDictionaryAreReportedWithTheFileName) {
    double value = 1;
    struct Case {
        int16_t result;
        int16_t location;
        int16_t number;
    };
    std::vector<Case> cases;
    std::vector<Captured> shown;
    // The field call is an argument, so it has already run and shown its message when the body
    // starts. Clearing the messages afterwards lets the next call be checked for exactly one of
    // its own.
    auto run = [&](int16_t result, int16_t location, int16_t number) {
        cases.push_back({result, location, number});
        ASSERT_EQ(messages_.size(), 1u);
        shown.push_back(messages_[0]);
        clear_messages();
    };
    run(ut_fld_get(SECTION_DATA, 77, &value, customer_), 51, 35);
    run(ut_fld_put(SECTION_DATA, 77, &value, customer_), 70, 35);
    run(ut_fld_clear_section(7, customer_), 13, 36);
    for (size_t i = 0; i < cases.size(); ++i) {
        EXPECT_EQ(cases[i].result, cases[i].number);
        EXPECT_EQ(shown[i].location, cases[i].location);
        EXPECT_EQ(shown[i].number, cases[i].number);
        EXPECT_EQ(shown[i].text, "TMAR0101.DAT");
    }
}

// Section 255 is an ordinary section of the dictionary, though its number is the section of
// the array's end entry: clearing it stops at the end entry all the same.
class FieldSections : public DataTest {};

TEST_F(FieldSections, ClearingTheLastSectionNumberStopsAtTheEndOfTheFields) {
    data_files::DictionarySpec dictionary = customer_dictionary();
    // The extra section has to be in the dictionary before the company is built, so this fixture
    // leaves the building to the test. Its only field is 5 bytes of text lying over the first half
    // of the 10-byte number field, so ABCDEFGHIJ keeps just FGHIJ.
    dictionary.files[0].sections.push_back({255, {{1, 'T', 5}}});
    build_company(dictionary, 5);
    ASSERT_EQ(open_customer_files(), 0);
    ASSERT_EQ(ut_fld_put(SECTION_DATA, 1, "ABCDEFGHIJ", customer_), 0);

    EXPECT_EQ(ut_fld_clear_section(255, customer_), 0);
    // The section overlays the start of the buffer: its field is blanked and nothing more.
    char number[11];
    ASSERT_EQ(ut_fld_get(SECTION_DATA, 1, number, customer_), 0);
    EXPECT_STREQ(number, "     FGHIJ");
}

TEST(ByteSwap, ExchangesBytes) {
    EXPECT_EQ(ut_swap16(0x0102), 0x0201);
    EXPECT_EQ(ut_swap32(0x01020304u), 0x04030201u);
    EXPECT_EQ(ut_swap32(ut_swap32(0xDEADBEEFu)), 0xDEADBEEFu);
}

}  // namespace
}  // namespace data_test
