// The pool is a byte array. Each block begins with a 6-byte header: the pool offset of the
// next block's header (4 bytes; BLOCK_NO_NEXT for the end marker) and the in-use word
// (0 free, 1 in use, -1 the end marker). Offsets stand in for the far pointers of the
// original layout, so the header keeps its size and every distance the allocator compares is
// what it was.
#include "sys/memory.h"

#include <cstdio>
#include <cstring>

#include "platform/error_log.h"
#include "sys/program_context.h"
#include "sys/station_record.h"
#include "sys/station_screen.h"
#include "sys/system.h"

namespace {

constexpr uint32_t HEADER_SIZE = 6;
constexpr uint32_t HEADER_NEXT = 0;
constexpr uint32_t HEADER_IN_USE = 4;
constexpr uint32_t END_MARKER = MEMORY_POOL_SIZE;  // offset of the end marker's header
constexpr uint32_t POOL_BYTES = MEMORY_POOL_SIZE + HEADER_SIZE;
constexpr uint32_t BLOCK_NO_NEXT = 0xFFFFFFFFu;
constexpr int16_t BLOCK_FREE = 0;
constexpr int16_t BLOCK_IN_USE = 1;
constexpr int16_t BLOCK_END = -1;
// A block is taken only when its distance to the next header exceeds the request by more
// than this: room for its own header and for the header of the free rest.
constexpr uint32_t SPLIT_RESERVE = 2 * HEADER_SIZE;

alignas(8) uint8_t g_pool[POOL_BYTES];
bool g_pool_ready = false;

uint32_t next_of(uint32_t block) {
    uint32_t next;
    std::memcpy(&next, g_pool + block + HEADER_NEXT, sizeof next);
    return next;
}

int16_t in_use_of(uint32_t block) {
    int16_t word;
    std::memcpy(&word, g_pool + block + HEADER_IN_USE, sizeof word);
    return word;
}

void write_header(uint32_t block, uint32_t next, int16_t in_use) {
    std::memcpy(g_pool + block + HEADER_NEXT, &next, sizeof next);
    std::memcpy(g_pool + block + HEADER_IN_USE, &in_use, sizeof in_use);
}

void set_up_pool() {
    write_header(0, END_MARKER, BLOCK_FREE);
    write_header(END_MARKER, BLOCK_NO_NEXT, BLOCK_END);
    g_pool_ready = true;
}

// The first fit: a free block whose distance to the next header, less the reserve, is
// greater than the rounded size. Returns the block or END_MARKER.
uint32_t find_block(uint32_t rounded) {
    for (uint32_t block = 0; block != END_MARKER; block = next_of(block)) {
        const int64_t distance = int64_t{next_of(block)} - block;
        if (in_use_of(block) == BLOCK_FREE && distance - int64_t{SPLIT_RESERVE} > int64_t{rounded}) return block;
    }
    return END_MARKER;
}

// The header of the block whose user area is at `address`, or END_MARKER when no block of
// the pool has its user area there.
uint32_t block_of(const void* address) {
    if (!g_pool_ready) return END_MARKER;
    const auto* at = static_cast<const uint8_t*>(address);
    if (at < g_pool + HEADER_SIZE || at >= g_pool + END_MARKER) return END_MARKER;
    const uint32_t wanted = static_cast<uint32_t>(at - g_pool) - HEADER_SIZE;
    for (uint32_t block = 0; block != END_MARKER; block = next_of(block)) {
        if (block == wanted) return block;
    }
    return END_MARKER;
}

}  // namespace

void* ut_mem_alloc(uint16_t size) {
    if (!g_pool_ready) set_up_pool();
    const uint32_t rounded = (uint32_t{size} + 5) / 6 * 6;
    uint32_t block = find_block(rounded);
    if (block == END_MARKER) {
        ut_mem_compact();
        block = find_block(rounded);
        if (block == END_MARKER) return nullptr;
    }
    const uint32_t rest = block + HEADER_SIZE + rounded;
    write_header(rest, next_of(block), BLOCK_FREE);
    write_header(block, rest, BLOCK_IN_USE);
    return g_pool + block + HEADER_SIZE;
}

void ut_mem_free(void* address) {
    const uint32_t block = block_of(address);
    // Freeing a free block, or an address the pool never gave out, would corrupt the chain
    // of blocks: both are the allocation error.
    if (block == END_MARKER || in_use_of(block) == BLOCK_FREE) {
        const auto* at = static_cast<const uint8_t*>(address);
        const bool inside = at >= g_pool && at < g_pool + POOL_BYTES;
        char text[40];
        std::snprintf(text, sizeof text, "\nAllocation Error. %04x\n",
                      inside ? static_cast<unsigned>((at - g_pool) & 0xFFFF)
                             : static_cast<unsigned>(reinterpret_cast<uintptr_t>(address) & 0xFFFF));
        ut_sys_print_reason(text);
        dos::log_error(text);
        ut_sys_terminate(0);
    }
    write_header(block, next_of(block), BLOCK_FREE);
    ut_mem_compact();
}

uint16_t ut_mem_size(void* address) {
    const uint32_t block = block_of(address);
    if (block == END_MARKER || in_use_of(block) <= 0) return 0;
    return static_cast<uint16_t>(next_of(block) - block - HEADER_SIZE);
}

void ut_mem_compact() {
    if (!g_pool_ready) return;
    uint32_t block = 0;
    while (block != END_MARKER) {
        const uint32_t next = next_of(block);
        if (in_use_of(block) == BLOCK_FREE && in_use_of(next) == BLOCK_FREE) {
            write_header(block, next_of(next), BLOCK_FREE);
        } else {
            block = next;
        }
    }
}

void ut_mem_reset() {
    g_pool_ready = false;
    if (g_station_screen.reset_windows != nullptr) g_station_screen.reset_windows();
}

void ut_mem_fail(int16_t location, int16_t size_needed) {
    char text[120];
    std::snprintf(text, sizeof text, "\a%4s%02d:%5s:%d/26R Out Of Memory. Size Needed - %d", g_program.application,
                  g_program.program, g_program.version, location, size_needed);
    char line[130];
    std::snprintf(line, sizeof line, "\n%s\n", text);
    if (g_station_loaded && g_station_screen.show_line != nullptr) {
        g_station_screen.show_line(text);
    } else {
        ut_sys_print(line);
    }
    dos::log_error(text);
    ut_sys_keep_reason(line);
    ut_sys_terminate(0);
}

uint32_t ut_mem_reference(const void* address) {
    if (address == nullptr) return 0;
    return static_cast<uint32_t>(static_cast<const uint8_t*>(address) - g_pool) + 1;
}

void* ut_mem_address(uint32_t reference) {
    if (reference == 0 || reference > POOL_BYTES) return nullptr;
    return g_pool + (reference - 1);
}
