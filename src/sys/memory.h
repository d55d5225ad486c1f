// The memory pool: one fixed area of 64,506 bytes from which the library takes every block it
// needs during a program run. It is reset at every program end; running out is a fatal stop.
#pragma once

#include <cstdint>

constexpr uint16_t MEMORY_POOL_SIZE = 64506;

// Address of the user area of a new block, or nullptr when no free block is large enough.
void* ut_mem_alloc(uint16_t size);
// Releases a block; ends the executable when the block is not in use.
void ut_mem_free(void* address);
// Size of the block's user area, 0 when the block is free.
uint16_t ut_mem_size(void* address);
void ut_mem_compact();
// Forgets all blocks; also empties the pop-up window records.
void ut_mem_reset();
// The fatal out-of-memory stop. Does not return.
[[noreturn]] void ut_mem_fail(int16_t location, int16_t size_needed);

// A 4-byte place in a record that refers to a block of the pool: its offset from the pool's
// start plus one, so that 0 stays "no block". Records that keep such a reference keep their
// sizes on disk and in memory.
uint32_t ut_mem_reference(const void* address);
void* ut_mem_address(uint32_t reference);
