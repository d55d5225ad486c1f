// The two layout contexts and what empties them.
#include <cstring>
#include <initializer_list>

#include "layout/layout.h"
#include "layout/layout_files.h"
#include "layout/value_place.h"
#include "sys/memory.h"
#include "sys/service.h"

// Both empty states, zero references after a reset and all bits set after a fill, pass through
// block_of, which yields nullptr for either. Lookups and ut_layout_discard rely on this, so
// discarding an empty context frees and closes nothing.
LayoutContext g_screen_format = {-1, 0, 0, 0, 0, 0, 0};
LayoutContext g_print_layout = {-1, 0, 0, 0, 0, 0, 0};
LayoutPage g_layout_page = {0, 0, 0};
uint8_t g_layout_number = 0;

namespace {

constexpr uint32_t REFERENCE_RELEASED = 0xFFFFFFFF;

void* block_of(uint32_t reference) {
    if (reference == 0 || reference == REFERENCE_RELEASED) return nullptr;
    return ut_mem_address(reference);
}

}  // namespace

// Every byte 0xFF gives handle -1 and released references; nothing is freed or closed here.
void ut_layout_fill(LayoutContext& context) { std::memset(&context, 0xFF, sizeof context); }

void* ut_layout_block(uint32_t reference) { return block_of(reference); }

uint8_t* ut_layout_records(const LayoutContext& context) {
    return static_cast<uint8_t*>(block_of(context.records));
}

void ut_layout_discard(LayoutContext& context) {
    for (uint32_t reference : {context.records, context.values, context.slots}) {
        if (void* block = block_of(reference)) ut_mem_free(block);
    }
    if (context.handle > 0) ut_service(SVC_CLOSE, {.handle = context.handle});
    ut_layout_fill(context);
}

// Overwrites references without freeing their blocks, so a loaded context needs ut_layout_discard
// first.
void ut_layout_reset() {
    for (LayoutContext* context : {&g_screen_format, &g_print_layout}) *context = {-1, 0, 0, 0, 0, 0, 0};
    g_layout_number = 0;
    ut_place_reset();
}

// Any letter other than "R" empties the screen format.
int16_t ut_layout_release(char letter) {
    ut_layout_discard(letter == 'R' ? g_print_layout : g_screen_format);
    return 0;
}
