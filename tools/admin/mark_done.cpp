/*
 * Marks the posting journal records of one company, dated up to a given day, as done. The date
 * text becomes a day number that compares directly with the date stored in a record. The journal
 * is then walked by record number from 1 to the highest used one, and a record in use is locked,
 * read, changed if need be and unlocked before the next. A failure ends the run with a
 * SourceError, and the records marked up to then stay marked.
 */
#include "admin/mark_done.h"

#include <cstdio>
#include <cstring>
#include <filesystem>

#include "admin/company_files.h"
#include "admin/source_reader.h"
#include "data/field.h"
#include "data/record.h"
#include "receivables/receivables.h"
#include "sys/date.h"
#include "sys/service.h"

namespace admin {

int32_t day_from_full_date(const std::string& text) {
    unsigned month = 0, day = 0, year = 0;
    char end = '\0';
    if (text.size() != 10 || std::sscanf(text.c_str(), "%2u/%2u/%4u%c", &month, &day, &year, &end) != 3 || year < 1900 ||
        year > 2099)
        throw SourceError("'" + text + "' is not a date MM/DD/YYYY of 1900-2099");
    // The system's own date text carries the century in its separators.
    char own[DATE_TEXT_SIZE];
    // A slash stands for the 1900s and a point for the 2000s: 03/15/1999 becomes 03/15/99, and
    // 03/15/2024 becomes 03.15.24.
    std::snprintf(own, sizeof own, "%02u%c%02u%c%02u", month, year < 2000 ? '/' : '.', day, year < 2000 ? '/' : '.',
                  year % 100);
    const int32_t days = ut_date_to_days(own);
    // Turning the number back into text must give the same date, which refuses 02/30/2024 even
    // where the conversion would roll it into March.
    if (days <= 0 || std::strncmp(ut_date_from_days(days), own, DATE_TEXT_LENGTH) != 0)
        throw SourceError("'" + text + "' is not a day of the calendar");
    return days;
}

MarkDoneResult mark_journal_done(const std::string& folder, const std::string& company, const std::string& through) {
    const int32_t last_day = day_from_full_date(through);
    if (company.size() != 2) throw SourceError("a company code has two characters, e.g. --company 01");
    if (!std::filesystem::exists(std::filesystem::path(folder) / company_file_name("TMAR", company, "FR")))
        throw SourceError(folder + ": no company " + company + " of the receivables application here");
    // Made absolute before the files are opened, because opening them moves the tool into the
    // installation's directory, where a relative folder would lead nowhere.
    const std::string journal_path =
        (std::filesystem::absolute(folder) / company_file_name("TMAR", company, POSTING_JOURNAL_FILE)).string();
    CompanyFiles files(folder, "TMAR", company, {POSTING_JOURNAL_FILE}, 0);
    const int16_t journal = files.handle(POSTING_JOURNAL_FILE);
    if (journal < 0) throw SourceError("the posting journal of company " + company + " cannot be opened");
    const FileHeader header = read_walk_header(journal_path, journal);

    MarkDoneResult result;
    for (int32_t record = 1; record <= header.highest_used; ++record) {
        if (ut_rec_is_deleted(record, journal) != SR_RECORD_IN_USE) continue;
        // Locked while it changes, as a station changes a record: a posting station that holds
        // it is waited for.
        if (ut_rec_lock_wait(record, journal) != 0) throw SourceError("journal record " + std::to_string(record) + " cannot be locked");
        int32_t number = record;
        char done[2] = "";
        int32_t date = 0;
        int16_t status = ut_rec_access(SECTION_DATA, &number, journal, REC_READ);
        if (status == 0) {
            ut_fld_get(SECTION_DATA, JR_DONE, done, journal);
            ut_fld_get(SECTION_DATA, JR_DATE, &date, journal);
            if (date <= last_day && done[0] == 'Y') ++result.already;
            if (date <= last_day && done[0] != 'Y') {
                ut_fld_put(SECTION_DATA, JR_DONE, "Y", journal);
                status = ut_rec_access(SECTION_DATA, &number, journal, REC_WRITE);
                if (status == 0) ++result.marked;
            }
        }
        // Unlocked before the status is looked at, so that a failed read or write does not leave
        // the record locked for the stations.
        ut_rec_unlock(record, journal);
        if (status != 0) throw SourceError("journal record " + std::to_string(record) + " cannot be read or written");
    }
    return result;
}

}  // namespace admin
