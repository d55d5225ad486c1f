// The operator of an entry's edit played from a script: each step names the group it expects
// to be asked, what the edit answers, and what the operator typed into the entry.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <deque>
#include <functional>

#include "screen/editor.h"

namespace posting_test {

template <typename Entry>
struct ScriptedAction {
    int16_t group;
    int16_t result;
    std::function<void(Entry&)> set;
};

// The script's next step for the group asked: what it typed is put into the entry and its
// answer returned. An empty script backs out all the way; a group the script does not expect
// fails the test and ends the script.
template <typename Entry>
int16_t play_next(std::deque<ScriptedAction<Entry>>& script, Entry& entry, int16_t group) {
    if (script.empty()) return EDIT_BACK;
    ScriptedAction<Entry> action = script.front();
    script.pop_front();
    if (action.group != group) {
        ADD_FAILURE() << "group " << group << " asked where the script has group " << action.group;
        script.clear();
        return EDIT_BACK;
    }
    if (action.set) action.set(entry);
    return action.result;
}

}  // namespace posting_test
