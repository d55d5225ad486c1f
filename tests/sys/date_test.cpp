// Day numbers both ways across the two centuries, and the normalisation of typed dates.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "sys/date.h"
#include "sys/station_record.h"

namespace {

// The table is used in both directions, so each text must be exactly what ut_date_from_days
// writes: two digits per part, slashes for the first century and dots for the second.
struct DayCase {
    const char* text;
    int32_t days;
};

// Dates whose day numbers follow from the calendar: 1900 has a 29 February, 2000 has none.
constexpr DayCase DAY_CASES[] = {
    {"01/01/00", 1},      {"02/28/00", 59},     {"02/29/00", 60},     {"03/01/00", 61},
    {"12/31/00", 366},    {"01/01/01", 367},    {"01/01/04", 1462},   {"02/29/04", 1521},
    {"03/01/04", 1522},   {"12/31/99", 36525},  {"01.01.00", 36526},  {"02.28.00", 36584},
    {"03.01.00", 36585},  {"12.31.00", 36890},  {"01.01.04", 37986},  {"02.29.04", 38045},
    {"03.01.04", 38046},  {"12.31.99", 73049},  {"07/04/88", 32328},  {"07.04.05", 38536},
};

TEST(DayNumbers, TextToDaysMatchesTheCalendar) {
    // Day 1 is 01/01/00. The first century has 25 leap years, so 12/31/99 is 100 * 365 + 25 =
    // 36525; the second has 24, so 12.31.99 is 36525 + 36524 = 73049.
    for (const auto& c : DAY_CASES) EXPECT_EQ(ut_date_to_days(c.text), c.days) << c.text;
}

TEST(DayNumbers, DaysToTextMatchesTheCalendar) {
    for (const auto& c : DAY_CASES) EXPECT_STREQ(ut_date_from_days(c.days), c.text) << c.days;
}

TEST(DayNumbers, EveryDayRoundTrips) {
    for (int32_t day = 1; day <= DATE_LAST_DAY; ++day) {
        // The text is copied because the returned buffer belongs to ut_date_from_days. The
        // assertion ends the loop at the first wrong day instead of reporting thousands.
        const std::string text = ut_date_from_days(day);
        ASSERT_EQ(ut_date_to_days(text.c_str()), day) << text;
    }
}

TEST(DayNumbers, OutOfRangeDaysGiveTheEmptyOrTheLastDate) {
    EXPECT_STREQ(ut_date_from_days(0), "00/00/00");
    EXPECT_STREQ(ut_date_from_days(-5), "00/00/00");
    // 73050 is one day past the last date, so it is held at 12.31.99 and does not wrap round.
    EXPECT_STREQ(ut_date_from_days(73050), "12.31.99");
    EXPECT_STREQ(ut_date_from_days(80000), "12.31.99");
}

TEST(DayNumbers, TheResultBufferIsReusedByTheNextCall) {
    const char* first = ut_date_from_days(1);
    const char* second = ut_date_from_days(36526);
    // Both pointers name one buffer, so first now reads as the second date. A caller that needs
    // two dates at once must copy the first.
    EXPECT_EQ(first, second);
    EXPECT_STREQ(first, "01.01.00");
}

class DateEntry : public ::testing::Test {
protected:
    // A zeroed record means no working date. Clearing it again afterwards keeps a date set here
    // from reaching other tests.
    void SetUp() override { std::memset(g_station_record, 0, sizeof g_station_record); }
    void TearDown() override { std::memset(g_station_record, 0, sizeof g_station_record); }
    static void set_working_date(const char* text) {
        std::memcpy(g_station_record + ST_WORKING_DATE, text, std::strlen(text) + 1);
    }
    static std::string check(const char* typed) {
        // strncpy adds no NUL when the typed text fills the whole length, so the zeros written
        // first end the string. The check returns 0 for refused entries too; a refusal shows only
        // as 00/00/00 in g_date_entry.
        std::memset(g_date_entry, 0, sizeof g_date_entry);
        std::strncpy(g_date_entry, typed, DATE_TEXT_LENGTH);
        EXPECT_EQ(ut_date_check(), 0);
        return g_date_entry;
    }
};

struct EntryCase {
    const char* working;
    const char* typed;
    const char* result;
};

// Four digits take year and divider from the working date, so 0704 under 01.15.05 becomes
// 07.04.05. A typed divider is kept and only the year is filled in: 07.04 under 01/15/88 gives
// 07.04.88. A lone dot repeats the working date. The divider also decides leap years, so 0229 is
// valid under 01/15/00 but refused under 01.15.00.
constexpr EntryCase ENTRY_CASES[] = {
    {"01/15/88", "0704", "07/04/88"},      {"01.15.05", "0704", "07.04.05"},
    {"01/15/88", "07/04", "07/04/88"},     {"01/15/88", "07.04", "07.04.88"},
    {"01/15/88", "070489", "07/04/89"},    {"01.15.05", "070489", "07.04.89"},
    {"01/15/88", "07.04.05", "07.04.05"},  {"01/15/88", ".", "01/15/88"},
    {"01.15.05", ".", "01.15.05"},         {"01/15/88", "13/01/88", "00/00/00"},
    {"01/15/88", "04/31/88", "00/00/00"},  {"01/15/88", "00/10/88", "00/00/00"},
    {"01/15/88", "01/00/88", "00/00/00"},  {"01/15/88", "02/29/00", "02/29/00"},
    {"01/15/88", "02.29.00", "00/00/00"},  {"01/15/88", "02.29.04", "02.29.04"},
    {"01/15/88", "02/29/03", "00/00/00"},  {"01/15/88", "7/4/88", "07/04/88"},
    {"01/15/88", "1/2/88", "01/02/88"},    {"01/15/88", "123", "00/00/00"},
    {"01/15/88", "", "00/00/00"},          {"01/15/88", "AB/CD/EF", "00/00/00"},
    {"01/15/88", "12.31.99", "12.31.99"},  {"01/15/88", "0229", "02/29/88"},
    {"01.15.00", "0229", "00/00/00"},      {"01/15/00", "0229", "02/29/00"},
    {"01/15/88", "0704    ", "07/04/88"},  {"01/15/88", "07/04   ", "07/04/88"},
    {"01/15/88", "01011988", "00/00/00"},  {"01/15/88", "01-01-88", "01-01-88"},
    {"01/15/88", "12.25", "12.25.88"},     {"01/15/88", "       ", "00/00/00"},
};

TEST_F(DateEntry, TypedDatesAreCompletedFromTheWorkingDate) {
    for (const auto& c : ENTRY_CASES) {
        set_working_date(c.working);
        EXPECT_EQ(check(c.typed), c.result) << c.typed << " with working date " << c.working;
    }
}

TEST_F(DateEntry, AnyDividerButADigitIsKeptAndReadBack) {
    set_working_date("01/15/88");
    EXPECT_EQ(check("01-01-88"), "01-01-88");
    // A dash counts as the first century, like a slash.
    EXPECT_EQ(ut_date_to_days(g_date_entry), ut_date_to_days("01/01/88"));
}

TEST_F(DateEntry, WithoutAWorkingDateAShortEntryStaysInTheFirstCentury) {
    // The year falls back to 00 and the divider to a slash.
    EXPECT_EQ(check("0704"), "07/04/00");
    EXPECT_EQ(check("070488"), "07/04/88");
}

}  // namespace
