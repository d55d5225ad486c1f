// Invoice lines posted per second and the time of a key find on a network file system,
// against the same on this machine's disk, in one run: run it under scripts/cluster, which
// gives the mounts of machines 1 and 2 of a GlusterFS volume.
//
//   scripts/cluster build/release/bench/bench_cluster_posting
//
// On the cluster every call on a file is a round trip to the file server (the clients cache
// nothing), so it also counts the system calls of one posted line and of one key find: each
// of them is at least one round trip there.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "admin/session.h"
#include "data/key_index.h"
#include "posting/receipt_posting.h"
#include "support/our_posting.h"
#include "support/stations.h"
#include "support/syscall_count.h"
#include "sys/date.h"

namespace {

constexpr int SINGLE_DOCUMENTS = 60;
constexpr int STATION_DOCUMENTS = 30;  // each of 2 + 2 stations
constexpr int FINDS = 200;
constexpr int COUNTED_FINDS = 10;

double seconds_of(const std::function<void()>& work) {
    const auto begin = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
}

// Finds a customer of the demo company through the customer-number index, `finds` times;
// false when it is not found.
bool find_customers(bench::OurStation& station, int finds) {
    const int16_t index = station.files.handle(CUSTOMER_NUMBER_INDEX);
    for (int f = 0; f < finds; ++f) {
        uint8_t key[64] = "001000";
        if (ut_key_find(key, 6, KEY_EXACT, index) <= 0) {
            std::fprintf(stderr, "benchmark: customer 001000 not found\n");
            return false;
        }
    }
    return true;
}

// A check of 50.00 on account of customer 1: one payment application.
bool post_payment(bench::OurStation& station) {
    ReceiptContext receipt = bench::receipt_context(station);
    receipt.customer = 1;
    receipt.payment_type = PAYMENT_CHECK;
    receipt.payment_date = ut_date_to_days("03.10.26");
    receipt.kind = KIND_PAYMENT_ACCOUNT;
    std::snprintf(receipt.reference, sizeof receipt.reference, "%s", PAYMENT_REFERENCE);
    receipt.remaining = receipt.applied = receipt.total = 50.00;
    return ar_post_receipt(receipt) == 0;
}

struct Figures {
    double single_lines_per_second = 0;
    double stations_lines_per_second = 0;
    double find_microseconds = 0;
};

// The runs on one place: `first` and `second` are the company as the two machines see it
// (the same folder twice on this machine's disk).
Figures measure(const std::string& first, const std::string& second, const char* where) {
    Figures figures;
    {
        bench::OurStation station(first);
        const double seconds = seconds_of([&] {
            if (!bench::post_ours(station, SINGLE_DOCUMENTS, 0)) std::exit(1);
        });
        figures.single_lines_per_second = SINGLE_DOCUMENTS * bench::LINES_PER_DOCUMENT / seconds;
        const double find_seconds = seconds_of([&] {
            if (!find_customers(station, FINDS)) std::exit(1);
        });
        figures.find_microseconds = find_seconds / FINDS * 1e6;
    }
    std::unique_ptr<bench::OurStation> station;
    const bench::StationTimes times = bench::run_stations(
        4, [&](int n) { station = std::make_unique<bench::OurStation>(n % 2 == 0 ? first : second); },
        [&](int n) { return bench::post_ours(*station, STATION_DOCUMENTS, n + 1); });
    if (times.station_seconds.empty()) {
        std::fprintf(stderr, "%s: a station failed\n", where);
        std::exit(1);
    }
    figures.stations_lines_per_second = 4.0 * STATION_DOCUMENTS * bench::LINES_PER_DOCUMENT / times.wall_seconds;
    return figures;
}

}  // namespace

int main() {
    const char* machine_1 = std::getenv("TMAR_CLUSTER_MACHINE_1");
    const char* machine_2 = std::getenv("TMAR_CLUSTER_MACHINE_2");
    if (machine_1 == nullptr || machine_2 == nullptr) {
        std::fprintf(stderr, "run it under scripts/cluster, which gives the machines' mounts\n");
        return 2;
    }
    admin::Session session;
    const int documents = SINGLE_DOCUMENTS + 4 * STATION_DOCUMENTS + 10;
    const std::string local = bench::build_posting_company(bench::scratch_directory(), "local", documents);
    bench::build_posting_company(machine_1, "bench", documents);
    const std::string on_1 = std::string(machine_1) + "bench/", on_2 = std::string(machine_2) + "bench/";

    // The calls of one line, one payment and one find as a station on machine 1 makes them,
    // each a round trip to the file server (on this machine's disk the reads come from the
    // files' mappings and make no calls). The finds are counted after one that sets up the
    // index's handle.
    int64_t line_calls = 0, payment_calls = 0, find_calls = 0;
    {
        bench::OurStation station(on_1);
        line_calls = bench::count_system_calls([&] { bench::post_ours(station, 1, 0); });
        payment_calls = bench::count_system_calls([&] {
            if (!post_payment(station)) std::fprintf(stderr, "benchmark: the payment could not be posted\n");
        });
        find_customers(station, 1);
        find_calls = bench::count_system_calls([&] { find_customers(station, COUNTED_FINDS); });
    }

    const Figures here = measure(local, local, "local disk");
    const Figures there = measure(on_1, on_2, "cluster");
    std::printf("%-34s %14s %14s %8s\n", "", "local disk", "GlusterFS", "ratio");
    std::printf("%-34s %14.0f %14.0f %8.1f\n", "lines/s, 1 station", here.single_lines_per_second,
                there.single_lines_per_second, here.single_lines_per_second / there.single_lines_per_second);
    std::printf("%-34s %14.0f %14.0f %8.1f\n", "lines/s, 2 + 2 stations", here.stations_lines_per_second,
                there.stations_lines_per_second, here.stations_lines_per_second / there.stations_lines_per_second);
    std::printf("%-34s %14.1f %14.1f %8.1f\n", "key find, microseconds", here.find_microseconds, there.find_microseconds,
                there.find_microseconds / here.find_microseconds);
    std::printf("system calls on the volume (each a round trip): %.1f per posted invoice line, %lld per payment "
                "application, %.1f per key find\n",
                static_cast<double>(line_calls) / bench::LINES_PER_DOCUMENT, static_cast<long long>(payment_calls),
                static_cast<double>(find_calls) / COUNTED_FINDS);
    return 0;
}
