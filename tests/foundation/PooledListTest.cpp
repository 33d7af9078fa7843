/*
 * Exercises a list whose nodes are slots of a fixed array, addressed by 16-bit handles. A slot is
 * either linked into the list, at the front (A) or the back (Z), or waits in a queue of free
 * slots. The tests check the order in which slots are handed out, the refusal of bad handles,
 * walks that search or erase, and growth of a full list. Several depend on whether an element
 * array is bound, because a list can link handles without one.
 */
#include "foundation/PooledList.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

struct Item {
    int key = 0;
    // Zero means a match. The key arrives as an untyped pointer, so the caller must pass the
    // address of an int.
    int CompareKey(List<Item>*, ListHandle, const void* k) { return key - *static_cast<const int*>(k); }
};

std::vector<ListHandle> Walk(List<Item>& list) {
    std::vector<ListHandle> order;
    ListTraveler<Item> t(&list);
    // lt_Next has to come before the first use of current, as it also steps onto the first node.
    while (t.lt_Next())
        order.push_back(t.current);
    return order;
}

TEST(PooledList, FreedHandlesComeBackFirstInFirstOut) {
    CommonList<Item> list(3);
    ListHandle h[4];
    for (int i = 0; i < 3; ++i) {
        ASSERT_NE(list.AllocNode(&h[i]), nullptr);
        EXPECT_EQ(h[i], i);
    }
    EXPECT_EQ(list.AllocNode(&h[3]), nullptr);
    // Slot 1 is freed before slot 0, so it is handed out first, whatever the handle numbers.
    EXPECT_TRUE(list.l_Free(1));
    EXPECT_TRUE(list.l_Free(0));
    ASSERT_NE(list.AllocNode(&h[0]), nullptr);
    ASSERT_NE(list.AllocNode(&h[1]), nullptr);
    EXPECT_EQ(h[0], 1);
    EXPECT_EQ(h[1], 0);
}

TEST(PooledList, ReleasedHandleWaitsBehindEverySlotFreeBeforeIt) {
    CommonList<Item> list(5);
    ListHandle h;
    ASSERT_NE(list.AllocNode(&h), nullptr);
    ASSERT_EQ(h, 0);
    list.l_Free(0);
    std::vector<ListHandle> got;
    for (int i = 0; i < 5; ++i) {
        ASSERT_NE(list.AllocNode(&h), nullptr);
        got.push_back(h);
    }
    EXPECT_EQ(got, (std::vector<ListHandle>{1, 2, 3, 4, 0}));
}

TEST(PooledList, AllocAAndAllocZPlaceFrontAndBack) {
    CommonList<Item> a(3), z(3);
    // The caller picks the slot here and the call picks the end: 2 and then 0 at the front gives
    // 0, 2.
    a.l_AllocA(2);
    a.l_AllocA(0);
    z.l_AllocZ(2);
    z.l_AllocZ(0);
    EXPECT_EQ(Walk(a), (std::vector<ListHandle>{0, 2}));
    EXPECT_EQ(Walk(z), (std::vector<ListHandle>{2, 0}));
}

TEST(PooledList, RefusesBadHandlesWithoutChange) {
    CommonList<Item> list(3);
    EXPECT_NE(list.l_AllocZ(1), nullptr);
    EXPECT_EQ(list.l_AllocZ(1), nullptr) << "second allocation of a slot in use";
    EXPECT_EQ(list.l_AllocA(3), nullptr) << "the sentinel";
    EXPECT_EQ(list.l_AllocA(0xFFFF), nullptr);
    EXPECT_FALSE(list.l_Free(3));
    EXPECT_FALSE(list.l_Free(0)) << "free slot";
    EXPECT_TRUE(list.l_Free(1));
    EXPECT_FALSE(list.l_Free(1)) << "double free";
    EXPECT_EQ(list.l_Count(), 0);
    ListHandle h;
    // Had the second free put slot 1 into the queue again, or a refused call lost a slot, these
    // three allocations and the count would not come out right.
    for (int i = 0; i < 3; ++i)
        EXPECT_NE(list.AllocNode(&h), nullptr);
    EXPECT_EQ(list.l_Count(), 3);
}

TEST(PooledList, CapacityFFFFAndZeroHaveNoUsableSlots) {
    // 0xFFFF does not mean a very large list: it leaves no usable slot, just like 0.
    for (uint16_t cap : {uint16_t(0xFFFF), uint16_t(0)}) {
        List<Item> list(cap);
        Item item;
        ListHandle h = 7;
        EXPECT_EQ(list.AllocNode(&h), nullptr);
        EXPECT_EQ(list.l_AllocA(0), nullptr);
        EXPECT_FALSE(list.l_PushZ(item));
        EXPECT_FALSE(list.l_PopA(&item));
        EXPECT_FALSE(list.l_PopFirst(&item));
        EXPECT_EQ(list.GetAt(0), nullptr);
        EXPECT_TRUE(Walk(list).empty());
    }
}

TEST(PooledList, StorageWithoutArrayLeavesNoSlots) {
    List<int> list(4);
    ListStorage<int> none;
    none.count = 4;
    // A count without an array is refused, and the capacity of 4 from the constructor is gone
    // afterwards.
    EXPECT_FALSE(list.l_SetStorage(&none));
    EXPECT_FALSE(list.l_PushZ(1));
    EXPECT_EQ(list.l_Capacity(), 0);
    int cells[2] = {7, 8};
    ListStorage<int> two{cells, 2};
    ASSERT_TRUE(list.l_SetStorage(&two));
    EXPECT_EQ(list.l_Capacity(), 2);
    ListHandle h;
    // Nodes live directly in the caller's array, so it must outlast the list's use of it.
    EXPECT_EQ(list.AllocNode(&h), &cells[0]);
}

TEST(PooledList, PushAndPopCopyFromBothEnds) {
    CommonList<int> list(3);
    EXPECT_TRUE(list.l_PushZ(1));
    EXPECT_TRUE(list.l_PushZ(2));
    EXPECT_TRUE(list.l_PushA(0));
    EXPECT_FALSE(list.l_PushA(9)) << "full";
    int v = -1;
    EXPECT_TRUE(list.l_PopZ(&v));
    EXPECT_EQ(v, 2);
    EXPECT_TRUE(list.l_PopA(&v));
    EXPECT_EQ(v, 0);
    EXPECT_TRUE(list.l_PopFirst(&v));
    EXPECT_EQ(v, 1);
    // Reset to a value that no element had, so a write by a failing pop would be noticed.
    v = -1;
    // Empty: every pop answers false and leaves out alone.
    EXPECT_FALSE(list.l_PopA(&v));
    EXPECT_FALSE(list.l_PopZ(&v));
    EXPECT_FALSE(list.l_PopFirst(&v));
    EXPECT_EQ(v, -1);
    EXPECT_EQ(list.l_Count(), 0);
}

TEST(PooledList, EraserEmptiesTheListInOneWalk) {
    CommonList<Item> list(4);
    ListHandle h;
    for (int i = 0; i < 4; ++i)
        list.AllocNode(&h);
    // Frees each node while the walk stands on it, so the walk must not depend on the links of a
    // freed node.
    ListEraser<Item> eraser(&list);
    EXPECT_TRUE(list.l_Iterate(eraser));
    EXPECT_EQ(list.l_Count(), 0);
    // Freed in walk order, so they come back in it.
    for (int i = 0; i < 4; ++i) {
        list.AllocNode(&h);
        EXPECT_EQ(h, i);
    }
}

TEST(PooledList, SearchStopsAtFirstMatchFromTheFront) {
    CommonList<Item> list(4);
    ListHandle h;
    int keys[] = {5, 7, 7, 9};
    for (int k : keys)
        list.AllocNode(&h)->key = k;
    int key = 7;
    ListSearchSame<Item> found(&list, &Item::CompareKey, &key);
    // False means that the walk was stopped early, which here is the sign of a match; a walk that
    // reaches the end returns true.
    EXPECT_FALSE(list.l_Iterate(found));
    EXPECT_EQ(found.lss_FoundHandle, 1);
    EXPECT_EQ(found.lss_Found, list.l_GetByHandle(1));

    int missing = 8;
    ListSearchSame<Item> none(&list, &Item::CompareKey, &missing);
    EXPECT_TRUE(list.l_Iterate(&none));
    EXPECT_EQ(none.lss_Found, nullptr);
    EXPECT_EQ(none.lss_FoundHandle, kListHandleNone);
}

TEST(PooledList, WalksSkipUnboundSlotsAndStopWhenAsked) {
    // No array is bound, so both handles are linked but have no element. l_Iterate passes over
    // them, while l_ForEach still calls its function for both.
    List<Item> bare(3);
    bare.l_AllocZ(0);
    bare.l_AllocZ(1);
    struct Counter : ListIteratorDefault<Item> {
        int calls = 0;
        // Already false on the first call, so a walk that reaches an element stops there.
        bool lid_Call(Item*, ListHandle) override { return ++calls < 1; }
    } counter;
    EXPECT_TRUE(bare.l_Iterate(counter)) << "null elements are passed over";
    EXPECT_EQ(counter.calls, 0);
    int forEach = 0;
    EXPECT_TRUE(bare.l_ForEach([&](Item*, List<Item>*, ListHandle) { ++forEach; return true; }));
    EXPECT_EQ(forEach, 2);

    CommonList<Item> bound(3);
    bound.l_AllocZ(0);
    bound.l_AllocZ(1);
    EXPECT_FALSE(bound.l_Iterate(counter));
    EXPECT_EQ(counter.calls, 1);
}

TEST(PooledList, GetAtAndGetByHandle) {
    CommonList<Item> list(4);
    list.l_AllocZ(3);
    list.l_AllocA(1);
    ListHandle h = 0;
    // GetAt counts positions from the front, not handles: the order is 1, 3, so position 1 is
    // handle 3.
    EXPECT_EQ(list.GetAt(1, &h), list.l_GetByHandle(3));
    EXPECT_EQ(h, 3);
    EXPECT_EQ(list.GetAt(2, &h), nullptr);
    EXPECT_EQ(list.GetAt(-1), nullptr);
    bool inUse = true;
    // A free slot still has an address here, so callers must look at the flag; l_GetUsed answers
    // null for it instead.
    EXPECT_NE(list.l_GetByHandle(0, &inUse), nullptr);
    EXPECT_FALSE(inUse);
    EXPECT_EQ(list.l_GetByHandle(4, &inUse), nullptr);
    EXPECT_FALSE(inUse);
    EXPECT_EQ(list.l_GetUsed(0), nullptr);
    EXPECT_NE(list.l_GetUsed(1), nullptr);
}

// A list bound to its own storage that grows when full.
struct GrowList : List<int> {
    // Must live as long as the list, which keeps its address and updates the count when it grows.
    ListStorage<int> storage;
    explicit GrowList(uint16_t cap) : List<int>(1) {
        storage.elements = new int[cap];
        storage.count = cap;
        // Done in the body because the member storage does not exist yet while the base class is
        // being built.
        l_SetStorage(&storage);
    }
    // Growing puts a larger array into storage.elements, so the current pointer is freed, not the
    // one allocated in the constructor.
    ~GrowList() override { delete[] storage.elements; }
};

TEST(PooledList, ExtendKeepsOrderAndValuesAndTakesNewSlotsInOrder) {
    GrowList list(3);
    EXPECT_FALSE(list.l_Extend(2)) << "only a full list grows";
    list.l_PushZ(10);
    list.l_PushZ(11);
    // Slots 0, 1 and 2 now hold 10, 11 and 9, while the list order is 9, 10, 11. Growing must keep
    // both.
    list.l_PushA(9);
    ASSERT_TRUE(list.l_Extend(2));
    EXPECT_EQ(list.l_Capacity(), 5);
    EXPECT_EQ(list.storage.count, 5);
    ListHandle h;
    *list.AllocNode(&h) = 12;
    EXPECT_EQ(h, 3);
    *list.AllocNode(&h) = 13;
    EXPECT_EQ(h, 4);
    std::vector<int> values;
    list.l_ForEach([&](int* v, List<int>*, ListHandle) { values.push_back(*v); return true; });
    EXPECT_EQ(values, (std::vector<int>{9, 10, 11, 12, 13}));
}

TEST(PooledList, ExtendNeverPassesTheSixteenBitCapacity) {
    GrowList list(kListCapacityMax - 3);
    ListHandle h;
    while (list.AllocNode(&h))
        ;
    // Only three more slots fit under the limit, so the request for five is cut to three and still
    // succeeds.
    ASSERT_TRUE(list.l_Extend(5));
    EXPECT_EQ(list.l_Capacity(), kListCapacityMax);
    while (list.AllocNode(&h))
        ;
    // The last call of the loop failed and left h alone, so it still holds the highest handle.
    EXPECT_EQ(h, kListCapacityMax - 1);
    EXPECT_FALSE(list.l_Extend(5));
    EXPECT_EQ(list.l_Capacity(), kListCapacityMax);
    EXPECT_EQ(list.l_Count(), kListCapacityMax);
}

TEST(PooledList, ExtendWithoutStorageRefuses) {
    CommonList<int> list(1);
    list.l_PushZ(1);
    // The list is full, but it was not given a storage record to grow, so it refuses.
    EXPECT_FALSE(list.l_Extend(5));
}

} // namespace
