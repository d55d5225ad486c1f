#include "platform/dos_file_map.h"

#include <linux/magic.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/vfs.h>

#include <cstring>

#include "platform/dos_file.h"

namespace dos {
namespace {

enum class Mappable { UNKNOWN, YES, NO };

struct Mapping {
    Mappable mappable = Mappable::UNKNOWN;
    const uint8_t* bytes = nullptr;
    int64_t length = 0;
};

Mapping g_mappings[HANDLE_COUNT];

void unmap(Mapping& m) {
    if (m.bytes != nullptr) ::munmap(const_cast<uint8_t*>(m.bytes), static_cast<size_t>(m.length));
    m.bytes = nullptr;
    m.length = 0;
}

// Maps the file at its present length when that covers `end`.
bool map_to(Mapping& m, int descriptor, int64_t end) {
    struct stat st;
    if (::fstat(descriptor, &st) != 0 || st.st_size < end) return false;
    void* bytes = ::mmap(nullptr, static_cast<size_t>(st.st_size), PROT_READ, MAP_SHARED, descriptor, 0);
    if (bytes == MAP_FAILED) {
        m.mappable = Mappable::NO;  // read from now on, rather than try again at every read
        return false;
    }
    unmap(m);
    m.bytes = static_cast<const uint8_t*>(bytes);
    m.length = st.st_size;
    return true;
}

}  // namespace

// File systems whose mappings share the pages of the machine's own reads and writes. Any other
// (NFS, SMB, FUSE file systems such as GlusterFS, ...) may hold writes of other machines that
// a mapping would not see.
bool local_file_system(int descriptor) {
    struct statfs about;
    if (::fstatfs(descriptor, &about) != 0) return false;
    switch (static_cast<unsigned long>(about.f_type)) {
    case EXT4_SUPER_MAGIC:  // ext2 and ext3 too
    case XFS_SUPER_MAGIC:
    case BTRFS_SUPER_MAGIC:
    case TMPFS_MAGIC:
    case OVERLAYFS_SUPER_MAGIC:
    case F2FS_SUPER_MAGIC:
        return true;
    default:
        return false;
    }
}

bool read_mapped(int16_t handle, int descriptor, void* buffer, uint16_t length, int64_t position) {
    if (handle < 0 || handle >= HANDLE_COUNT || position < 0) return false;
    Mapping& m = g_mappings[handle];
    if (m.mappable == Mappable::UNKNOWN) m.mappable = local_file_system(descriptor) ? Mappable::YES : Mappable::NO;
    if (m.mappable == Mappable::NO) return false;
    const int64_t end = position + length;
    if (end > m.length && !map_to(m, descriptor, end)) return false;
    std::memcpy(buffer, m.bytes + position, length);
    return true;
}

void forget_mapping(int16_t handle) {
    if (handle < 0 || handle >= HANDLE_COUNT) return;
    unmap(g_mappings[handle]);
    g_mappings[handle] = Mapping{};
}

}  // namespace dos
