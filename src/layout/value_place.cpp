/*
 * Turns the places where field values lie into 32-bit references that fit the 4-byte place of a
 * record, and back into addresses. A bound variable is entered in a table and named by its
 * position there, while a slot is named by its memory pool reference; one bit tells the two apart.
 */
#include "layout/value_place.h"

#include "platform/bytes.h"
#include "sys/memory.h"

namespace {

// Variable references carry this bit; pool references (offset + 1) never reach it.
constexpr uint32_t VARIABLE_BIT = 0x40000000;
// Programs bind a few dozen variables; this leaves room for every screen and print field.
constexpr uint32_t VARIABLE_TABLE_SIZE = 1024;

void* g_variables[VARIABLE_TABLE_SIZE];
uint32_t g_variable_count = 0;

}  // namespace

uint32_t ut_place_of_variable(void* variable, int16_t location) {
    // A variable bound again gets its earlier reference, so repeated binding does not fill the
    // table.
    for (uint32_t i = 0; i < g_variable_count; ++i) {
        if (g_variables[i] == variable) return VARIABLE_BIT | (i + 1);
    }
    if (g_variable_count == VARIABLE_TABLE_SIZE) ut_mem_fail(location, static_cast<int16_t>(sizeof(void*)));
    g_variables[g_variable_count] = variable;
    ++g_variable_count;
    // Positions count from 1: the first variable gets 0x40000001.
    return VARIABLE_BIT | g_variable_count;
}

uint32_t ut_place_of_slot(void* slot) { return ut_mem_reference(slot); }

void* ut_place_address(uint32_t place) {
    if (place == PLACE_NONE) return nullptr;
    if ((place & VARIABLE_BIT) != 0) {
        const uint32_t index = place & ~VARIABLE_BIT;
        if (index == 0 || index > g_variable_count) return nullptr;
        return g_variables[index - 1];
    }
    return ut_mem_address(place);
}

bool ut_place_is_slot(uint32_t place) { return place != PLACE_NONE && (place & VARIABLE_BIT) == 0; }

// References handed out earlier must not be used after this, since new variables take over the
// same numbers.
void ut_place_reset() { g_variable_count = 0; }

uint32_t ut_place_get(const uint8_t* record, int offset) { return tmar::get_be32(record + offset); }

void ut_place_put(uint8_t* record, int offset, uint32_t place) { tmar::put_be32(record + offset, place); }
