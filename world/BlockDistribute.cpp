/*
 * Splits a map's rectangle into a quad tree that counts walkable leaves, then draws random points
 * by descending it in proportion to those counts. Reserving an entry closes the doors and records
 * the bounds; the tree is built only when its root is first asked for. The trees of all entries
 * share one arena, in which each subtree lies in one unbroken run while it is being built. That is
 * why a fruitless subtree or a failed build can be undone by resetting the arena's size.
 */
#include "world/BlockDistribute.h"

#include <new>

#include "foundation/AssertClass.h"
#include "foundation/CallTrace.h"
#include "foundation/RandomTable.h"
#include "platform/LargePages.h"
#include "world/MapBlockInformation.h"

namespace BlockDistribute {

BlockDistributeManager g_BlockDistributeManager;

namespace {
uint32_t GameDraw() { return g_RandomTable.wr.wr_Random(1000); }
BlockingDistribute::Draw g_draw = GameDraw;
} // namespace

void BlockingDistribute::bd_SetDraw(Draw draw) { g_draw = draw ? draw : GameDraw; }

// Walks down from this node, picking one child per level by its share of walkable leaves, and
// returns the middle of the leaf reached.
bool BlockingDistribute::bd_RandomPoint(uint32_t* x, uint32_t* y) const {
    if (bd_Walkable == 0) return false;
    const BlockingDistribute* node = this;
    while (node->bd_ChildCount > 0) {
        uint64_t w[4], s = 0;
        for (int i = 0; i < 4; ++i) s += w[i] = node->bd_Child[i] ? node->bd_Child[i]->bd_Walkable : 0;
        // Shares become thousandths, rounded down: counts 1, 1, 1 and 0 give 333, 333, 333 and 0,
        // so a draw of 999 matches no child and is repeated, up to ten times.
        for (int i = 0; i < 4; ++i) w[i] = s ? w[i] * 1000 / s : 0;
        const BlockingDistribute* chosen = nullptr;
        for (int attempt = 0; attempt < 10 && !chosen; ++attempt) {
            uint64_t r = g_draw();
            for (int i = 0; i < 4; ++i) {
                if (r < w[i]) {
                    chosen = node->bd_Child[i];
                    break;
                }
                // Subtracting each passed weight lets the next comparison work on the remainder:
                // with weights 250 and 750, a draw of 600 becomes 350 and picks the second child.
                r -= w[i];
            }
        }
        // The truncated weights leave up to 3 per mille unassigned.
        for (int i = 0; i < 4 && !chosen; ++i) chosen = node->bd_Child[i];
        if (!chosen) return false;
        node = chosen;
    }
    if (node->bd_Walkable == 0) return false;
    *x = (uint32_t(node->bd_X1) + node->bd_X2) / 2;
    *y = (uint32_t(node->bd_Y1) + node->bd_Y2) / 2;
    return true;
}

// Blocks kept after a truncation are reused before a new one is allocated. A failed allocation
// throws before the size changes.
BlockingDistribute& BlockDistributeManager::NodeArena::na_Push() {
    const size_t block = used_ / kBlock;
    if (block == blocks_.size()) {
        void* fresh = platform::AllocateLarge(kBlockBytes);
        if (fresh == nullptr)
            throw std::bad_alloc();
        blocks_.push_back(fresh);
    }
    // Trivially destructible: a node cut off is simply built over.
    BlockingDistribute* n = new (static_cast<BlockingDistribute*>(blocks_[block]) + used_ % kBlock)
        BlockingDistribute();
    ++used_;
    return *n;
}

void BlockDistributeManager::NodeArena::na_TruncateTo(size_t size) {
    if (size < used_)
        used_ = size;
}

void BlockDistributeManager::NodeArena::na_Clear() {
    for (void* b : blocks_)
        platform::FreeLarge(b, kBlockBytes);
    blocks_.clear();
    used_ = 0;
}

// Fills the subtree depth first, the parent pushed before its children. The reference to the
// parent stays good during the recursion because arena blocks never move.
BlockingDistribute* BlockDistributeManager::Build(const MapBlock::MapBlockInformation& info, uint16_t x1, uint16_t x2,
                                                  uint16_t y1, uint16_t y2) {
    BlockingDistribute& n = bdm_Nodes.na_Push();
    n.bd_InUse = 1;
    n.bd_X1 = x1;
    n.bd_X2 = x2;
    n.bd_Y1 = y1;
    n.bd_Y2 = y2;
    // Both sides must be under 100: a side of 99 may be a leaf, while one of 100 is halved to 50.
    // Only the middle point is tested.
    if (int(x1) - int(x2) < 100 && int(y2) - int(y1) < 100) {
        n.bd_Walkable = info.mbi_IsMoveBlock((uint32_t(x1) + x2) / 2, (uint32_t(y1) + y2) / 2) ? 0 : 1;
        return &n;
    }
    uint16_t mx = uint16_t((uint32_t(x1) + x2) / 2), my = uint16_t((uint32_t(y1) + y2) / 2);
    const uint16_t bounds[4][4] = {{x1, mx, y1, my}, {x1, mx, my, y2}, {mx, x2, y1, my}, {mx, x2, my, y2}};
    for (int k = 0; k < 4; ++k) {
        // An unwalkable child's whole subtree is unwalkable (a node's count is
        // its children's sum) and was built last: it is dropped as a block.
        const size_t mark = bdm_Nodes.na_Size();
        BlockingDistribute* c = Build(info, bounds[k][0], bounds[k][1], bounds[k][2], bounds[k][3]);
        if (c->bd_Walkable == 0) {
            bdm_Nodes.na_TruncateTo(mark);
            n.bd_Child[k] = nullptr;
            continue;
        }
        n.bd_Child[k] = c;
        ++n.bd_ChildCount;
        n.bd_Walkable += c->bd_Walkable;
    }
    return &n;
}

// A known name returns its existing entry and ignores the bounds passed; a new name takes the next
// slot.
int BlockDistributeManager::bdm_TryReserve(const char* mapName, MapBlock::MapBlockInformation& info, uint32_t x1,
                                           uint32_t x2, uint32_t y1, uint32_t y2, WorldLoadStop* stop) {
    FUNCTION_TRACE("BlockDistribute::BlockDistributeManager::bdm_Find");
    *stop = nullptr;
    Name3 name(mapName);
    int i = 0;
    for (; i < bdm_Used; ++i) {
        if (bdm_Entries[i].name == name) {
            info.mbi_Doors().mda_CloseAllDoor(info);
            return i;
        }
    }
    if (i == kMaxEntry) {
        g_Assert.ac_AssertFail("BlockDistribute::BlockDistributeManager::bdm_Find : Too many BlockDistribute", mapName);
        *stop = "BlockDistribute::BlockDistributeManager::bdm_Find";
        return -1;
    }
    info.mbi_Doors().mda_CloseAllDoor(info);
    // Checked before the slot is counted, so a refusal uses up no entry; the limit also keeps the
    // narrowing to 16 bits below lossless.
    if (x1 >= BlockingDistribute::kMaxBound || x2 >= BlockingDistribute::kMaxBound ||
        y1 >= BlockingDistribute::kMaxBound || y2 >= BlockingDistribute::kMaxBound) {
        g_Assert.ac_AssertFail("Too small size", int(x1 > y2 ? x1 : y2));
        *stop = "BlockDistribute::BlockingDistribute::BlockingDistribute";
        return -1;
    }
    Entry& e = bdm_Entries[i];
    e.name = name;
    e.x1 = uint16_t(x1);
    e.x2 = uint16_t(x2);
    e.y1 = uint16_t(y1);
    e.y2 = uint16_t(y2);
    e.root = nullptr;
    ++bdm_Used;
    return i;
}

BlockingDistribute* BlockDistributeManager::bdm_Root(int entry, const MapBlock::MapBlockInformation& info) {
    if (entry < 0 || entry >= bdm_Used) return nullptr;
    Entry& e = bdm_Entries[entry];
    // A map without walkable leaves still keeps its root, with a count of 0, so it is not built
    // again.
    if (e.root) return e.root;
    // Built in play now: a block refused leaves the arena as it was and the
    // map without a random point until a later call succeeds.
    const size_t mark = bdm_Nodes.na_Size();
    try {
        e.root = Build(info, e.x1, e.x2, e.y1, e.y2);
    } catch (const std::bad_alloc&) {
        bdm_Nodes.na_TruncateTo(mark);
        g_Assert.ac_AssertFail("BlockDistribute::BlockDistributeManager::bdm_Root : Out of memory", int(entry));
        return nullptr;
    }
    return e.root;
}

// Roots point into the arena, so entries and nodes go together; root pointers handed out earlier
// are invalid afterwards.
void BlockDistributeManager::bdm_Clear() {
    for (Entry& e : bdm_Entries) e = Entry();
    bdm_Used = 0;
    bdm_Nodes.na_Clear();
}

} // namespace BlockDistribute
