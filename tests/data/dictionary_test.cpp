/*
 * Checks the loader that turns dictionary records into open files, handle rows and field
 * descriptors. The first tests load a sound dictionary and look at the rows, the places of the
 * fields in the record buffer and the lookup by section and number. Others alter the specification
 * before the files are built, or build a sound company and then overwrite the dictionary with
 * damaged records. Such damage relies on the order of the records: 0 is the dictionary's header, 1
 * the customer file's header, 2 its section 1 and 3 the start of its section 2. Failures show
 * either as a result or as a ProgramEnd exception.
 */
#include <cstring>
#include <filesystem>

#include "data/record.h"
#include "data_fixture.h"
#include "host/program.h"
#include "platform/bytes.h"
#include "sys/memory.h"
#include "sys/service.h"

namespace data_test {
namespace {

using data_files::DictionarySpec;
using data_files::FieldSpec;
using data_files::Record;

class DictionaryTest : public DataTest {
protected:
    // Replaces the dictionary that build_company wrote, leaving the data and index files as they
    // are, so that only the dictionary disagrees with them.
    void write_dictionary_records(const std::vector<Record>& records) {
        ASSERT_TRUE(data_files::write_records(path("TMAR01FR.DAT"), records, DICT_RECORD_LENGTH));
    }
    // Runs the loader; a fatal failure (the run leaves for the module menu) is -999.
    int16_t open_expecting_end(uint8_t option = 0) {
        try {
            return open_customer_files(option);
        } catch (const ProgramEnd&) {
            return -999;
        }
    }
    void expect_message(int16_t location, int16_t number, const std::string& text) {
        ASSERT_FALSE(messages_.empty());
        EXPECT_EQ(messages_.back().location, location);
        EXPECT_EQ(messages_.back().number, number);
        EXPECT_EQ(messages_.back().text, text);
    }
};

// No company is built here, so there is no dictionary to find. The result 0 without a message
// shows that a list holding only its end entry does not report the missing file.
TEST_F(DictionaryTest, AnEmptyRequestListLoadsNothing) {
    FileRequest none[] = {{0, 0, 0, nullptr}};
    EXPECT_EQ(ut_dict_open_files("TMAR", "01", none), 0);
    EXPECT_TRUE(messages_.empty());
}

TEST_F(DictionaryTest, LoadingFillsTheRowsOfTheHandles) {
    build_company(customer_dictionary(), 10);
    ASSERT_EQ(open_customer_files(), 0);
    ASSERT_GE(customer_, 0);
    const FileHandleRow& row = *ut_dict_row(customer_);
    EXPECT_EQ(row.record_length, CUSTOMER_RECORD_LENGTH);
    EXPECT_EQ(row.file_number, CUSTOMER_FILE);
    EXPECT_EQ(row.kind, KIND_RECORDS);
    EXPECT_STREQ(row.application, "TMAR");
    EXPECT_STREQ(row.company, "01");
    EXPECT_EQ(row.links[0].file_number, NUMBER_INDEX);
    EXPECT_EQ(row.links[0].mode, 'P');
    EXPECT_EQ(row.links[1].file_number, NAME_INDEX);
    // The customer file has two links, and file number 0 in the third marks their end.
    EXPECT_EQ(row.links[2].file_number, 0);
    EXPECT_EQ(ut_dict_row(name_index_)->kind, 'K');
    EXPECT_STREQ(ut_dict_file_name(number_index_), "TMAR0102.DAT");

    EXPECT_EQ(ut_dict_find_handle("TMAR", "01", NAME_INDEX), name_index_);
    // Company "00" also finds the file opened for company "01", while another company number such
    // as "02" does not.
    EXPECT_EQ(ut_dict_find_handle("TMAR", "00", NAME_INDEX), name_index_);
    EXPECT_EQ(ut_dict_find_handle("TMAR", "02", NAME_INDEX), -1);
    EXPECT_EQ(ut_dict_find_handle("TMAX", "01", NAME_INDEX), -1);
    EXPECT_EQ(ut_dict_find_handle("TMAR", "01", 9), -1);
}

TEST_F(DictionaryTest, SectionsOverlayOneBufferAndKeyFieldsGetSavedPlaces) {
    build_company(customer_dictionary(), 10);
    ASSERT_EQ(open_customer_files(), 0);
    const uint8_t* buffer = ut_dict_place(ut_dict_descriptors(customer_)[0]);
    // Both sections start at the same byte: a record is read either as the control record or as
    // data, so the two share one buffer.
    EXPECT_EQ(ut_dict_place(*ut_dict_find(SECTION_CONTROL, 1, customer_)), buffer);
    EXPECT_EQ(ut_dict_place(*ut_dict_find(SECTION_DATA, 1, customer_)), buffer);
    EXPECT_EQ(ut_dict_place(*ut_dict_find(SECTION_DATA, 2, customer_)), buffer + 10);
    // Field 9 follows 10 + 20 + 4 + 8 + 2 + 4 + 4 + 1 = 53 bytes of earlier fields.
    EXPECT_EQ(ut_dict_place(*ut_dict_find(SECTION_DATA, 9, customer_)), buffer + 53);
    // The saved copies of the key fields lie behind the 64-byte record, in field order: the number
    // at 64 and the name at 64 + 10 = 74. The balance is no key field and has no copy.
    EXPECT_EQ(ut_dict_saved_place(*ut_dict_find(SECTION_DATA, 1, customer_)), buffer + 64);
    EXPECT_EQ(ut_dict_saved_place(*ut_dict_find(SECTION_DATA, 2, customer_)), buffer + 74);
    EXPECT_EQ(ut_dict_saved_place(*ut_dict_find(SECTION_DATA, 3, customer_)), nullptr);
    EXPECT_EQ(ut_dict_find(SECTION_DATA, 1, customer_)->key_mark, MARK_PRIMARY);
    EXPECT_EQ(ut_dict_find(SECTION_DATA, 2, customer_)->key_mark, MARK_UNCHANGED);
    EXPECT_EQ(ut_dict_find(SECTION_DATA, 3, customer_)->key_mark, MARK_NONE);

    // (s, 0) is the section's first field, (0, 0) the file's first, (0, d) the first d.
    EXPECT_EQ(ut_dict_find(SECTION_DATA, 0, customer_)->data_number, 1);
    EXPECT_EQ(ut_dict_find(SECTION_DATA, 0, customer_)->section, SECTION_DATA);
    EXPECT_EQ(ut_dict_find(0, 0, customer_)->section, SECTION_CONTROL);
    EXPECT_EQ(ut_dict_find(0, 6, customer_)->type, 'F');
    EXPECT_EQ(ut_dict_find(3, 0, customer_), nullptr);
    EXPECT_EQ(ut_dict_find(SECTION_DATA, 1, -1), nullptr);

    // Index files are used only through their data numbers and lengths.
    const FieldDescriptor* key = ut_dict_find(SECTION_CONTROL, 0, name_index_);
    ASSERT_NE(key, nullptr);
    // The name index lists the name first, so its first descriptor carries the customer file's
    // data number 2 and length 20, not a number counted within the index.
    EXPECT_EQ(key->data_number, 2);
    EXPECT_EQ(key->length, 20);
    EXPECT_EQ(uint32_t{key->place}, 0u);
    EXPECT_EQ(key->key_mark, MARK_NONE);
}

TEST_F(DictionaryTest, WithoutKeyTrackingNoFieldHasASavedCopy) {
    build_company(customer_dictionary(), 10);
    ASSERT_EQ(open_customer_files(OPTION_NO_KEY_TRACKING), 0);
    // The list has no count; it ends at the descriptor whose section is DESCRIPTOR_END_SECTION.
    for (const FieldDescriptor* d = ut_dict_descriptors(customer_); d->section != DESCRIPTOR_END_SECTION; ++d) {
        EXPECT_EQ(d->key_mark, MARK_NONE);
        EXPECT_EQ(uint32_t{d->saved_place}, 0u);
    }
}

TEST_F(DictionaryTest, ASectionSpanningRecordsContinuesItsPlaces) {
    DictionarySpec dictionary = customer_dictionary();
    auto& fields = dictionary.files[0].sections[1].fields;
    fields.clear();
    // Thirty fields are more than the 23 entries one dictionary record holds, so the section needs
    // a second record, yet their 60 bytes still fit the 64-byte customer record.
    for (uint16_t d = 1; d <= 30; ++d) fields.push_back({d, 'I', 2});
    build_company(dictionary, 5);
    const std::vector<Record> records = data_files::dictionary_records(dictionary);
    ASSERT_EQ(records[3][1], SECTION_DATA);
    ASSERT_EQ(records[3][2], 0);  // the section's first record
    ASSERT_EQ(records[4][2], 1);  // continues it
    ASSERT_EQ(open_customer_files(), 0);
    const uint8_t* buffer = ut_dict_place(ut_dict_descriptors(customer_)[0]);
    EXPECT_EQ(ut_dict_place(*ut_dict_find(SECTION_DATA, 23, customer_)), buffer + 44);
    // Field 24 is the first entry of the second record. Its place is 23 * 2 = 46, straight after
    // field 23 at 44; starting again at 0 for each record would lay it over field 1.
    EXPECT_EQ(ut_dict_place(*ut_dict_find(SECTION_DATA, 24, customer_)), buffer + 46);
    EXPECT_EQ(ut_dict_place(*ut_dict_find(SECTION_DATA, 30, customer_)), buffer + 58);
}

// A field is found by its section and number without walking the list; the answer is always
// the walk's: the first field of that section and number, none for a number not there, and
// after the handle is closed and opened on other fields, those fields'.
TEST_F(DictionaryTest, AFieldFoundByItsNumbersIsTheFirstOfTheListWithThem) {
    DictionarySpec dictionary = customer_dictionary();
    auto& fields = dictionary.files[0].sections[1].fields;
    fields.clear();
    // 211 is prime, so the 200 products leave 200 different remainders from 1 to 210, in scattered
    // order: 7 comes first and d = 31 gives 217 - 211 = 6. Ten numbers in that range stay unused,
    // which gives the lookup gaps to miss as well as fields to find.
    for (uint16_t d = 1; d <= 200; ++d) fields.push_back({static_cast<uint16_t>(d * 7 % 211), 'Y', 1});
    fields.push_back({7, 'I', 2});  // a second field numbered 7: never found
    dictionary.files[0].record_length = 256;  // room for them all
    build_company(dictionary, 5);
    ASSERT_EQ(open_customer_files(), 0);
    // The plain walk is the reference answer: it returns the first match, or null at the end of
    // the list.
    auto walked = [&](int16_t section, uint16_t number) -> const FieldDescriptor* {
        for (const FieldDescriptor* d = ut_dict_descriptors(customer_); d->section != DESCRIPTOR_END_SECTION; ++d)
            if (d->section == section && d->data_number == number) return d;
        return nullptr;
    };
    for (int16_t section : {SECTION_CONTROL, SECTION_DATA, int16_t{3}, int16_t{255}}) {
        // The range goes past 210, the highest number possible here, so that numbers beyond the
        // fields are asked too. Sections 3 and 255 have no fields at all.
        for (uint16_t number = 1; number <= 220; ++number)
            ASSERT_EQ(ut_dict_find(section, number, customer_), walked(section, number)) << section << " " << number;
    }
    EXPECT_EQ(ut_dict_find(SECTION_DATA, 7, customer_)->type, 'Y');
    EXPECT_EQ(ut_dict_find(SECTION_DATA, 65535, customer_), nullptr);

    const int16_t handle = customer_;
    close_customer_files();
    EXPECT_EQ(ut_dict_find(SECTION_DATA, 7, handle), nullptr);
    build_company(customer_dictionary(), 5);
    ASSERT_EQ(open_customer_files(), 0);
    // The same handle has to come back, otherwise the lookups below could not show an answer left
    // over from the earlier fields.
    ASSERT_EQ(customer_, handle);
    EXPECT_EQ(ut_dict_find(SECTION_DATA, 7, customer_)->type, 'L');
    // Number 10 was there before the reopening, as d = 122 gives 854 - 4 * 211 = 10, and the new
    // section 2 stops at 9.
    EXPECT_EQ(ut_dict_find(SECTION_DATA, 10, customer_), nullptr);
}

TEST_F(DictionaryTest, ARecordClaimingMoreThanTwentyThreeEntriesYieldsTwentyThree) {
    DictionarySpec dictionary = customer_dictionary();
    auto& fields = dictionary.files[0].sections[1].fields;
    fields.clear();
    // Exactly 23 fields fill the record, so the count of 40 set below claims 17 entries that have
    // no room in it.
    for (uint16_t d = 1; d <= 23; ++d) fields.push_back({d, 'Y', 1});
    build_company(dictionary, 5);
    std::vector<Record> records = data_files::dictionary_records(dictionary);
    tmar::put_be16(&records[3][146], 40);
    tmar::put_be16(&records[1][20], 60);  // the header promises room for them
    write_dictionary_records(records);
    ASSERT_EQ(open_customer_files(), 0);
    int in_section = 0;
    // Section 1 adds six descriptors of its own to the list, so only those of section 2 are
    // counted.
    for (const FieldDescriptor* d = ut_dict_descriptors(customer_); d->section != DESCRIPTOR_END_SECTION; ++d)
        in_section += d->section == SECTION_DATA;
    EXPECT_EQ(in_section, 23);
}

TEST_F(DictionaryTest, ClosingAListResetsItsRowsAndLeavesTheHandleVariables) {
    build_company(customer_dictionary(), 10);
    ASSERT_EQ(open_customer_files(), 0);
    const int16_t handle = customer_;
    close_customer_files();
    // Closing works on the table and not on the caller's variable, which still holds the old
    // number. Code that uses it afterwards meets a reset row, and the service answers
    // SR_BAD_HANDLE.
    EXPECT_EQ(customer_, handle);
    const FileHandleRow& row = *ut_dict_row(handle);
    EXPECT_EQ(row.file_number, 0xFF);
    EXPECT_EQ(row.record_length, 255);
    EXPECT_EQ(row.kind, 0xFF);
    EXPECT_EQ(row.option, 0xFF);
    EXPECT_EQ(row.links[0].file_number, 0xFF);
    EXPECT_EQ(uint32_t{row.descriptors}, 0u);
    EXPECT_STREQ(row.application, "");
    EXPECT_EQ(ut_dict_find_handle("TMAR", "01", CUSTOMER_FILE), -1);
    EXPECT_EQ(ut_service(SVC_CLOSE, {.handle = handle}), SR_BAD_HANDLE);
}

// Every way loading can fail: what is reported, and whether the run ends or the program is told.
struct FailureCase {
    const char* name;
    // Changes the records in memory, which the test then writes out, or removes a file from the
    // directory. An emptied list stands for a dictionary that is to be deleted.
    void (*damage)(std::vector<Record>& records, const std::string& directory);
    bool optional;     // the requests ask with negative file numbers
    int16_t result;    // -999: the run ends at the module menu
    int16_t location;  // of the last message, 0 none
    int16_t number;
    // An empty text is not compared with the message.
    const char* text;
};

void remove_dictionary(std::vector<Record>& records, const std::string&) { records.clear(); }
// The first byte of a file's header record is its file number. With 9 there, no header for file 1
// is left to find.
void drop_customer_header(std::vector<Record>& records, const std::string&) { records[1][0] = 9; }
// Keeps the two headers and section 1, so the file ends where the records of section 2 should
// follow.
void cut_in_the_descriptors(std::vector<Record>& records, const std::string&) { records.resize(3); }
void point_past_the_end(std::vector<Record>& records, const std::string&) {
    // With the customer's header renumbered, the search for file 1 goes on through the 5000
    // records claimed and meets the end of the file. That is reported as number 5, whereas a
    // search that ends within a true count reports 37.
    tmar::put_be32(&records[0][12], 5000);
    records.pop_back();
    records[1][0] = 9;
}
// The fixture's path table has a single directory, so index 9 names none.
void unknown_path_index(std::vector<Record>& records, const std::string&) { records[1][28] = 9; }
void remove_data_file(std::vector<Record>&, const std::string& directory) {
    std::filesystem::remove(directory + "TMAR0101.DAT");
}
// The customer's two sections have 6 + 9 = 15 entries, more than the 10 the header now allows.
void too_few_entries(std::vector<Record>& records, const std::string&) { tmar::put_be16(&records[1][20], 10); }
// Lowers the record length to 40 while the fields of section 2 still take 56 bytes.
void fields_past_the_record(std::vector<Record>& records, const std::string&) { tmar::put_be16(&records[1][2], 40); }
void saved_copies_past_the_buffer(std::vector<Record>& records, const std::string&) {
    // The saved copies of the two key fields need 10 + 20 = 30 bytes, more than 12 can cover.
    tmar::put_be16(&records[1][24], 12);
}

// A required file ends the run in each case here. An optional one turns most failures into -1 with
// the same message, with two exceptions: a missing dictionary gives 1 and no message, and a
// missing header record ends the run all the same.
const FailureCase failure_cases[] = {
    {"dictionary missing", remove_dictionary, false, -999, 102, 1, "TMAR01FR.DAT"},
    {"dictionary missing, optional", remove_dictionary, true, 1, 0, 0, ""},
    {"header record missing", drop_customer_header, false, -999, 102, 37, ""},
    {"header record missing, optional", drop_customer_header, true, -999, 102, 37, ""},
    {"descriptors cut off", cut_in_the_descriptors, false, -999, 102, 5, "TMAR01FR.DAT"},
    {"descriptors cut off, optional", cut_in_the_descriptors, true, -1, 102, 5, "TMAR01FR.DAT"},
    {"header counts past the file", point_past_the_end, true, -1, 102, 5, "TMAR01FR.DAT"},
    {"path index not in the table", unknown_path_index, false, -999, 102, 39, "TMAR01FR.DAT"},
    {"path index not in the table, optional", unknown_path_index, true, -1, 102, 39, "TMAR01FR.DAT"},
    {"data file missing", remove_data_file, false, -999, 102, 1, "TMAR0101.DAT"},
    {"data file missing, optional", remove_data_file, true, -1, 102, 1, "TMAR0101.DAT"},
    {"entry count below the records", too_few_entries, true, -1, 102, 39, "TMAR01FR.DAT"},
    {"fields past the record length", fields_past_the_record, true, -1, 102, 39, "TMAR01FR.DAT"},
    {"saved copies past the buffer", saved_copies_past_the_buffer, true, -1, 102, 39, "TMAR01FR.DAT"},
};

TEST_F(DictionaryTest, EveryFailureIsReportedOnceAndEndsTheRunUnlessTheRequestWasOptional) {
    for (const FailureCase& c : failure_cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from a newly written company, because the one before may have removed
        // or changed files.
        build_company(customer_dictionary(), 4);
        std::vector<Record> records = data_files::dictionary_records(customer_dictionary());
        c.damage(records, directory_);
        if (records.empty())
            std::filesystem::remove(path("TMAR01FR.DAT"));
        else
            write_dictionary_records(records);
        // Cleared after the building, so that the messages checked below come from the loading.
        clear_messages();
        // A negative file number asks for the file as optional.
        requests_[0] = {static_cast<int16_t>(c.optional ? -CUSTOMER_FILE : CUSTOMER_FILE), 0, 0, &customer_};
        requests_[1] = {static_cast<int16_t>(c.optional ? -NUMBER_INDEX : NUMBER_INDEX), 0, 0, &number_index_};
        requests_[2] = {0, 0, 0, nullptr};
        // 77 is neither a failure's -1 nor a handle given out here, so a variable the loader did
        // not touch can be told from one it set.
        customer_ = number_index_ = 77;
        int16_t result;
        try {
            result = ut_dict_open_files("TMAR", "01", requests_);
        } catch (const ProgramEnd&) {
            result = -999;
        }
        EXPECT_EQ(result, c.result);
        if (c.location == 0) {
            EXPECT_TRUE(messages_.empty());
        } else {
            ASSERT_FALSE(messages_.empty());
            EXPECT_EQ(messages_.back().location, c.location);
            EXPECT_EQ(messages_.back().number, c.number);
            if (c.text[0] != '\0') {
                EXPECT_EQ(messages_.back().text, c.text);
            }
        }
        // A file that failed is not open (its variable is untouched when the dictionary
        // itself could not be opened).
        if (result != -999) {
            EXPECT_EQ(customer_, c.location == 0 ? 77 : -1);
        }
        // The cleanup below closes the handles directly. Without this null, TearDown would close
        // the same list again.
        requests_[0].handle = nullptr;
        // A load that failed part way may have left files open, and they would use up handles in
        // the cases that follow. Closing a handle that is not open only returns an error, which is
        // ignored.
        for (int16_t h = 3; h < FILE_HANDLE_ROWS; ++h) ut_service(SVC_CLOSE, {.handle = h});
        ut_dict_clear_table();
        ut_mem_reset();
    }
}

TEST_F(DictionaryTest, FilesAfterOneThatCannotBeOpenedStayClosed) {
    build_company(customer_dictionary(), 4);
    std::filesystem::remove(path("TMAR0102.DAT"));
    requests_[0] = {-CUSTOMER_FILE, 0, 0, &customer_};
    requests_[1] = {-NUMBER_INDEX, 0, 0, &number_index_};
    // The name index file itself is intact. It gets -1 only because the loader stops at the number
    // index before it, while the customer file, opened earlier, stays open and can still be found.
    requests_[2] = {-NAME_INDEX, 0, 0, &name_index_};
    requests_[3] = {0, 0, 0, nullptr};
    EXPECT_EQ(ut_dict_open_files("TMAR", "01", requests_), -1);
    EXPECT_GE(customer_, 0);
    EXPECT_EQ(number_index_, -1);
    EXPECT_EQ(name_index_, -1);
    EXPECT_EQ(ut_dict_find_handle("TMAR", "01", CUSTOMER_FILE), customer_);
    expect_message(102, 1, "TMAR0102.DAT");
}

}  // namespace
}  // namespace data_test
