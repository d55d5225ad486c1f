// The same key work in SQLite, for comparison: one WITHOUT ROWID table of (key, record
// number), prepared statements, the best settings of sqlite_settings.h, every statement on
// its own outside any transaction (so each is on disk, in the journal mode chosen, when it
// returns).
#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <string>

namespace bench {

class SqliteKeys {
public:
    // `journal_mode` is "OFF" or "WAL". The file is created afresh.
    SqliteKeys(const std::string& path, const char* journal_mode);
    ~SqliteKeys();
    SqliteKeys(const SqliteKeys&) = delete;
    SqliteKeys& operator=(const SqliteKeys&) = delete;

    void add(const uint8_t* key, int length, int32_t record);
    // The record of the key, 0 when there is none.
    int32_t find_exact(const uint8_t* key, int length);
    // The record of the first key greater than `key`, 0 when there is none.
    int32_t find_next(const uint8_t* key, int length);
    void remove(const uint8_t* key, int length);

private:
    sqlite3* db_ = nullptr;
    sqlite3_stmt* insert_ = nullptr;
    sqlite3_stmt* exact_ = nullptr;
    sqlite3_stmt* next_ = nullptr;
    sqlite3_stmt* remove_ = nullptr;
};

}  // namespace bench
