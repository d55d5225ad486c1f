// The dispatcher and the file services. Record positions are record number x record length,
// computed in 32 bits as the files were designed for. The DOS file pointer lives in the
// platform's handle table, so a read or write at a record is one host call (plus the check
// for other stations' region locks) and still leaves the pointer where DOS would.
#include "sys/service.h"

#include <cstdio>
#include <cstring>

#include "base/byte_string.h"
#include "platform/dos_clock.h"
#include "platform/dos_error.h"
#include "platform/dos_file.h"
#include "platform/dos_lock.h"
#include "sys/service_internal.h"
#include "sys/system.h"

namespace {

constexpr size_t DATE_TEXT_SIZE = 9;
constexpr size_t TIME_TEXT_SIZE = 6;

int16_t translate_last(int16_t code) { return ut_svc_translate(code, dos::g_errno, dos::g_doserrno); }

dos::Share share_of(int16_t mode) { return mode == 0 ? dos::Share::SHARED : dos::Share::EXCLUSIVE; }

void store_handle(const SvcArgs& a, int16_t handle) {
    if (a.handle_out != nullptr) *a.handle_out = handle;
}

int16_t svc_create(const SvcArgs& a) {
    store_handle(a, -1);
    ut_str_upper(a.name);
    if (a.mode == 0) {
        const int16_t probe = dos::open_file(a.name, dos::Share::EXCLUSIVE);
        if (probe >= 0) {
            dos::close_handle(probe);
            return SR_EXISTS;
        }
    }
    const int16_t created = dos::create_file(a.name);
    if (created < 0) return translate_last(SVC_CREATE);
    dos::close_handle(created);
    const int16_t handle = dos::open_file(a.name, share_of(a.mode));
    if (handle < 0) return translate_last(SVC_OPEN);
    store_handle(a, handle);
    return SR_OK;
}

int16_t svc_delete(const SvcArgs& a) {
    ut_str_upper(a.name);
    if (dos::delete_file(a.name) != 0) return translate_last(SVC_DELETE);
    return SR_OK;
}

int16_t svc_open(const SvcArgs& a) {
    store_handle(a, -1);
    ut_str_upper(a.name);
    const int16_t handle = dos::open_file(a.name, share_of(a.mode));
    if (handle < 0) return translate_last(SVC_OPEN);
    store_handle(a, handle);
    if (a.mapped) dos::read_through_mapping(handle);
    if (a.mode & 2) dos::seek(handle, 0, dos::Whence::END);
    return SR_OK;
}

int16_t svc_close(const SvcArgs& a) {
    // The standard input, output, error and printer devices stay open; -1 is "not open".
    if (a.handle == -1 || a.handle == dos::STDIN_HANDLE || a.handle == dos::STDOUT_HANDLE ||
        a.handle == dos::STDERR_HANDLE || a.handle == dos::PRINTER_HANDLE)
        return SR_OK;
    // The printer's handle (a program's end closes every handle) releases the printer, which
    // hands its report on; a file that gets the handle next is no longer the printer's.
    if (svc_printer_handle(a.handle)) return svc_printer_close();
    svc_locks_handle_closed(a.handle);
    if (dos::close_handle(a.handle) != 0) return translate_last(SVC_CLOSE);
    return SR_OK;
}

const RecordObserver* g_observer = nullptr;

int16_t svc_transfer(int16_t code, const SvcArgs& a) {
    // A negative length would ask for more than the caller's buffer: nothing is transferred.
    if (a.length < 0) return SR_SHORT;
    const bool observed = code == SVC_WRITE && a.record >= 0 && g_observer != nullptr;
    if (observed) g_observer->before_write(a.handle, a.record, static_cast<const uint8_t*>(a.buffer), a.length);
    const int64_t position = a.record >= 0 ? svc_record_position(a.record, a.length) : dos::AT_CURRENT_POSITION;
    const uint16_t length = static_cast<uint16_t>(a.length);
    const dos::LockCheck check = a.unchecked ? dos::LockCheck::UNCHECKED : dos::LockCheck::CHECKED;
    const dos::ReadFrom from = a.mapped ? dos::ReadFrom::MAPPING : dos::ReadFrom::FILE;
    const int32_t count = code == SVC_READ ? dos::read_at(a.handle, a.buffer, length, position, check, from)
                                           : dos::write_at(a.handle, a.buffer, length, position, check);
    if (observed) g_observer->after_write(a.handle, count == length);
    if (count < 0) return translate_last(code);
    return (count == 0 || count != length) ? SR_SHORT : SR_OK;
}

bool lock_table_kind() {
    switch (g_system_kind) {
    case SYSTEM_NETWARE:
    case SYSTEM_NET_INTERRUPT:
    case SYSTEM_DOS_NET_8:
    case SYSTEM_DOS_NET_9:
    case SYSTEM_CONCURRENT_DOS:
        return true;
    default:
        return false;
    }
}

int16_t svc_lock(int16_t code, const SvcArgs& a) {
    const int64_t offset = svc_record_position(a.record, a.length);
    // DOS locks at the file pointer, so the service moves it there first.
    if (dos::seek(a.handle, offset, dos::Whence::START) < 0) return translate_last(code);
    const int16_t unlock = code == SVC_UNLOCK ? 1 : 0;
    int result;
    if (lock_table_kind()) {
        result = ut_svc_region_lock(a.handle, static_cast<int32_t>(offset), a.length, unlock);
    } else {
        const uint16_t length = static_cast<uint16_t>(a.length);
        result = unlock ? dos::unlock_region(a.handle, offset, length) : dos::lock_region(a.handle, offset, length);
    }
    if (result == -1) return translate_last(code);
    if (!unlock && g_observer != nullptr) g_observer->after_lock(a.handle, a.record, a.length);
    return SR_OK;
}

int16_t svc_seek(const SvcArgs& a) {
    if (dos::seek(a.handle, a.offset, dos::Whence::START) < 0) return SR_UNKNOWN;
    return SR_OK;
}

int16_t svc_date_time(const SvcArgs& a) {
    const dos::Date date = dos::today();
    const dos::Time time = dos::now();
    // The system's date texts carry the century in the divider: "/" for 1900-1999 and "."
    // for 2000-2099, always eight characters. The year after 1999 as a three-digit
    // "year - 1900" would not fit the nine bytes the callers give, nor read back as a date.
    const bool second_century = date.year >= 2000;
    const char divider = second_century ? '.' : '/';
    const int year = date.year - (second_century ? 2000 : 1900);
    char text[40];
    if (a.date_out != nullptr) {
        std::snprintf(text, sizeof text, "%02d%c%02d%c%02d", date.month, divider, date.day, divider, year);
        std::memcpy(a.date_out, text, DATE_TEXT_SIZE);
        a.date_out[DATE_TEXT_SIZE - 1] = '\0';
    }
    if (a.time_out != nullptr) {
        std::snprintf(text, sizeof text, "%02d:%02d", time.hour, time.minute);
        std::memcpy(a.time_out, text, TIME_TEXT_SIZE);
        a.time_out[TIME_TEXT_SIZE - 1] = '\0';
    }
    return 0;
}

}  // namespace

int64_t svc_record_position(int32_t record, int16_t length) {
    return int64_t{static_cast<uint32_t>(record) * static_cast<uint32_t>(static_cast<uint16_t>(length))};
}

int16_t ut_service(int16_t code, const SvcArgs& args) {
    ut_sys_init();
    switch (code) {
    case SVC_CREATE:
        return svc_create(args);
    case SVC_DELETE:
        return svc_delete(args);
    case SVC_OPEN:
        return svc_open(args);
    case SVC_CLOSE:
        return svc_close(args);
    case SVC_READ:
    case SVC_WRITE:
        return svc_transfer(code, args);
    case SVC_LOCK:
    case SVC_UNLOCK:
        return svc_lock(code, args);
    case SVC_PRINTER_OPEN:
        return svc_printer_open(args.printer);
    case SVC_PRINTER_CLOSE:
        return svc_printer_close();
    case SVC_STATION:
        return ut_sys_station();
    case SVC_PRINTER_WRITE:
        return svc_printer_write(args.buffer, args.length);
    case SVC_RESERVED:
        return 0;
    case SVC_SEEK:
        return svc_seek(args);
    case SVC_DATE_TIME:
        return svc_date_time(args);
    default:
        return -1;
    }
}

int16_t ut_svc_unlock_pair(int32_t first, int32_t second, int16_t length, int16_t handle) {
    if (lock_table_kind() || first < 0 || second < 0 || length <= 0) {
        const int16_t result = ut_service(SVC_UNLOCK, {.record = first, .length = length, .handle = handle});
        const int16_t then = ut_service(SVC_UNLOCK, {.record = second, .length = length, .handle = handle});
        return result != SR_OK ? result : then;
    }
    // The file pointer ends at the second record, as after its own unlock.
    const int64_t offset = svc_record_position(second, length);
    if (dos::seek(handle, offset, dos::Whence::START) < 0) return translate_last(SVC_UNLOCK);
    const int result =
        dos::unlock_regions(handle, svc_record_position(first, length), offset, static_cast<uint16_t>(length));
    if (result == -1) return translate_last(SVC_UNLOCK);
    return SR_OK;
}

void ut_svc_observe_records(const RecordObserver* observer) { g_observer = observer; }

bool ut_svc_lock_held(int32_t record, int16_t length, int16_t handle) {
    return dos::holds_region(handle, svc_record_position(record, length), static_cast<uint16_t>(length));
}
