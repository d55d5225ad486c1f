// Closing a period of the posting journal: every journal record of a company dated on or
// before a day is marked done, so that the charge summary leaves it out (unless asked) and
// its Clear may delete it.
#pragma once

#include <cstdint>
#include <string>

namespace admin {

struct MarkDoneResult {
    int32_t marked = 0;       // records marked now
    int32_t already = 0;      // records in the period that were marked before
};

// `through` is MM/DD/YYYY (1900-2099). Each record is changed under its record lock, so
// stations may go on posting meanwhile. Throws SourceError for a bad date or company.
MarkDoneResult mark_journal_done(const std::string& folder, const std::string& company, const std::string& through);

// MM/DD/YYYY as a day number; throws SourceError when it is not a date of 1900-2099.
int32_t day_from_full_date(const std::string& text);

}  // namespace admin
