#include "platform/dos_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "platform/dos_error.h"
#include "platform/dos_file_map.h"
#include "platform/dos_lock.h"
#include "platform/dos_name.h"
#include "platform/dos_printer.h"
#include "platform/fault_point.h"

namespace dos {
namespace {

struct HandleSlot {
    bool in_use = false;
    int descriptor = -1;    // -1: a device with no host counterpart (auxiliary, printer)
    bool seekable = false;  // regular files: transfers use pread/pwrite at `position`
    int64_t position = 0;   // the DOS file pointer; the host's own offset is never used
    bool printer = false;   // a printer's spool, handed to its destination at close
    bool mapped = false;    // reads may come from the file's mapping
    int share_holder = -1;  // a second open of the file that holds its share lock; -1: none
    bool exclusive = false; // opened or created with the exclusive share lock
};

HandleSlot g_handles[HANDLE_COUNT];
bool g_handles_ready = false;
HeldRangeObserver g_held_range_observer = nullptr;

void set_standard_devices() {
    for (auto& slot : g_handles) slot = HandleSlot{};
    for (int16_t h = STDIN_HANDLE; h <= STDERR_HANDLE; ++h) g_handles[h] = {true, h, false, 0, false};
    // The PC's auxiliary and printer ports have no host device: the slots are taken, as under
    // DOS, and transfers on them fail. Start-up closes the auxiliary one for data files.
    g_handles[AUX_HANDLE] = {true, -1, false, 0, false};
    g_handles[PRINTER_HANDLE] = {true, -1, false, 0, false};
    g_handles_ready = true;
}

HandleSlot* slot_of(int16_t handle) {
    if (!g_handles_ready) set_standard_devices();
    if (handle < 0 || handle >= HANDLE_COUNT || !g_handles[handle].in_use) {
        set_error(E_BADF, DE_INVALID_HANDLE);
        return nullptr;
    }
    return &g_handles[handle];
}

// A slot with a host descriptor to transfer on.
HandleSlot* transfer_slot(int16_t handle) {
    HandleSlot* slot = slot_of(handle);
    if (slot != nullptr && slot->descriptor < 0) {
        set_error(E_BADF, DE_INVALID_HANDLE);
        return nullptr;
    }
    return slot;
}

int16_t lowest_free_handle() {
    if (!g_handles_ready) set_standard_devices();
    for (int16_t h = 0; h < HANDLE_COUNT; ++h) {
        if (!g_handles[h].in_use) return h;
    }
    set_error(E_MFILE, DE_TOO_MANY_OPEN_FILES);
    return -1;
}

// The share lock of an open: never waits; a conflict is DOS's sharing violation.
bool lock_share(int descriptor, Share share) {
    struct flock lock = {};
    lock.l_type = (share == Share::SHARED) ? F_RDLCK : F_WRLCK;
    lock.l_whence = SEEK_SET;
    lock.l_start = SHARE_LOCK_OFFSET;
    lock.l_len = 1;
    if (::fcntl(descriptor, F_OFD_SETLK, &lock) == 0) return true;
    if (errno == EAGAIN || errno == EACCES) {
        set_error(E_ACCES, DE_SHARING_VIOLATION);
    } else {
        set_error_from_host(errno);
    }
    return false;
}

// Whether another handle holds a region lock over [position, position + length). Asking
// whether a read lock could be placed finds every write lock of another open file
// description there, and region locks are write locks; this handle's own locks never count.
// A range this handle holds whole cannot be held by any other, nor any range of a file the
// handle holds exclusively, so the kernel is not asked.
bool region_free(int16_t handle, int descriptor, int64_t position, uint16_t length) {
    if (holds_region(handle, position, length) || holds_file_exclusively(handle)) return true;
    struct flock probe = {};
    probe.l_type = F_RDLCK;
    probe.l_whence = SEEK_SET;
    probe.l_start = position;
    probe.l_len = length;
    if (::fcntl(descriptor, F_OFD_GETLK, &probe) != 0) {
        set_error_from_host(errno);
        return false;
    }
    if (probe.l_type == F_UNLCK) return true;
    set_error(E_ACCES, DE_LOCK_VIOLATION);
    return false;
}

int open_host(const std::string& path, int flags) {
    int descriptor;
    do {
        descriptor = ::open(path.c_str(), flags | O_CLOEXEC, 0666);
    } while (descriptor < 0 && errno == EINTR);
    if (descriptor < 0) set_error_from_host(errno);
    return descriptor;
}

void close_host(int descriptor) {
    // Linux releases the descriptor even when close reports EINTR: never retry.
    ::close(descriptor);
}

bool same_file(int first, int second) {
    struct stat a, b;
    return ::fstat(first, &a) == 0 && ::fstat(second, &b) == 0 && a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Takes the share lock of the file open on `descriptor`, through a second open of it where
// one can be had; returns that one's descriptor, or `descriptor` itself, or -1 (error set).
//
// The kernel keeps every lock of a file in one list and walks it under the file's spin lock
// at each lock, unlock and probe. A region lock goes into the list beside the other locks of
// its own open file description: beside the share lock, if that is held there, so each lock
// and unlock also writes the share lock's place in the list. With every station at work doing
// so, each walk missed the processor's cache at every station's share lock, and 32 stations
// posted fewer lines than 4. Held through a second description, the share locks lie apart
// from the region locks' comings and goings. Other stations see the same lock either way.
int take_share_lock(int descriptor, const std::string& path, Share share) {
    int holder = open_host(path, O_RDWR);
    if (holder >= 0 && !same_file(holder, descriptor)) {  // the name was given to another file
        close_host(holder);
        holder = -1;
    }
    if (holder < 0) holder = descriptor;  // no descriptor to spare: held through the handle's
    if (lock_share(holder, share)) return holder;
    if (holder != descriptor) close_host(holder);
    return -1;
}

// Region locks first, then the share lock: the file stays open to others' eyes until nothing
// of this handle is left on it.
int close_host_with_holder(int descriptor, int share_holder) {
    const int closed = ::close(descriptor);
    const int error = errno;
    if (share_holder >= 0 && share_holder != descriptor) close_host(share_holder);
    errno = error;
    return closed;
}

// A file opened with its share lock taken, on the lowest free handle (checked free before).
int16_t install_file(int descriptor, int share_holder, Share share) {
    const int16_t handle = install_handle(descriptor, true, false);
    if (handle >= 0) {
        g_handles[handle].share_holder = share_holder;
        g_handles[handle].exclusive = share == Share::EXCLUSIVE;
    }
    return handle;
}

}  // namespace

void read_past_region_locks(HeldRangeObserver seen) { g_held_range_observer = seen; }

int16_t install_handle(int descriptor, bool seekable, bool printer) {
    const int16_t handle = lowest_free_handle();
    if (handle < 0) return -1;
    g_handles[handle] = {true, descriptor, seekable, 0, printer};
    return handle;
}

int16_t open_file(const char* dos_name, Share share) {
    // The handle is chosen first: with none free, DOS fails before touching the file.
    if (lowest_free_handle() < 0) return -1;
    std::string setting;
    if (printer_setting_name(dos_name, setting)) return open_printer(setting);
    std::string path;
    if (!host_path(dos_name, NameUse::EXISTING, path)) return -1;
    const int descriptor = open_host(path, O_RDWR);
    if (descriptor < 0) return -1;
    const int share_holder = take_share_lock(descriptor, path, share);
    if (share_holder < 0) {
        close_host(descriptor);
        return -1;
    }
    return install_file(descriptor, share_holder, share);
}

int16_t create_file(const char* dos_name) {
    if (lowest_free_handle() < 0) return -1;
    std::string path;
    if (!host_path(dos_name, NameUse::CREATE, path)) return -1;
    // No O_TRUNC: the file is truncated only once this handle holds it exclusively.
    const int descriptor = open_host(path, O_RDWR | O_CREAT);
    if (descriptor < 0) return -1;
    const int share_holder = take_share_lock(descriptor, path, Share::EXCLUSIVE);
    if (share_holder < 0) {
        close_host(descriptor);
        return -1;
    }
    if (::ftruncate(descriptor, 0) != 0) {
        set_error_from_host(errno);
        close_host_with_holder(descriptor, share_holder);
        return -1;
    }
    return install_file(descriptor, share_holder, Share::EXCLUSIVE);
}

int delete_file(const char* dos_name) {
    std::string path;
    if (!host_path(dos_name, NameUse::EXISTING, path)) return -1;
    // Held exclusively while it is unlinked, so a file open on any other handle stays.
    const int descriptor = open_host(path, O_RDWR);
    if (descriptor < 0) return -1;
    int result = 0;
    if (!lock_share(descriptor, Share::EXCLUSIVE)) {
        result = -1;
    } else if (::unlink(path.c_str()) != 0) {
        set_error_from_host(errno);
        result = -1;
    }
    close_host(descriptor);
    return result;
}

int close_handle(int16_t handle) {
    HandleSlot* slot = slot_of(handle);
    if (slot == nullptr) return -1;
    const HandleSlot closing = *slot;
    *slot = HandleSlot{};
    forget_regions(handle);
    forget_mapping(handle);
    if (closing.descriptor < 0) return 0;
    // A printer's report goes to its destination before its spool is closed.
    int result = closing.printer ? deliver_printer(handle, closing.descriptor) : 0;
    if (close_host_with_holder(closing.descriptor, closing.share_holder) != 0 && errno != EINTR && result == 0) {
        set_error_from_host(errno);
        result = -1;
    }
    return result;
}

int32_t read_at(int16_t handle, void* buffer, uint16_t length, int64_t position, LockCheck check, ReadFrom from) {
    HandleSlot* slot = transfer_slot(handle);
    if (slot == nullptr) return -1;
    if (!slot->seekable) {
        ssize_t count;
        do {
            count = ::read(slot->descriptor, buffer, length);
        } while (count < 0 && errno == EINTR);
        if (count < 0) set_error_from_host(errno);
        return static_cast<int32_t>(count);
    }
    if (position == AT_CURRENT_POSITION) position = slot->position;
    if (check == LockCheck::CHECKED && length > 0 && !region_free(handle, slot->descriptor, position, length)) {
        if (g_held_range_observer == nullptr || g_doserrno != DE_LOCK_VIOLATION) return -1;
        g_held_range_observer(handle, position, length);
    }
    if ((from == ReadFrom::MAPPING || slot->mapped) && read_mapped(handle, slot->descriptor, buffer, length, position)) {
        slot->position = position + length;
        return length;
    }
    ssize_t count;
    do {
        count = ::pread(slot->descriptor, buffer, length, position);
    } while (count < 0 && errno == EINTR);
    if (count < 0) {
        set_error_from_host(errno);
        return -1;
    }
    slot->position = position + count;
    return static_cast<int32_t>(count);
}

int32_t write_at(int16_t handle, const void* buffer, uint16_t length, int64_t position, LockCheck check) {
    HandleSlot* slot = transfer_slot(handle);
    if (slot == nullptr) return -1;
    if (slot->seekable) {
        if (position == AT_CURRENT_POSITION) position = slot->position;
        if (check == LockCheck::CHECKED && length > 0 && !region_free(handle, slot->descriptor, position, length)) return -1;
        before_file_write();
    }
    const auto* bytes = static_cast<const uint8_t*>(buffer);
    int32_t done = 0;
    while (done < length) {
        ssize_t count;
        if (slot->seekable) {
            count = ::pwrite(slot->descriptor, bytes + done, length - done, position + done);
        } else {
            count = ::write(slot->descriptor, bytes + done, length - done);
        }
        if (count < 0 && errno == EINTR) continue;
        if (count <= 0) {
            if (done == 0) {
                set_error_from_host(count < 0 ? errno : ENOSPC);
                return -1;
            }
            break;  // part written: the caller sees the short count
        }
        done += static_cast<int32_t>(count);
    }
    if (slot->seekable) slot->position = position + done;
    return done;
}

int64_t seek(int16_t handle, int64_t offset, Whence whence) {
    HandleSlot* slot = transfer_slot(handle);
    if (slot == nullptr) return -1;
    if (!slot->seekable) return 0;
    int64_t base = 0;
    if (whence == Whence::CURRENT) base = slot->position;
    if (whence == Whence::END) {
        struct stat st;
        if (::fstat(slot->descriptor, &st) != 0) {
            set_error_from_host(errno);
            return -1;
        }
        base = st.st_size;
    }
    if (base + offset < 0) {
        set_error(E_INVAL, DE_INVALID_FUNCTION);
        return -1;
    }
    slot->position = base + offset;
    return slot->position;
}

bool is_open(int16_t handle) {
    if (!g_handles_ready) set_standard_devices();
    return handle >= 0 && handle < HANDLE_COUNT && g_handles[handle].in_use;
}

void read_through_mapping(int16_t handle) {
    HandleSlot* slot = slot_of(handle);
    if (slot != nullptr && slot->seekable) slot->mapped = true;
}

int host_descriptor(int16_t handle) {
    const HandleSlot* slot = slot_of(handle);
    return slot == nullptr ? -1 : slot->descriptor;
}

bool holds_share_lock_apart(int16_t handle) {
    const HandleSlot* slot = slot_of(handle);
    return slot != nullptr && slot->share_holder >= 0 && slot->share_holder != slot->descriptor;
}

bool holds_file_exclusively(int16_t handle) {
    return g_handles_ready && handle >= 0 && handle < HANDLE_COUNT && g_handles[handle].in_use &&
           g_handles[handle].exclusive;
}

void reset_handles() {
    if (g_handles_ready) {
        for (int16_t h = 0; h < HANDLE_COUNT; ++h) {
            if (g_handles[h].in_use && g_handles[h].descriptor > STDERR_HANDLE)
                close_host_with_holder(g_handles[h].descriptor, g_handles[h].share_holder);
            if (g_handles[h].printer) discard_printer(h);
            forget_regions(h);
            forget_mapping(h);
        }
    }
    set_standard_devices();
}

}  // namespace dos
