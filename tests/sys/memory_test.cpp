#include "sys/memory.h"

#include "sys/service_support.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

#include "host/program.h"

namespace {

class MemoryPool : public ::testing::Test {
protected:
    void SetUp() override { ut_mem_reset(); }
    void TearDown() override { ut_mem_reset(); }
};

uint8_t* at(void* p) { return static_cast<uint8_t*>(p); }

struct SizeCase {
    uint16_t request;
    uint16_t user_area;
};

TEST_F(MemoryPool, RequestsAreRoundedUpToMultiplesOfSix) {
    const SizeCase cases[] = {{0, 0}, {1, 6}, {5, 6}, {6, 6}, {7, 12}, {72, 72}, {810, 810}, {811, 816}};
    for (const auto& c : cases) {
        ut_mem_reset();
        void* block = ut_mem_alloc(c.request);
        ASSERT_NE(block, nullptr) << c.request;
        EXPECT_EQ(ut_mem_size(block), c.user_area) << c.request;
        // The next block's user area follows this one's header and user area.
        void* next = ut_mem_alloc(1);
        EXPECT_EQ(at(next) - at(block), c.user_area + 6) << c.request;
    }
}

TEST_F(MemoryPool, TheFirstBlockIsSixBytesIntoThePoolAfterEveryReset) {
    void* first = ut_mem_alloc(100);
    ut_mem_alloc(200);
    ut_mem_reset();
    EXPECT_EQ(ut_mem_alloc(10), first);
    EXPECT_EQ(ut_mem_address(ut_mem_reference(first)), first);
    EXPECT_EQ(ut_mem_reference(first), 7u);  // offset 6, plus one so that 0 means none
    EXPECT_EQ(ut_mem_address(0), nullptr);
    EXPECT_EQ(ut_mem_reference(nullptr), 0u);
}

TEST_F(MemoryPool, AWholePoolRequestNeedsRoomForTheSplitHeader) {
    // The fresh pool's one block is 64,506 bytes to the end marker; less 12 is 64,494, which
    // must be greater than the request.
    EXPECT_EQ(ut_mem_alloc(64494), nullptr);
    EXPECT_EQ(ut_mem_alloc(64493), nullptr);  // rounds to 64,494
    void* largest = ut_mem_alloc(64488);
    ASSERT_NE(largest, nullptr);
    EXPECT_EQ(ut_mem_size(largest), 64488);
    EXPECT_EQ(ut_mem_alloc(0), nullptr);  // the 6-byte rest cannot be split again
    EXPECT_EQ(ut_mem_alloc(65535), nullptr);
}

TEST_F(MemoryPool, FreedNeighboursMergeIntoOneBlock) {
    void* a = ut_mem_alloc(60);
    void* b = ut_mem_alloc(60);
    void* c = ut_mem_alloc(60);
    ut_mem_free(a);
    ut_mem_free(b);
    EXPECT_EQ(ut_mem_size(a), 0);
    // One free block of 60 + 6 + 60 bytes now lies before c: a request of 120 bytes does not
    // fit it (it needs more than 12 bytes to spare), a request of 108 does and starts at a.
    void* d = ut_mem_alloc(108);
    EXPECT_EQ(d, a);
    EXPECT_EQ(ut_mem_size(d), 108);
    EXPECT_NE(ut_mem_size(c), 0);
}

TEST_F(MemoryPool, FirstFitTakesTheEarliestBlockLargeEnough) {
    void* small = ut_mem_alloc(30);
    void* keep1 = ut_mem_alloc(6);
    void* large = ut_mem_alloc(300);
    void* keep2 = ut_mem_alloc(6);
    ut_mem_free(small);
    ut_mem_free(large);
    EXPECT_EQ(ut_mem_alloc(12), small);  // 36 - 12 > 12
    EXPECT_EQ(ut_mem_alloc(24), large);  // the rest of small (12 bytes) is too short
    EXPECT_NE(ut_mem_size(keep1), 0);
    EXPECT_NE(ut_mem_size(keep2), 0);
}

TEST_F(MemoryPool, ExhaustionReturnsNullAndFreeingMakesRoomAgain) {
    void* blocks[200];
    int taken = 0;
    while (taken < 200 && (blocks[taken] = ut_mem_alloc(600)) != nullptr) ++taken;
    // Block k is taken while 64,506 - 606 k, less 12, exceeds 600: k = 0 ... 105.
    EXPECT_EQ(taken, 106);
    EXPECT_EQ(ut_mem_alloc(600), nullptr);
    ut_mem_free(blocks[50]);
    EXPECT_EQ(ut_mem_alloc(594), nullptr);  // 606 - 12 is not greater than 594
    EXPECT_EQ(ut_mem_alloc(588), blocks[50]);
}

using MemoryPoolDeathTest = MemoryPool;

TEST_F(MemoryPoolDeathTest, FreeingABlockTwiceIsAnAllocationError) {
    void* block = ut_mem_alloc(10);
    ut_mem_alloc(10);
    ut_mem_free(block);
    EXPECT_EXIT(
        {
            tmar_test::console_to_stderr_at_exit();
            ut_mem_free(block);
        },
        ::testing::ExitedWithCode(0), "Allocation Error. 0006");
}

TEST_F(MemoryPoolDeathTest, FreeingAnAddressThePoolNeverGaveIsAnAllocationError) {
    uint8_t* block = at(ut_mem_alloc(60));
    EXPECT_EXIT(
        {
            tmar_test::console_to_stderr_at_exit();
            ut_mem_free(block + 6);
        },
        ::testing::ExitedWithCode(0), "Allocation Error. 000c");
    int outside = 0;
    EXPECT_EXIT(ut_mem_free(&outside), ::testing::ExitedWithCode(0), "");
}

}  // namespace

namespace {

TEST_F(MemoryPoolDeathTest, OutOfMemoryNamesTheProgramTheLocationAndTheSize) {
    std::strcpy(g_program.application, "TMAR");
    g_program.program = 17;
    std::strcpy(g_program.version, "02.02");
    EXPECT_EXIT(
        {
            tmar_test::console_to_stderr_at_exit();
            ut_mem_fail(62, 500);
        },
        ::testing::ExitedWithCode(0), "\r\n\aTMAR17:02.02:62/26R Out Of Memory. Size Needed - 500\r\n");
}

}  // namespace
