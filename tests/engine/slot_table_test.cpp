/*
 * Checks the slot table's handles: a handle pairs an index with a generation, so it stops working
 * once its value is erased or taken, even when a new value moves into the same slot. The tests
 * also pin that a value stays at its address as the table grows and that handles() can be walked
 * while the table changes.
 */
#include "engine/core/slot_table.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

using eng::Handle;
using eng::SlotTable;

TEST(SlotTableTest, StaleHandlesStayDeadAfterTheirSlotIsReused) {
    SlotTable<std::string> table;
    const Handle a = table.emplace("a");
    const std::string* where = table.get(a);
    for (int i = 0; i < 100; ++i) table.emplace("filler");
    EXPECT_EQ(table.get(a), where) << "addresses survive later inserts";
    EXPECT_TRUE(table.erase(a));
    EXPECT_FALSE(table.erase(a));
    const Handle b = table.emplace("b");
    EXPECT_EQ(b.index, a.index);
    EXPECT_EQ(table.get(a), nullptr);
    ASSERT_NE(table.get(b), nullptr);
    EXPECT_EQ(*table.get(b), "b");
    // The 100 fillers and b; a is gone.
    EXPECT_EQ(table.size(), 101u);
    // Neither the empty handle nor a generation-0 one (a cleared cache entry) names a value.
    EXPECT_EQ(table.get(Handle{}), nullptr);
    EXPECT_EQ(table.get(Handle{b.index, 0}), nullptr);
    EXPECT_EQ(table.get(Handle{100000, b.generation}), nullptr);
}

TEST(SlotTableTest, TakeHandsTheValueOverAndKillsTheHandle) {
    SlotTable<std::unique_ptr<int>> table;
    const Handle h = table.emplace(std::make_unique<int>(7));
    std::optional<std::unique_ptr<int>> gone = table.take(h);
    ASSERT_TRUE(gone.has_value());
    EXPECT_EQ(**gone, 7);
    EXPECT_FALSE(table.contains(h));
    EXPECT_FALSE(table.take(h).has_value());
    EXPECT_EQ(table.size(), 0u);
}

TEST(SlotTableTest, HandlesSnapshotSurvivesErasesAndInsertsDuringTheWalk) {
    SlotTable<int> table;
    const Handle a = table.emplace(1);
    const Handle b = table.emplace(2);
    table.emplace(3);
    int seen = 0;
    // The list is fixed when handles() is called. b is erased at the first step, so its old handle
    // yields null and is skipped, and 40 is not reached.
    for (const Handle h : table.handles()) {
        int* v = table.get(h);
        if (!v) continue;
        seen += *v;
        if (*v == 1) {
            table.erase(b);
            table.emplace(40);  // reuses b's slot; not part of this walk
        }
    }
    EXPECT_EQ(seen, 1 + 3);
    EXPECT_TRUE(table.contains(a));
    // Three values, less b, plus 40.
    EXPECT_EQ(table.size(), 3u);
}

}  // namespace
