// SQLite in its best reasonable form for work on one machine: the journal mode chosen,
// synchronous=OFF (our files do not sync either), a page cache that holds the whole working
// set and the database file mapped into memory, so that its reads are no system calls.
#pragma once

#include <sqlite3.h>

namespace bench {

// Exits the benchmark when a setting is refused.
void sqlite_best_settings(sqlite3* db, const char* journal_mode);

}  // namespace bench
