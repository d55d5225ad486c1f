// The stored forms written by the installation writers: every table read back byte by byte.
#include "admin/config_writer.h"

#include <gtest/gtest.h>

#include <cstring>

#include "data/auth.h"
#include "menu/message.h"
#include "platform/bytes.h"
#include "support/config_fixture.h"
#include "support/terminal_records.h"
#include "sys/config.h"
#include "sys/file_header.h"
#include "sys/station_record.h"

namespace {

using fixture::read_file;

// The tests here give a writer a small set of entries, read the file back and look at fixed
// offsets, so a change in the stored layout fails even if writer and reader change together.
// Records are found as number times record size. In this one, station 5 lies in record 6, and a
// station without an entry must still get a filled record.
TEST(ConfigWriter, StationRecordsAtStationPlusOne) {
    fixture::TempDir dir;
    admin::write_station_config(dir.file("UTCONFIG.DAT"), {{5, tmar_test::ansi_terminal_record("03/15/91")}});
    std::vector<uint8_t> file = read_file(dir.file("UTCONFIG.DAT"));
    ASSERT_EQ(file.size(), size_t{STATION_RECORD_SIZE} * (STATION_COUNT + 1));
    const uint8_t* station5 = file.data() + 6 * STATION_RECORD_SIZE;
    EXPECT_STREQ(reinterpret_cast<const char*>(station5 + ST_TERMINAL_NAME), "ANSI TERMINAL");
    EXPECT_STREQ(reinterpret_cast<const char*>(station5 + ST_WORKING_DATE), "03/15/91");
    EXPECT_EQ(station5[ST_VIDEO_MODE], 0);
    EXPECT_EQ(station5[ST_CURSOR_ROW_FIRST], 'Y');
    EXPECT_STREQ(reinterpret_cast<const char*>(station5 + ST_KEY_SEQUENCES), "\x1b[A");
    // Station 4 was not given to the writer, so its record must carry the name UNDEFINED.
    const uint8_t* station4 = file.data() + 5 * STATION_RECORD_SIZE;
    EXPECT_STREQ(reinterpret_cast<const char*>(station4 + ST_TERMINAL_NAME), "UNDEFINED");
}

// Looks at the record in memory, with no file written. The fields that hold control strings for
// the ANSI terminal hold single byte values here.
TEST(ConfigWriter, PcConsoleUsesVideoModeTwoAndAttributeBytes) {
    admin::Bytes record = tmar_test::pc_console_record("");
    EXPECT_EQ(record[ST_VIDEO_MODE], 2);
    EXPECT_EQ(record[ST_ATTRIBUTE_STRINGS], 0x07);
    EXPECT_EQ(record[ST_HORIZONTAL_LINE], 0xc4);
    EXPECT_EQ(record[ST_KEY_SEQUENCES], 0x80);
}

// Entries take records in the order given, from record 1 on: UTIL is 1 and TMAR 2. With the header
// as record 0 that makes three records.
TEST(ConfigWriter, ApplicationTableHoldsCompanyPerStation) {
    fixture::TempDir dir;
    admin::ApplicationEntry tmar{"TMAR", {}};
    tmar.companies[3] = "01";
    admin::write_application_table(dir.file("UTAPPLTB.DAT"), {{"UTIL", {}}, tmar});
    std::vector<uint8_t> file = read_file(dir.file("UTAPPLTB.DAT"));
    ASSERT_EQ(file.size(), size_t{APPL_RECORD_SIZE} * 3);
    EXPECT_EQ(tmar::get_be32(file.data() + FH_HIGHEST_USED), 2u);
    const uint8_t* record = file.data() + 2 * APPL_RECORD_SIZE;
    EXPECT_STREQ(reinterpret_cast<const char*>(record), "TMAR");
    // Station 3's company lies at bytes 14-16 of the record.
    EXPECT_EQ(std::memcmp(record + 14, "01", 3), 0);
}

// A message is stored in the record of its own number, and its further lines go behind the highest
// message. With 62 as the highest, the second line of message 31 lands in record 63, and the file
// has 64 records counting the header.
TEST(ConfigWriter, MessageContinuationLinesAreLinkedAfterTheLastMessage) {
    fixture::TempDir dir;
    admin::write_message_file(dir.file("UTMESSAG.DAT"),
                              {{31, 'E', 'W', {"File is full: %s", "Make room first."}}, {62, 'E', '-', {"Invalid entry"}}});
    std::vector<uint8_t> file = read_file(dir.file("UTMESSAG.DAT"));
    ASSERT_EQ(file.size(), size_t{MESSAGE_RECORD_SIZE} * 64);
    // The header count stays at the last message, 62, although record 63 holds a continuation
    // line.
    EXPECT_EQ(tmar::get_be32(file.data() + FH_HIGHEST_USED), 62u);
    const uint8_t* message = file.data() + 31 * MESSAGE_RECORD_SIZE;
    EXPECT_EQ(message[MR_TYPE], 'E');
    EXPECT_EQ(message[MR_DISPLAY], 'W');
    // Counts the first line too, so two lines give 2 with one linked record.
    EXPECT_EQ(message[MR_LINE_COUNT], 2);
    EXPECT_STREQ(reinterpret_cast<const char*>(message + MR_TEXT), "File is full: %s");
    // An ASSERT, because the record read next is the one this link must point to.
    ASSERT_EQ(tmar::get_be32(message + MR_NEXT), 63u);
    const uint8_t* more = file.data() + 63 * MESSAGE_RECORD_SIZE;
    EXPECT_STREQ(reinterpret_cast<const char*>(more + MR_TEXT), "Make room first.");
    // A link of 0 ends the chain; record 0 is the header and cannot be a continuation line.
    EXPECT_EQ(tmar::get_be32(more + MR_NEXT), 0u);
}

// Three records: the names in record 0, one byte per program path in record 1 and two bytes per
// code in record 2.
TEST(ConfigWriter, CompanyFileRecords) {
    fixture::TempDir dir;
    admin::CompanyEntry company{"01", "Harbor Point", "Receivables 2", {}, {}};
    company.program_paths[17] = 1;
    company.codes[17] = 123;
    // The two bytes differ, so a code stored low byte first would read back as 0x3412 and fail.
    company.codes[100] = 0x1234;
    admin::write_company_file(dir.file("TMAR01DS.DAT"), company);
    std::vector<uint8_t> file = read_file(dir.file("TMAR01DS.DAT"));
    ASSERT_EQ(file.size(), size_t{COMPANY_RECORD_SIZE} * 3);
    EXPECT_STREQ(reinterpret_cast<const char*>(file.data() + CR_NAME), "Harbor Point");
    EXPECT_STREQ(reinterpret_cast<const char*>(file.data() + CR_EDITION), "Receivables 2");
    EXPECT_EQ(file[COMPANY_RECORD_SIZE + 17], 1);
    const uint8_t* codes = file.data() + 2 * COMPANY_RECORD_SIZE;
    // Code n lies at byte 2 * n with the high byte first: code 17 at 34, code 100 at 200.
    EXPECT_EQ(tmar::get_be16(codes + 34), 123);
    EXPECT_EQ(tmar::get_be16(codes + 200), 0x1234);
}

}  // namespace
