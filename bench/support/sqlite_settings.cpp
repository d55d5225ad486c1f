#include "support/sqlite_settings.h"

#include <cstdio>
#include <cstdlib>
#include <string>

namespace bench {

void sqlite_best_settings(sqlite3* db, const char* journal_mode) {
    // 512 MB of cache (the figure is in KiB when negative) and of mapping: more than the
    // largest file any benchmark makes.
    const std::string pragmas = std::string("PRAGMA journal_mode=") + journal_mode +
                                "; PRAGMA synchronous=OFF; PRAGMA cache_size=-524288; PRAGMA mmap_size=536870912;"
                                " PRAGMA temp_store=MEMORY;";
    if (sqlite3_exec(db, pragmas.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK) {
        std::fprintf(stderr, "sqlite: settings: %s\n", sqlite3_errmsg(db));
        std::exit(2);
    }
}

}  // namespace bench
