// Translation of failures into SvcResult values: two compiled-in tables, the first keyed by
// errno, the second by the DOS extended error. An error neither lists is reported on the
// screen and waits for a key.
#include <cstdio>

#include "sys/service.h"
#include "sys/station_screen.h"
#include "sys/system.h"

namespace {

// The results are SvcResult values written as plain numbers, so renumbering that enum means
// changing these tables too.
struct ErrorPair {
    int error;
    int16_t result;
};

// Points at one of the constant arrays below and owns nothing.
struct TranslationRow {
    int16_t code;
    const ErrorPair* pairs;
    int count;
};

// The same errno can mean different things per service: 13 gives SR_DENIED for create and open,
// SR_NOT_FOUND for delete, and SR_LOCKED for read, write and lock.
constexpr ErrorPair ERRNO_CREATE[] = {{2, 1}, {17, 2}, {13, 7}, {20, 1}, {24, 13}, {28, 4}, {18, 9}};
constexpr ErrorPair ERRNO_DELETE[] = {{2, 1}, {13, 1}, {20, 1}, {18, 9}};
constexpr ErrorPair ERRNO_OPEN[] = {{2, 1}, {17, 2}, {13, 7}, {24, 13}, {28, 4}, {9, 7}, {18, 9}};
constexpr ErrorPair ERRNO_CLOSE[] = {{9, 12}};
constexpr ErrorPair ERRNO_READ[] = {{9, 12}, {28, 4}, {13, 6}, {11, 6}};
constexpr ErrorPair ERRNO_WRITE[] = {{9, 12}, {27, 4}, {28, 4}, {13, 6}};
// 36 is what a full LockTable sets; it reads as SR_LOCKED, and ut_svc_lock_wait tells it from 13
// by errno.
constexpr ErrorPair ERRNO_LOCK[] = {{9, 12}, {13, 6}, {36, 6}, {11, 6}};

constexpr ErrorPair DOS_CREATE[] = {{15, 9}, {152, 9}, {156, 1}};
constexpr ErrorPair DOS_DELETE[] = {{15, 9}, {128, 7}, {152, 9}, {156, 1}, {255, 1}};
constexpr ErrorPair DOS_OPEN[] = {{5, 7}, {15, 9}, {128, 7}, {129, 13}, {142, 7}, {152, 9}, {157, 13}, {255, 1}};
constexpr ErrorPair DOS_TRANSFER[] = {{162, 6}};
// The pairs with result 0 turn the failure into SR_OK.
constexpr ErrorPair DOS_LOCK[] = {{1, 0}, {2, 6}, {33, 6}, {128, 6}, {162, 6}, {253, 0}, {255, 6}};

// N is deduced from the array, so a row's count follows when pairs are added.
template <int N>
constexpr TranslationRow row(int16_t code, const ErrorPair (&pairs)[N]) {
    return {code, pairs, N};
}

constexpr TranslationRow ERRNO_TABLE[] = {
    row(SVC_CREATE, ERRNO_CREATE), row(SVC_DELETE, ERRNO_DELETE), row(SVC_OPEN, ERRNO_OPEN),
    row(SVC_CLOSE, ERRNO_CLOSE),   row(SVC_READ, ERRNO_READ),     row(SVC_WRITE, ERRNO_WRITE),
    row(SVC_LOCK, ERRNO_LOCK),     row(SVC_UNLOCK, ERRNO_LOCK),
};

// Close has a row without pairs.
constexpr TranslationRow DOS_TABLE[] = {
    row(SVC_CREATE, DOS_CREATE), row(SVC_DELETE, DOS_DELETE), row(SVC_OPEN, DOS_OPEN), {SVC_CLOSE, nullptr, 0},
    row(SVC_READ, DOS_TRANSFER), row(SVC_WRITE, DOS_TRANSFER), row(SVC_LOCK, DOS_LOCK), row(SVC_UNLOCK, DOS_LOCK),
};

template <int N>
const TranslationRow* find_row(const TranslationRow (&table)[N], int16_t code) {
    for (const auto& r : table) {
        if (r.code == code) return &r;
    }
    return nullptr;
}

// Writes result only on a match; the first matching pair wins.
bool find_pair(const TranslationRow& r, int error, int16_t& result) {
    for (int i = 0; i < r.count; ++i) {
        if (r.pairs[i].error == error) {
            result = r.pairs[i].result;
            return true;
        }
    }
    return false;
}

}  // namespace

// Tries errno first and doserrno only if errno is negative or not listed for the service. For
// SVC_OPEN, errno 13 gives 7 whatever doserrno is, while errno 22 with doserrno 32 matches neither
// table and is reported.
int16_t ut_svc_translate(int16_t code, int errno_value, int doserrno_value) {
    int16_t result;
    if (errno_value >= 0) {
        const TranslationRow* r = find_row(ERRNO_TABLE, code);
        // A service without a row, such as SVC_SEEK, returns here with no screen report.
        if (r == nullptr) return SR_UNKNOWN;
        if (find_pair(*r, errno_value, result)) return result;
    }
    const TranslationRow* r = find_row(DOS_TABLE, code);
    if (r == nullptr) return SR_UNKNOWN;
    if (find_pair(*r, doserrno_value, result)) return result;

    // For SVC_CLOSE every errno but 9 ends here, as its second row is empty.
    char text[80];
    std::snprintf(text, sizeof text, "\nUnknown Error:Function Code:%d: errno:%d:", code, errno_value);
    ut_sys_print(text);
    std::snprintf(text, sizeof text, " doserrno:%d:", doserrno_value);
    ut_sys_print(text);
    ut_sys_print("\nTouch RTN:");
    ut_sys_operator_key();
    return SR_UNKNOWN;
}
