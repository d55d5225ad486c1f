// A station killed in the middle of a key index operation: between any two of the writes of an
// add that splits nodes up to a new root, or before it wrote anything. The next station to take
// the index's lock finds the tree whole and the dead station's key in it.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

#include "data/index_support.h"
#include "data/key_index.h"
#include "data/key_index_work.h"
#include "data/key_journal.h"
#include "data/station_log.h"
#include "platform/dos_file.h"
#include "platform/fault_point.h"
#include "sys/service.h"

namespace {

namespace fs = std::filesystem;
using keytest::TempIndex;

constexpr int16_t NODE_SIZE = 64;
constexpr int16_t KEY_LENGTH = 8;
constexpr int16_t MAX_KEYS = 4;

// Keys 10, 20, ... : four keys a node, full leaves in a tree of three levels.
void fill(const TempIndex& index, int keys) {
    for (int i = 1; i <= keys; ++i) ASSERT_EQ(index.add(static_cast<uint32_t>(i * 10)), 0);
}

// Runs `body` in a child that is killed (or ends) in it; true when a kill ended it.
template <typename Body>
bool killed_in_child(Body body) {
    const pid_t child = fork();
    if (child == 0) {
        body();
        _exit(0);
    }
    int status = 0;
    EXPECT_EQ(waitpid(child, &status, 0), child);
    return WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
}

void expect_whole_with(const TempIndex& index, uint32_t added, int keys, const std::string& when) {
    // The find takes the lock, and with it mends what the dead station left.
    keytest::Key key = index.key(added);
    EXPECT_EQ(ut_key_find(key.data(), KEY_LENGTH, KEY_EXACT, index.handle()), static_cast<int32_t>(added)) << when;
    const IndexCheck check = index.verify();
    EXPECT_TRUE(check.problems.empty()) << when << ": " << (check.problems.empty() ? "" : check.problems.front());
    EXPECT_EQ(index.values().size(), static_cast<size_t>(keys + 1)) << when;
}

TEST(KeyKill, AnAddKilledBetweenAnyTwoOfItsWritesIsFinishedByTheNextStation) {
    constexpr int KEYS = 40;
    constexpr uint32_t ADDED = 15;  // into the full first leaf, whose neighbour is full too
    int kills = 0;
    for (int write = 1;; ++write) {
        TempIndex index(NODE_SIZE, KEY_LENGTH, MAX_KEYS, 200);
        fill(index, KEYS);
        const bool killed = killed_in_child([&] {
            const int16_t handle = index.open_again();
            dos::kill_before_write(write);
            keytest::Key key = index.key(ADDED);
            ut_key_add(key.data(), handle);
        });
        expect_whole_with(index, ADDED, KEYS, "killed before write " + std::to_string(write));
        if (!killed) break;
        ++kills;
    }
    // The leaf, its new neighbour, the parent and the header: each gap between them hit.
    EXPECT_GE(kills, 4);
}

TEST(KeyKill, AnAddKilledBeforeItWroteAnythingIsDoneAgainByTheNextStation) {
    constexpr int KEYS = 40;
    TempIndex index(NODE_SIZE, KEY_LENGTH, MAX_KEYS, 200);
    fill(index, KEYS);
    EXPECT_TRUE(killed_in_child([&] {
        const int16_t handle = index.open_again();
        tmar::KeyWork work;
        keytest::Key key = index.key(395);
        if (tmar::ki_lock_header(work, handle, NODE_SIZE) != SR_OK || tmar::ki_read_header_held(work) != SR_OK) _exit(1);
        tmar::ki_take_storage(work, 0);
        tmar::ki_journal_begin(work, tmar::KEY_JOURNAL_ADD, key.data());
        ::raise(SIGKILL);
    }));
    expect_whole_with(index, 395, KEYS, "killed while building");
}

}  // namespace
