// Key index against SQLite on the same keys and the same disk: microseconds per add, exact
// find, next find and remove for 10^4, 10^5 and 10^6 keys of 10 bytes, the ratio, and the
// system calls each operation makes; then 1 to 16 stations adding to one index at once.
//
// Every operation of either engine is on its own and on disk (in the page cache) when it
// returns: our index writes through at once; SQLite keeps the keys in a WITHOUT ROWID table
// with its best settings and runs each statement outside any transaction, once with
// journal_mode=OFF and once with WAL. The finds and removes are timed over a random sample of
// at most 10^5 keys of the full index. The engines run interleaved, each on a fresh file per
// repetition, and the medians are printed.
#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "data/dictionary.h"
#include "data/key_index.h"
#include "data/key_index_create.h"
#include "platform/bytes.h"
#include "support/sqlite_keys.h"
#include "support/stations.h"
#include "support/syscall_count.h"
#include "support/table.h"
#include "sys/service.h"

namespace {

constexpr int KEY_LENGTH = 10;          // 6 bytes of key value, 4 of record number
constexpr int16_t NODE_SIZE = 512;      // a realistic index record: M = 36
constexpr int SAMPLE_LIMIT = 100000;
constexpr int COUNTED_OPERATIONS = 1000;

using Key = std::array<uint8_t, KEY_LENGTH>;

Key make_key(uint64_t value, int32_t record) {
    Key key{};
    for (int i = 0; i < 6; ++i) key[static_cast<size_t>(i)] = static_cast<uint8_t>(value >> (8 * (5 - i)));
    tmar::put_be32s(key.data() + 6, record);
    return key;
}

int32_t record_of(const Key& key) { return tmar::get_be32s(key.data() + 6); }

double microseconds_per(size_t count, const std::function<void(size_t)>& operation) {
    auto begin = std::chrono::steady_clock::now();
    for (size_t i = 0; i < count; ++i) operation(i);
    std::chrono::duration<double, std::micro> spent = std::chrono::steady_clock::now() - begin;
    return spent.count() / static_cast<double>(count);
}

[[noreturn]] void fail(const char* what, long detail) {
    std::fprintf(stderr, "key index benchmark: %s (%ld)\n", what, detail);
    std::exit(1);
}

int16_t create_index(const std::string& path, int32_t keys) {
    std::filesystem::remove(path);  // each repetition on a fresh file
    std::string name = path;
    int16_t handle = -1;
    if (ut_service(SVC_CREATE, {.name = name.data(), .mode = 0, .handle_out = &handle}) != SR_OK) fail("create", 0);
    g_file_handle_table[handle].record_length = NODE_SIZE;
    int16_t max_keys = ut_key_max_keys(NODE_SIZE, KEY_LENGTH);
    KeyIndexShape shape{NODE_SIZE, KEY_LENGTH, max_keys, 12, ut_key_capacity_for(keys, max_keys)};
    if (ut_key_format(handle, shape) != SR_OK) fail("format", 0);
    return handle;
}

int16_t open_index(const std::string& path) {
    std::string name = path;
    int16_t handle = -1;
    if (ut_service(SVC_OPEN, {.name = name.data(), .mode = 0, .handle_out = &handle}) != SR_OK) fail("open", 0);
    g_file_handle_table[handle].record_length = NODE_SIZE;
    return handle;
}

// Microseconds per operation of one engine over one key set; syscalls per operation for ours.
struct Figures {
    double add = 0, exact = 0, next = 0, remove = 0;
    double add_calls = -1, exact_calls = -1, next_calls = -1, remove_calls = -1;
};

// The keys in the order they are added, the sample searched and removed, and for each sample
// key the key that follows it in key order (what a next find must answer).
struct Workload {
    std::vector<Key> keys;
    std::vector<Key> sample;
    std::vector<int32_t> following;
    std::vector<Key> extra;  // keys not in the index, added and removed again while counting
};

Workload make_workload(size_t count, std::mt19937_64& random) {
    Workload w;
    for (size_t i = 0; i < count; ++i) w.keys.push_back(make_key(random() & 0xFFFFFFFFFFFF, static_cast<int32_t>(i + 1)));
    std::vector<Key> sorted = w.keys;
    std::sort(sorted.begin(), sorted.end());
    std::vector<size_t> positions(count);
    for (size_t i = 0; i < count; ++i) positions[i] = i;
    std::shuffle(positions.begin(), positions.end(), random);
    positions.resize(std::min<size_t>(count, SAMPLE_LIMIT));
    for (size_t at : positions) {
        w.sample.push_back(sorted[at]);
        w.following.push_back(at + 1 < count ? record_of(sorted[at + 1]) : 0);
    }
    for (int i = 0; i < COUNTED_OPERATIONS; ++i)
        w.extra.push_back(make_key(random() & 0xFFFFFFFFFFFF, static_cast<int32_t>(count + 1 + static_cast<size_t>(i))));
    return w;
}

double calls_per(const std::function<void()>& work) {
    int64_t calls = bench::count_system_calls(work);
    return calls < 0 ? -1 : static_cast<double>(calls) / COUNTED_OPERATIONS;
}

Figures run_ours(const Workload& w, const std::string& directory, bool count_calls) {
    int16_t handle = create_index(directory + "INDEX.DAT", static_cast<int32_t>(w.keys.size() + w.extra.size()));
    Figures f;
    f.add = microseconds_per(w.keys.size(), [&](size_t i) {
        int16_t result = ut_key_add(w.keys[i].data(), handle);
        if (result != 0) fail("add", result);
    });
    f.exact = microseconds_per(w.sample.size(), [&](size_t i) {
        Key key = w.sample[i];
        if (ut_key_find(key.data(), KEY_LENGTH, KEY_EXACT, handle) != record_of(w.sample[i])) fail("find exact", long(i));
    });
    f.next = microseconds_per(w.sample.size(), [&](size_t i) {
        Key key = w.sample[i];
        int32_t found = ut_key_find(key.data(), KEY_LENGTH, KEY_NEXT, handle);
        if ((found < 0 ? 0 : found) != w.following[i]) fail("find next", long(i));
    });
    size_t counted = std::min<size_t>(COUNTED_OPERATIONS, w.sample.size());
    if (count_calls) {
    f.exact_calls = calls_per([&] {
        for (size_t i = 0; i < COUNTED_OPERATIONS; ++i) {
            Key key = w.sample[i % counted];
            ut_key_find(key.data(), KEY_LENGTH, KEY_EXACT, handle);
        }
    });
    f.next_calls = calls_per([&] {
        for (size_t i = 0; i < COUNTED_OPERATIONS; ++i) {
            Key key = w.sample[i % counted];
            ut_key_find(key.data(), KEY_LENGTH, KEY_NEXT, handle);
        }
    });
    // Added in one traced run, removed in the next: the index holds its keys again after.
    f.add_calls = calls_per([&] {
        for (const Key& key : w.extra) ut_key_add(key.data(), handle);
    });
    f.remove_calls = calls_per([&] {
        for (const Key& key : w.extra) ut_key_remove(key.data(), handle);
    });
    }
    f.remove = microseconds_per(w.sample.size(), [&](size_t i) {
        int16_t result = ut_key_remove(w.sample[i].data(), handle);
        if (result != 0) fail("remove", result);
    });
    ut_service(SVC_CLOSE, {.handle = handle});
    return f;
}

Figures run_sqlite(const Workload& w, const std::string& directory, const char* journal_mode, bool count_calls) {
    bench::SqliteKeys db(directory + "keys-" + journal_mode + ".sqlite", journal_mode);
    Figures f;
    f.add = microseconds_per(w.keys.size(), [&](size_t i) { db.add(w.keys[i].data(), KEY_LENGTH, record_of(w.keys[i])); });
    f.exact = microseconds_per(w.sample.size(), [&](size_t i) {
        if (db.find_exact(w.sample[i].data(), KEY_LENGTH) != record_of(w.sample[i])) fail("sqlite find exact", long(i));
    });
    f.next = microseconds_per(w.sample.size(), [&](size_t i) {
        if (db.find_next(w.sample[i].data(), KEY_LENGTH) != w.following[i]) fail("sqlite find next", long(i));
    });
    size_t counted = std::min<size_t>(COUNTED_OPERATIONS, w.sample.size());
    if (count_calls) {
    f.exact_calls = calls_per([&] {
        for (size_t i = 0; i < COUNTED_OPERATIONS; ++i) db.find_exact(w.sample[i % counted].data(), KEY_LENGTH);
    });
    f.next_calls = calls_per([&] {
        for (size_t i = 0; i < COUNTED_OPERATIONS; ++i) db.find_next(w.sample[i % counted].data(), KEY_LENGTH);
    });
    f.add_calls = calls_per([&] {
        for (const Key& key : w.extra) db.add(key.data(), KEY_LENGTH, record_of(key));
    });
    f.remove_calls = calls_per([&] {
        for (const Key& key : w.extra) db.remove(key.data(), KEY_LENGTH);
    });
    }
    f.remove = microseconds_per(w.sample.size(), [&](size_t i) { db.remove(w.sample[i].data(), KEY_LENGTH); });
    return f;
}

// The medians of each figure over the repetitions; the call counts of the first.
Figures medians(const std::vector<Figures>& runs) {
    auto of = [&](double Figures::*member) { return bench::median_of(runs, member); };
    Figures m = runs.front();
    m.add = of(&Figures::add);
    m.exact = of(&Figures::exact);
    m.next = of(&Figures::next);
    m.remove = of(&Figures::remove);
    return m;
}

std::string size_name(size_t count) {
    int power = 0;
    for (size_t n = count; n >= 10; n /= 10) ++power;
    return "10^" + std::to_string(power);
}

void compare(size_t count, std::mt19937_64& random) {
    Workload w = make_workload(count, random);
    std::string directory = bench::scratch_directory();
    const char* const forms[] = {"", "OFF", "WAL"};
    std::vector<Figures> runs[3];
    bench::interleave(3, [&](size_t engine, int repetition) {
        const bool count_calls = repetition == 0;
        runs[engine].push_back(engine == 0 ? run_ours(w, directory, count_calls)
                                           : run_sqlite(w, directory, forms[engine], count_calls));
    });
    const Figures ours = medians(runs[0]);
    const std::string size = " " + size_name(count);
    for (size_t engine = 1; engine < 3; ++engine) {
        const Figures theirs = medians(runs[engine]);
        const std::string form = std::string("WITHOUT ROWID, ") + forms[engine];
        bench::print_row("key add" + size, ours.add, form, theirs.add, ours.add_calls, theirs.add_calls);
        bench::print_row("key find exact" + size, ours.exact, form, theirs.exact, ours.exact_calls, theirs.exact_calls);
        bench::print_row("key find next" + size, ours.next, form, theirs.next, ours.next_calls, theirs.next_calls);
        bench::print_row("key remove" + size, ours.remove, form, theirs.remove, ours.remove_calls, theirs.remove_calls);
    }
}

void stations(int count, int keys_each) {
    std::string path = bench::scratch_directory() + "INDEX.DAT";
    ut_service(SVC_CLOSE, {.handle = create_index(path, count * keys_each)});
    int16_t handle = -1;
    std::vector<Key> keys;
    bench::StationTimes times = bench::run_stations(
        count,
        [&](int n) {
            handle = open_index(path);
            std::mt19937_64 random(static_cast<uint64_t>(n) + 99);
            for (int i = 0; i < keys_each; ++i)
                keys.push_back(make_key(random() & 0xFFFFFFFFFFFF, n * keys_each + i + 1));
        },
        [&](int) {
            for (const Key& key : keys)
                if (ut_key_add(key.data(), handle) != 0) return false;
            return true;
        });
    if (times.station_seconds.empty()) fail("stations", count);
    auto [fastest, slowest] = std::minmax_element(times.station_seconds.begin(), times.station_seconds.end());
    std::printf("  %2d stations: %9.0f adds/s in all | slowest %8.0f adds/s (%.2f s) | fastest %8.0f adds/s (%.2f s)\n", count,
                count * keys_each / times.wall_seconds, keys_each / *slowest, *slowest, keys_each / *fastest, *fastest);
}

}  // namespace

int main(int argc, char** argv) {
    // "quick" runs the smaller sizes only, "stations" only the stations. In table mode the
    // stations are left out: they have no SQLite to compare with.
    bool quick = argc > 1 && std::strcmp(argv[1], "quick") == 0;
    bool stations_only = argc > 1 && std::strcmp(argv[1], "stations") == 0;
    std::mt19937_64 random(20261222);
    if (!bench::table_only())
        std::printf("Key index (node %d bytes, M = %d) against SQLite.\n", NODE_SIZE, ut_key_max_keys(NODE_SIZE, KEY_LENGTH));
    if (!stations_only) bench::print_table_heading();
    for (size_t count : {size_t{10000}, size_t{100000}, size_t{1000000}}) {
        if (stations_only || (quick && count > 100000)) break;
        compare(count, random);
    }
    if (bench::table_only()) return 0;
    std::printf("\nStations adding to one index at once, 20000 keys each:\n");
    for (int count : {1, 2, 4, 8, 16}) {
        stations(count, 20000);
        std::fflush(stdout);
    }
    return 0;
}
