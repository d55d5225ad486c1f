/*
 * Opens, prepares and closes a SQLite database for the benchmarks, ending the process with exit
 * code 2 as soon as a checked call fails, so callers need no error paths of their own.
 */
#include "support/sqlite_database.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>

namespace bench {

void sqlite_check(int result, sqlite3* db, const char* what) {
    if (result == SQLITE_OK || result == SQLITE_DONE || result == SQLITE_ROW) return;
    std::fprintf(stderr, "sqlite: %s: %s\n", what, sqlite3_errmsg(db));
    std::exit(2);
}

sqlite3* sqlite_open(const std::string& path, bool fresh) {
    // A journal left by an earlier run could otherwise be applied to the new file; removing a file
    // that does not exist is no error.
    if (fresh)
        for (const char* suffix : {"", "-wal", "-shm", "-journal"}) std::filesystem::remove(path + suffix);
    sqlite3* db = nullptr;
    sqlite_check(sqlite3_open(path.c_str(), &db), db, "open");
    return db;
}

void sqlite_prepare_all(sqlite3* db, const char* const* sql, size_t count, sqlite3_stmt** statements) {
    for (size_t s = 0; s < count; ++s) sqlite_check(sqlite3_prepare_v2(db, sql[s], -1, &statements[s], nullptr), db, sql[s]);
}

void sqlite_close(sqlite3* db, sqlite3_stmt* const* statements, size_t count) {
    // Statements go first, because sqlite3_close refuses a connection that still has some.
    for (size_t s = 0; s < count; ++s) sqlite3_finalize(statements[s]);
    sqlite3_close(db);
}

}  // namespace bench
