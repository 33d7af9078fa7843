#pragma once
// The two coordinate-sorted lists of a map. Every world object carries one
// link per axis; a map's lists run from its low end sentinel (key 0) to its
// high end sentinel (key 16777215), sorted by ascending key. The code is
// defensive: each operation checks the neighbours it touches, logs what is
// wrong, and the map rebuilds both lists when a re-sort fails.
#include <cstdint>

namespace OrvelObjectClass {
class OrvelObject;
}
class FieldMapBase;
class ScanGrid;

namespace SlantedCoordList {

constexpr int32_t kLowKey = 0;
constexpr int32_t kHighKey = 16777215;
// What a link not yet given its owner's record reads.
inline constexpr int32_t kNoKey = 0;
// Checked builds: reads of a linked key whose copy differed from the point.
inline uint64_t g_StaleKeyReads = 0;

// Reads one coordinate of its owner object.
class ObjectCoordNode {
public:
    explicit ObjectCoordNode(bool isX) : ocn_IsX(isX) {}
    virtual ~ObjectCoordNode() = default;
    // 'X' (88) or 'Y' (89).
    virtual char ocn_Axis() const = 0;
    // The owner's current coordinate on this axis.
    virtual int32_t ocn_Key() const = 0;

    OrvelObjectClass::OrvelObject* ocn_Owner = nullptr;
    // The axis, for the list's key read without a virtual call.
    const bool ocn_IsX;
};

class ObjectXCoordNode final : public ObjectCoordNode {
public:
    ObjectXCoordNode() : ObjectCoordNode(true) {}
    char ocn_Axis() const override { return 'X'; }
    int32_t ocn_Key() const override;
};

class ObjectYCoordNode final : public ObjectCoordNode {
public:
    ObjectYCoordNode() : ObjectCoordNode(false) {}
    char ocn_Axis() const override { return 'Y'; }
    int32_t ocn_Key() const override;
};

// One object's place in one list. A link in no list points to itself both
// ways; a link is never null-linked.
class CoordedNode {
public:
    CoordedNode() = default;
    explicit CoordedNode(ObjectCoordNode* node) : cn_Node(node) {}
    CoordedNode(const CoordedNode&) = delete;
    CoordedNode& operator=(const CoordedNode&) = delete;

    // Joins two end-sentinel links into a new, empty list; faults are fatal.
    void cn_MakeLink(CoordedNode* other);
    // The same, logging faults instead (used when a map rebuilds its lists).
    bool cn_MakeLink2(CoordedNode* other);
    // Inserts this self-linked link at its sorted place, walking from anchor.
    bool cn_AppendList(CoordedNode* anchor);
    // Takes this link out of its list; false when it was in none.
    bool cn_RemoveList();
    // Re-sorts this link after its object moved; asks the map to rebuild
    // its lists when that fails.
    void cn_Rearrange(FieldMapBase* map, OrvelObjectClass::OrvelObject* object);
    // Checks the neighbours and the order around this link; logs faults.
    bool cn_IsValid() const;
    // Self-links without touching the neighbours (only while a map rebuilds);
    // a y link leaves its map's scan grid as well.
    void cn_Reset() {
        cn_Prev = cn_Next = this;
        cn_Unsettle();
        if (cn_Grid != nullptr)
            LeaveGrid();
    }

    bool cn_IsSelfLinked() const { return cn_Prev == this && cn_Next == this; }
    // Linked as the object manager counts it: previous and next differ.
    bool cn_IsLinked() const { return cn_Prev != cn_Next; }
    // The owner's coordinate on the list's axis (what ocn_Key reads): the
    // re-sorts and scans read it for every link they pass, so the link keeps
    // a copy, taken whenever the link enters, moves in or rejoins a list,
    // and a neighbour costs no load beyond its link. Checked builds read the
    // coordinate itself and count the linked copies found stale (a point
    // written without its re-sort), so the tests can hold them at none.
    int32_t cn_Key() const {
#if ZONE_CHECKED
        if (cn_KeyCopy != *cn_KeyAt && !cn_IsSelfLinked())
            ++g_StaleKeyReads;
        return *cn_KeyAt;
#else
        return cn_KeyCopy;
#endif
    }
    // Takes the owner's coordinate again after its point was written.
    void cn_TakeKey() { cn_KeyCopy = *cn_KeyAt; }
    char cn_Axis() const { return cn_Node->ocn_Axis(); }
    OrvelObjectClass::OrvelObject* cn_Owner() const { return cn_Node->ocn_Owner; }

    ObjectCoordNode* cn_Node = nullptr;
    // The owner's coordinate on this axis in its location record, set with
    // the record (the record never moves while the object lives).
    const int32_t* cn_KeyAt = &kNoKey;
    int32_t cn_KeyCopy = 0;
    // The last re-sort left the link where a re-sort to the same key leaves
    // it (not below its previous link's key, below its next's); any change
    // of a neighbour (a link in or out beside it, a neighbour's re-sort that
    // did not settle, a next re-sorted onto its key) clears it
    // (OrvelObject::so_SetLocation).
    bool cn_Settled = false;
    // The owner rests between two units of its walk
    // (OrvelPlayer::sp_RestAfterRound): a neighbour's change marks its
    // re-sort due for the walk that passes it over; a link left in no list
    // wakes it.
    bool cn_OwnerRests = false;
    // A neighbour's change, the list linked again around the link: it is no
    // longer settled.
    void cn_Unsettle() {
        cn_Settled = false;
        if (cn_OwnerRests)
            OwnerResortDue();
    }
    CoordedNode* cn_Prev = this;
    CoordedNode* cn_Next = this;
    // The y link's place in its map's scan grid (ScanGrid.h); null when the
    // object is in no grid. x links never have one.
    ScanGrid* cn_Grid = nullptr;
    uint32_t cn_GridCell = 0;
    uint32_t cn_GridIndex = 0;

private:
    void LeaveGrid();
    void OwnerResortDue();
    bool MakeLinkChecked(CoordedNode* other, bool fatal);
};

} // namespace SlantedCoordList
