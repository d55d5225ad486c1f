// What every SQLite side of the benchmarks does the same way: opening the database (fresh
// when the run creates it), preparing its statements, stopping the benchmark when a call
// fails, running a prepared statement with its values, and closing.
#pragma once

#include <sqlite3.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <type_traits>

namespace bench {

// Exits the benchmark with SQLite's message unless the result is OK, DONE or ROW.
void sqlite_check(int result, sqlite3* db, const char* what);

// Opens the database at `path`; `fresh`: the file and its journals are removed first.
sqlite3* sqlite_open(const std::string& path, bool fresh);

// Prepares sql[n] into statements[n], n < count.
void sqlite_prepare_all(sqlite3* db, const char* const* sql, size_t count, sqlite3_stmt** statements);
// Finalizes the statements and closes the database.
void sqlite_close(sqlite3* db, sqlite3_stmt* const* statements, size_t count);

// Binds the values in order and runs the statement; the first column of a row, else 0.
template <typename... Values>
int64_t sqlite_run(sqlite3* db, sqlite3_stmt* statement, Values... values) {
    int index = 0;
    [[maybe_unused]] auto bind = [&](auto value) {  // unused by statements without values
        ++index;
        if constexpr (std::is_floating_point_v<decltype(value)>) sqlite3_bind_double(statement, index, value);
        else sqlite3_bind_int64(statement, index, static_cast<sqlite3_int64>(value));
    };
    (bind(values), ...);
    const int result = sqlite3_step(statement);
    sqlite_check(result, db, sqlite3_sql(statement));
    const int64_t value = result == SQLITE_ROW ? sqlite3_column_int64(statement, 0) : 0;
    sqlite3_reset(statement);
    return value;
}

}  // namespace bench
