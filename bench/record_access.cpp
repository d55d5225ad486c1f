// Record access against SQLite on the same machine and the same keys: adding records (with
// one key index kept in step), reading a record by number, writing it back unchanged in its
// key (under the record's lock, as programs write), and deleting a record and adding it again.
// SQLite gets a table with an index on the key (records are reached by number and by key, as
// ours), prepared statements, the best settings of sqlite_settings.h and one statement per
// operation outside any transaction, in journal modes OFF and WAL: as with our files, every
// operation is on disk (in the operating system's cache) when it returns. The engines run
// interleaved, each on fresh files per repetition, and the medians are printed.
//
// Usage: bench_record_access [largest N]   (N = 10^4, 10^5, 10^6 up to the largest; default 10^6)
#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <numeric>
#include <random>
#include <string>
#include <vector>

#include "admin/file_builder.h"
#include "data/dictionary.h"
#include "data/field.h"
#include "data/record.h"
#include "host/program.h"
#include "support/sqlite_settings.h"
#include "support/syscall_count.h"
#include "support/table.h"
#include "sys/memory.h"

namespace {

namespace fs = std::filesystem;

constexpr uint16_t RECORD_LENGTH = 64;
constexpr uint16_t NODE_SIZE = 512;
constexpr int16_t KEY_LENGTH = 14;  // 10 key bytes and the record number
constexpr int PAYLOAD = 50;
// Reads, writes and delete/re-adds are timed over this many operations at most.
constexpr size_t SAMPLE = 100000;
// Delete/re-adds are timed over this many pairs at most: each re-add scans for a free record
// from the file's next-free hint, which after random deletes lies far below the record freed.
constexpr size_t DELETE_SAMPLE = 5000;
// Operations per traced run when counting system calls.
constexpr int COUNTED = 200;

double seconds_of(const std::function<void()>& work) {
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

std::string key_text(uint32_t n) {
    char key[16];
    std::snprintf(key, sizeof key, "K%09u", n);
    return key;
}

void fail(const char* what) {
    std::fprintf(stderr, "bench_record_access: %s\n", what);
    std::exit(1);
}

// Our engine: file 1 (64-byte records, a 10-byte primary key) with its index file 2.
class OurRecords {
public:
    OurRecords(const fs::path& directory, int32_t capacity) {
        std::vector<data_files::Record> paths(2, data_files::Record(52, 0));
        ut_rec_header_to_bytes({2, 1, 1, 1}, paths[0].data());
        const std::string prefix = directory.string() + "/";
        std::memcpy(paths[1].data(), prefix.c_str(), std::min<size_t>(prefix.size(), 51));
        if (!data_files::write_records((directory / "UTPATHTB.DAT").string(), paths, 52)) fail("path table");

        data_files::FileSpec data;
        data.number = 1;
        data.record_length = RECORD_LENGTH;
        data.links = {{2, 'P'}};
        data.sections = {{1, {{1, 'L', 4}}}, {2, {{1, 'T', 10, 'P'}, {2, 'T', PAYLOAD}, {3, 'L', 4}}}};
        data_files::FileSpec index;
        index.number = 2;
        index.kind = 'K';
        index.record_length = NODE_SIZE;
        index.sections = {{1, {{1, 'T', 10}}}};
        data_files::DictionarySpec dictionary;
        dictionary.files = {data, index};
        if (!data_files::write_dictionary((directory / "TMAR01FR.DAT").string(), dictionary)) fail("dictionary");
        if (!data_files::write_data_file((directory / "TMAR0101.DAT").string(), RECORD_LENGTH, capacity))
            fail("data file");
        const int16_t max_keys = static_cast<int16_t>((NODE_SIZE - 6) / (KEY_LENGTH + 4) / 2 * 2);
        if (!data_files::write_key_index_file((directory / "TMAR0102.DAT").string(), NODE_SIZE, capacity, KEY_LENGTH,
                                              max_keys, 12))
            fail("index file");

        requests_[0] = {1, 0, 0, &data_};
        requests_[1] = {2, 0, 0, &index_};
        requests_[2] = {0, 0, 0, nullptr};
        if (ut_dict_open_files("TMAR", "01", requests_) != 0) fail("open");
    }
    ~OurRecords() {
        ut_dict_close_files(requests_);
        ut_mem_reset();
    }

    int32_t add(const std::string& key, int32_t value) {
        fill(key, value);
        int32_t record = 0;
        if (ut_rec_access(SECTION_DATA, &record, data_, REC_ADD) != 0) fail("add");
        return record;
    }
    void read(int32_t record) {
        if (ut_rec_access(SECTION_DATA, &record, data_, REC_READ_WAIT) != 0) fail("read");
    }
    // The buffer is filled with the record's own fields (as a program would have read them),
    // so the write changes no key and touches no index. The record is locked around the
    // write, as every program that changes a record holds it.
    void write(int32_t record, const std::string& key, int32_t value) {
        fill(key, value);
        if (ut_rec_lock_wait(record, data_) != 0) fail("lock");
        const int16_t written = ut_rec_access(SECTION_DATA, &record, data_, REC_WRITE);
        ut_rec_unlock(record, data_);
        if (written != 0) fail("write");
    }
    int32_t delete_and_add(int32_t record, const std::string& key) {
        if (ut_rec_access(SECTION_DATA, &record, data_, REC_DELETE) != 0) fail("delete");
        return add(key, record);
    }

private:
    void fill(const std::string& key, int32_t value) {
        ut_fld_put(SECTION_DATA, 1, key.c_str(), data_);
        ut_fld_put(SECTION_DATA, 2, "PAYLOAD OF THE RECORD", data_);
        ut_fld_put(SECTION_DATA, 3, &value, data_);
    }

    int16_t data_ = -1;
    int16_t index_ = -1;
    FileRequest requests_[3] = {};
};

// The same records in SQLite.
class SqliteRecords {
public:
    SqliteRecords(const fs::path& file, const char* journal_mode) {
        if (sqlite3_open(file.string().c_str(), &db_) != SQLITE_OK) fail("sqlite open");
        bench::sqlite_best_settings(db_, journal_mode);
        exec("CREATE TABLE records (id INTEGER PRIMARY KEY, key BLOB NOT NULL, payload BLOB, value INTEGER)");
        exec("CREATE INDEX records_key ON records (key)");
        insert_ = prepare("INSERT INTO records (key, payload, value) VALUES (?, ?, ?)");
        select_ = prepare("SELECT key, payload, value FROM records WHERE id = ?");
        update_ = prepare("UPDATE records SET value = ? WHERE id = ?");
        delete_ = prepare("DELETE FROM records WHERE id = ?");
    }
    ~SqliteRecords() {
        for (sqlite3_stmt* s : {insert_, select_, update_, delete_}) sqlite3_finalize(s);
        sqlite3_close(db_);
    }

    int32_t add(const std::string& key, int32_t value) {
        sqlite3_bind_blob(insert_, 1, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
        sqlite3_bind_blob(insert_, 2, "PAYLOAD OF THE RECORD", 21, SQLITE_STATIC);
        sqlite3_bind_int(insert_, 3, value);
        step(insert_);
        return static_cast<int32_t>(sqlite3_last_insert_rowid(db_));
    }
    void read(int32_t record) {
        sqlite3_bind_int(select_, 1, record);
        if (sqlite3_step(select_) != SQLITE_ROW) fail("sqlite read");
        sqlite3_reset(select_);
    }
    void write(int32_t record, const std::string&, int32_t value) {
        sqlite3_bind_int(update_, 1, value);
        sqlite3_bind_int(update_, 2, record);
        step(update_);
    }
    int32_t delete_and_add(int32_t record, const std::string& key) {
        sqlite3_bind_int(delete_, 1, record);
        step(delete_);
        return add(key, record);
    }

private:
    void exec(const char* sql) {
        if (sqlite3_exec(db_, sql, nullptr, nullptr, nullptr) != SQLITE_OK) fail(sql);
    }
    sqlite3_stmt* prepare(const char* sql) {
        sqlite3_stmt* statement = nullptr;
        if (sqlite3_prepare_v2(db_, sql, -1, &statement, nullptr) != SQLITE_OK) fail(sql);
        return statement;
    }
    void step(sqlite3_stmt* statement) {
        if (sqlite3_step(statement) != SQLITE_DONE) fail("sqlite step");
        sqlite3_reset(statement);
    }

    sqlite3* db_ = nullptr;
    sqlite3_stmt* insert_ = nullptr;
    sqlite3_stmt* select_ = nullptr;
    sqlite3_stmt* update_ = nullptr;
    sqlite3_stmt* delete_ = nullptr;
};

struct Figures {
    double add = 0, read = 0, write = 0, delete_and_add = 0;  // microseconds per operation
    double add_calls = 0, read_calls = 0, write_calls = 0, delete_and_add_calls = 0;
};

// Runs the four kinds of work on `engine`: N adds in random key order, then reads, writes and
// delete/re-adds of records chosen at random. Each kind's system calls are counted right after
// its timing, in a traced run of the same work (its changes to the files stay).
template <class Engine>
Figures measure(Engine& engine, size_t n, const std::vector<uint32_t>& keys, bool count_calls) {
    Figures f;
    std::vector<int32_t> records(n);
    auto per_operation = [](int64_t calls) { return calls < 0 ? -1.0 : static_cast<double>(calls) / COUNTED; };
    // Uncounted repetitions still make the counted runs' changes, so every run does the same.
    auto count_system_calls = [&](const std::function<void()>& work) -> int64_t {
        if (count_calls) return bench::count_system_calls(work);
        work();
        return -1;
    };
    f.add = seconds_of([&] {
                for (size_t i = 0; i < n; ++i) records[i] = engine.add(key_text(keys[i]), static_cast<int32_t>(i));
            }) * 1e6 / static_cast<double>(n);
    const auto fresh = static_cast<uint32_t>(n) * 2;
    f.add_calls = per_operation(count_system_calls([&] {
        for (int i = 0; i < COUNTED; ++i) engine.add(key_text(fresh + static_cast<uint32_t>(i)), i);
    }));

    std::mt19937 random(42);
    std::vector<size_t> picks(std::min(n, SAMPLE));
    for (size_t& p : picks) p = random() % n;
    auto pick = [&](int i) { return picks[static_cast<size_t>(i) % picks.size()]; };
    f.read = seconds_of([&] {
                 for (size_t p : picks) engine.read(records[p]);
             }) * 1e6 / static_cast<double>(picks.size());
    f.read_calls = per_operation(count_system_calls([&] {
        for (int i = 0; i < COUNTED; ++i) engine.read(records[pick(i)]);
    }));
    f.write = seconds_of([&] {
                  for (size_t p : picks) engine.write(records[p], key_text(keys[p]), static_cast<int32_t>(p));
              }) * 1e6 / static_cast<double>(picks.size());
    f.write_calls = per_operation(count_system_calls([&] {
        for (int i = 0; i < COUNTED; ++i) engine.write(records[pick(i)], key_text(keys[pick(i)]), i);
    }));
    const size_t pairs = std::min(picks.size(), DELETE_SAMPLE);
    f.delete_and_add = seconds_of([&] {
                           for (size_t i = 0; i < pairs; ++i)
                               records[picks[i]] = engine.delete_and_add(records[picks[i]], key_text(keys[picks[i]]));
                       }) * 1e6 / static_cast<double>(pairs);
    f.delete_and_add_calls = per_operation(count_system_calls([&] {
        for (int i = 0; i < COUNTED; ++i) records[pick(i)] = engine.delete_and_add(records[pick(i)], key_text(keys[pick(i)]));
    }));
    return f;
}

Figures medians(const std::vector<Figures>& runs) {
    auto of = [&](double Figures::*member) { return bench::median_of(runs, member); };
    Figures m = runs.front();  // the call counts of the first, counted repetition
    m.add = of(&Figures::add);
    m.read = of(&Figures::read);
    m.write = of(&Figures::write);
    m.delete_and_add = of(&Figures::delete_and_add);
    return m;
}

void print(size_t n, const Figures& ours, const Figures& theirs, const char* journal_mode) {
    const std::string size = " " + std::string(n == 10000 ? "10^4" : n == 100000 ? "10^5" : n == 1000000 ? "10^6" : std::to_string(n));
    const std::string form = std::string("rowid + index, ") + journal_mode;
    bench::print_row("record add" + size, ours.add, form, theirs.add, ours.add_calls, theirs.add_calls);
    bench::print_row("record read" + size, ours.read, form, theirs.read, ours.read_calls, theirs.read_calls);
    bench::print_row("record write (locked)" + size, ours.write, form, theirs.write, ours.write_calls, theirs.write_calls);
    bench::print_row("record delete+re-add" + size, ours.delete_and_add, form, theirs.delete_and_add,
                     ours.delete_and_add_calls, theirs.delete_and_add_calls);
}

}  // namespace

int main(int argc, char** argv) {
    const size_t largest = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 1000000;
    std::snprintf(g_program.application, sizeof g_program.application, "TMAR");
    std::snprintf(g_program.company, sizeof g_program.company, "01");
    if (!bench::table_only())
        std::printf("Record access against SQLite (records of %d bytes, keys of 10 bytes, one index of %d-byte nodes).\n",
                    RECORD_LENGTH, NODE_SIZE);
    bench::print_table_heading();
    std::random_device seed;
    const fs::path base = fs::temp_directory_path() / ("tmar-record-bench-" + std::to_string(seed()));
    const fs::path previous = fs::current_path();
    const char* const modes[] = {"", "OFF", "WAL"};
    for (size_t n = 10000; n <= largest; n *= 10) {
        std::vector<uint32_t> keys(n);
        std::iota(keys.begin(), keys.end(), 0u);
        std::shuffle(keys.begin(), keys.end(), std::mt19937(7));
        const auto capacity = static_cast<int32_t>(n + n / 10 + 2 * COUNTED);
        std::vector<Figures> runs[3];
        bench::interleave(3, [&](size_t engine, int repetition) {
            const fs::path directory = base / std::to_string(engine);
            fs::remove_all(directory);
            fs::create_directories(directory);
            fs::current_path(directory);  // AUSER unset: the dictionary is looked for here
            if (engine == 0) {
                OurRecords records(directory, capacity);
                runs[0].push_back(measure(records, n, keys, repetition == 0));
            } else {
                SqliteRecords records(directory / "records.db", modes[engine]);
                runs[engine].push_back(measure(records, n, keys, repetition == 0));
            }
            fs::current_path(previous);
            fs::remove_all(directory);
        });
        const Figures ours = medians(runs[0]);
        print(n, ours, medians(runs[1]), "OFF");
        print(n, ours, medians(runs[2]), "WAL");
    }
    fs::remove_all(base);
    return 0;
}
