#pragma once
// The scan visitors the world provides to every subsystem: collectors
// (the near-scan family and the list collectors), finders, searchers and
// actors. A visitor is built on its user's stack, handed to one scan and
// read afterwards; collected objects are valid until the user's next
// action that may release objects. The counters are AxialListCounters.h;
// the visitors the world's own operations use are ScanVisitors.h.
#include <cstdint>
#include <vector>

#include "foundation/Names.h"
#include "world/AxialListCounters.h"
#include "world/AxialListIterator.h"
#include "world/MapLinkRecord.h"
#include "world/OrvelObject.h"
#include "world/ScanVisitors.h"

class FieldMapBase;
class ProtocolPacket;

// --- the near-scan family: up to 200 objects with their squared distance ---

class AxialListNearScan : public AxialListIterator {
public:
    static constexpr uint32_t kMaxEntries = 200;

    bool ali_Work(OrvelObjectClass::OrvelObject* scanner, OrvelObjectClass::OrvelObject* met, uint32_t d) override;
    virtual bool alns_ValidObject(OrvelObjectClass::OrvelObject* object) = 0;
    // The effect rate of an entry in thousandths.
    virtual uint32_t alns_GetRate(uint32_t index) const {
        (void)index;
        return 1000;
    }

    uint32_t alns_GetCount() const { return count_; }
    // Null at or past the count.
    OrvelObjectClass::OrvelObject* alns_GetObject(uint32_t index) const {
        return index < count_ ? entries_[index].object : nullptr;
    }
    uint32_t alns_GetValue(uint32_t index) const { return index < count_ ? entries_[index].value : 0; }
    // By ascending value (equal values in no defined order).
    void alns_Sort();

protected:
    // Stores the entry while there is room; false when full.
    bool Store(OrvelObjectClass::OrvelObject* object, uint32_t value);
    // Mode neither 0 nor 3.
    static bool Present(OrvelObjectClass::OrvelObject* object);
    // Abnormal state 291 or 499 keeps an object out of near scans.
    static bool Untouchable(OrvelObjectClass::OrvelObject* object);

    struct Entry {
        OrvelObjectClass::OrvelObject* object = nullptr;
        uint32_t value = 0;
    };
    Entry entries_[kMaxEntries];
    uint32_t count_ = 0;
};

// Everyone around a caster (mode 1: players, monsters and servants), or its
// enemies (any other mode).
class AxialListNearScanEnemyorAll : public AxialListNearScan {
public:
    AxialListNearScanEnemyorAll(OrvelObjectClass::OrvelObject* caster, uint8_t mode, uint8_t skipCaster)
        : caster_(caster), mode_(mode), skipCaster_(skipCaster) {}
    bool alns_ValidObject(OrvelObjectClass::OrvelObject* object) override;

private:
    OrvelObjectClass::OrvelObject* caster_;
    uint8_t mode_;
    uint8_t skipCaster_;
};

// The skill-area template: kind 1 and 2 centre it on the target point, any
// other on the caster; cells of 0 are outside, others give the rate in
// hundredths.
struct AreaShape {
    int32_t kind = 0;
    uint8_t rotate = 0;
    int32_t forwardOffset = 0;
    int32_t lateralOffset = 0;
    int32_t rows = 0;
    int32_t columns = 0;
    const uint8_t* const* cells = nullptr;
};

// Objects inside an area shape, with its cell value; without a shape, as
// the base near scan. Subclasses decide which objects are valid.
class AxialListLimitAreaScan : public AxialListNearScan {
public:
    void alas_SetArea(const AreaShape* shape, int32_t casterX, int32_t casterY, int32_t targetX, int32_t targetY,
                      uint8_t facing);
    void alas_ClearArea() { shape_ = nullptr; }
    void alas_GetOrigin(LocationRecord* out) const { *out = {originX_, originY_}; }
    bool ali_Work(OrvelObjectClass::OrvelObject* scanner, OrvelObjectClass::OrvelObject* met, uint32_t d) override;
    uint32_t alns_GetRate(uint32_t index) const override;

private:
    double directionY_ = 0;
    double directionX_ = 0;
    int32_t originX_ = 0;
    int32_t originY_ = 0;
    const AreaShape* shape_ = nullptr;
    uint8_t cellValues_[kMaxEntries] = {};
};

// Objects of one kind, the dead left out when asked; no abnormal-state test.
class AxialListNearScanObjectType : public AxialListNearScan {
public:
    AxialListNearScanObjectType(uint8_t kind, uint8_t skipDead) : kind_(kind), skipDead_(skipDead) {}
    bool ali_Work(OrvelObjectClass::OrvelObject* scanner, OrvelObjectClass::OrvelObject* met, uint32_t d) override;
    bool alns_ValidObject(OrvelObjectClass::OrvelObject* object) override;

private:
    uint8_t kind_;
    uint8_t skipDead_;
};

// The area grid of the Lua side: non-zero cells are inside.
struct AreaGrid {
    int32_t rowOffset = 0;
    int32_t columnOffset = 0;
    int32_t rows = 0;
    int32_t columns = 0;
    const uint8_t* const* cells = nullptr;
};

// Players inside an area grid, then an abnormal state set on each.
class AxialListSetAbstateInArea : public AxialListNearScan {
public:
    void alsaia_SetArea(const AreaGrid* grid, int32_t originX, int32_t originY);
    bool ali_Work(OrvelObjectClass::OrvelObject* scanner, OrvelObjectClass::OrvelObject* met, uint32_t d) override;
    bool alns_ValidObject(OrvelObjectClass::OrvelObject*) override { return false; }
    // Sets the state on every collected object, in entry order.
    void alsaia_Apply(uint16_t abstate, uint32_t strength, uint32_t duration, OrvelObjectClass::OrvelObject* caster);

private:
    const AreaGrid* grid_ = nullptr;
    int32_t originX_ = 0;
    int32_t originY_ = 0;
};

// --- list collectors ---

class AxialListObjectCollect : public AxialListIterator {
public:
    bool ali_Work(OrvelObjectClass::OrvelObject*, OrvelObjectClass::OrvelObject* met, uint32_t) override {
        if (met != nullptr)
            objects_.push_back(met);
        return true;
    }
    void aloc_Rewind() { cursor_ = -1; }
    bool aloc_Next() { return ++cursor_ < int64_t(objects_.size()); }
    OrvelObjectClass::OrvelObject* aloc_Current() const {
        return cursor_ >= 0 && cursor_ < int64_t(objects_.size()) ? objects_[size_t(cursor_)] : nullptr;
    }
    const std::vector<OrvelObjectClass::OrvelObject*>& aloc_List() const { return objects_; }

private:
    std::vector<OrvelObjectClass::OrvelObject*> objects_;
    int64_t cursor_ = -1;
};

class AxialListPlayerList : public AxialListIterator {
public:
    bool ali_Work(OrvelObjectClass::OrvelObject* scanner, OrvelObjectClass::OrvelObject* met, uint32_t d) override;
    uint32_t alpl_Count() const { return uint32_t(objects.size()); }
    std::vector<OrvelObjectClass::OrvelObject*> objects;
};

// Objects of one kind that are not dead (mode 3), around a present scanner.
class AxialListNearObjectList : public AxialListPlayerList {
public:
    explicit AxialListNearObjectList(uint8_t kind) : kind_(kind) {}
    bool ali_Work(OrvelObjectClass::OrvelObject* scanner, OrvelObjectClass::OrvelObject* met, uint32_t d) override;

private:
    uint8_t kind_;
};

// Objects of one kind, not dead, inside a named area of the map.
class AxialListAreaObjectList : public AxialListIterator {
public:
    AxialListAreaObjectList(FieldMapBase* map, const Name8& area, uint8_t kind) : map_(map), area_(area), kind_(kind) {}
    bool ali_Work(OrvelObjectClass::OrvelObject* scanner, OrvelObjectClass::OrvelObject* met, uint32_t d) override;
    uint32_t alaol_Count() const { return uint32_t(objects_.size()); }
    std::vector<OrvelObjectClass::OrvelObject*> alaol_GetList() const { return objects_; }

private:
    FieldMapBase* map_;
    Name8 area_;
    uint8_t kind_;
    std::vector<OrvelObjectClass::OrvelObject*> objects_;
};

class AxialListRevival : public AxialListPlayerList {
public:
    void alr_ReviveAll();
};

// Players (not operators) inside a named area, then sent to a point.
class AxialListBanArea : public AxialListIterator {
public:
    AxialListBanArea(const Name8& area, FieldMapBase* map, const Name3& destination, int32_t x, int32_t y)
        : area_(area), map_(map), destination_(destination), x_(x), y_(y) {}
    bool ali_Work(OrvelObjectClass::OrvelObject* scanner, OrvelObjectClass::OrvelObject* met, uint32_t d) override;
    void alba_BanAll();
    uint32_t alba_Count() const { return uint32_t(objects_.size()); }

private:
    Name8 area_;
    FieldMapBase* map_;
    Name3 destination_;
    int32_t x_, y_;
    std::vector<OrvelObjectClass::OrvelObject*> objects_;
};

// --- finders (stop at the match) and searchers (keep the best) ---

// An object whose monster row carries the 32-byte index name.
class AxialListNPCSearch : public AxialListIterator {
public:
    AxialListNPCSearch(const Name8& indexName, uint16_t* handleOut) : name_(indexName), out_(handleOut) {}
    bool ali_Work(OrvelObjectClass::OrvelObject* scanner, OrvelObjectClass::OrvelObject* met, uint32_t d) override;

private:
    Name8 name_;
    uint16_t* out_;
};

// The first player in its map; its handle and party number.
class AxialQuesterFind : public AxialListIterator {
public:
    AxialQuesterFind(int32_t value, uint16_t* handleOut, uint16_t* partyOut)
        : value_(value), handleOut_(handleOut), partyOut_(partyOut) {}
    bool ali_Work(OrvelObjectClass::OrvelObject* scanner, OrvelObjectClass::OrvelObject* met, uint32_t d) override;

private:
    [[maybe_unused]] int32_t value_;
    uint16_t* handleOut_;
    uint16_t* partyOut_;
};

// The nearest alive object whose target analyser's type is in the list.
class AxialListFindNearPlayer : public AxialListIterator {
public:
    explicit AxialListFindNearPlayer(const std::vector<int32_t>* types) : types_(types) {}
    bool ali_Work(OrvelObjectClass::OrvelObject* scanner, OrvelObjectClass::OrvelObject* met, uint32_t d) override;
    int32_t alfnp_GetHandle() const { return bestHandle_; }

private:
    const std::vector<int32_t>* types_;
    uint32_t best_ = 99999999;
    int32_t bestHandle_ = -1;
};

// --- actors ---

class AxialListWall : public AxialListIterator {
public:
    explicit AxialListWall(const char* text) : text_(text) {}
    bool ali_Work(OrvelObjectClass::OrvelObject* scanner, OrvelObjectClass::OrvelObject* met, uint32_t d) override;

private:
    const char* text_;
};

class AxialListProtocolSend : public AxialListIterator {
public:
    // The packet's length is set here; one that does not fit sends nothing.
    AxialListProtocolSend(ProtocolPacket& packet, int32_t length);
    bool ali_Work(OrvelObjectClass::OrvelObject* scanner, OrvelObjectClass::OrvelObject* met, uint32_t d) override;

private:
    ProtocolPacket& packet_;
    bool ok_;
};

// Collects the ids of the players the scanner can see into a reply of up
// to 28 entries of 30 bytes, sending each full reply to the scanner.
class AxialListShowID : public AxialListIterator {
public:
    static constexpr int kEntrySize = 30;
    static constexpr int kBatch = 28;
    // The reply: command word (set by the caller), count byte, entries.
    struct Reply {
        uint8_t bytes[3 + (kBatch + 1) * kEntrySize] = {};
    };
    explicit AxialListShowID(Reply* reply) : reply_(reply) { reply_->bytes[2] = 0; }
    bool ali_Work(OrvelObjectClass::OrvelObject* scanner, OrvelObjectClass::OrvelObject* met, uint32_t d) override;

private:
    Reply* reply_;
};

// Monsters (-1) or the objects of one mob id leave the map.
class AxialListMobVanish : public AxialListIterator {
public:
    explicit AxialListMobVanish(int32_t mobID) : mobID_(mobID) {}
    bool ali_Work(OrvelObjectClass::OrvelObject* scanner, OrvelObjectClass::OrvelObject* met, uint32_t d) override;

private:
    int32_t mobID_;
};

// Every boss of the map shows itself to every object of the map.
class AxialListBossFind : public AxialListIterator {
public:
    bool ali_Work(OrvelObjectClass::OrvelObject* scanner, OrvelObjectClass::OrvelObject* met, uint32_t d) override;
};

class AxialListKQReward : public AxialListIterator {
public:
    AxialListKQReward(int32_t quest, uint32_t requiredKills) : quest_(quest), required_(requiredKills) {}
    bool ali_Work(OrvelObjectClass::OrvelObject* scanner, OrvelObjectClass::OrvelObject* met, uint32_t d) override;

private:
    int32_t quest_;
    uint32_t required_;
};
class AxialListKQRewardLua : public AxialListKQReward {
    using AxialListKQReward::AxialListKQReward;
};

class AxialListGTEnd : public AxialListIterator {
public:
    AxialListGTEnd(ProtocolPacket& packet, int32_t length, uint32_t guild);
    bool ali_Work(OrvelObjectClass::OrvelObject* scanner, OrvelObjectClass::OrvelObject* met, uint32_t d) override;

private:
    ProtocolPacket& packet_;
    bool ok_;
    uint32_t guild_;
};

// A kingdom quest's end for every player: its win (a result of 18) or loss,
// a game-log record (1/66), then the packet of that length.
class AxialListKQEnd : public AxialListIterator {
public:
    AxialListKQEnd(ProtocolPacket* packet, int32_t result) : packet_(packet), result_(result) {}
    bool ali_Work(OrvelObjectClass::OrvelObject* scanner, OrvelObjectClass::OrvelObject* met, uint32_t d) override;

private:
    ProtocolPacket* packet_;
    int32_t result_;
};
class AxialListKQEndLua : public AxialListKQEnd {
    using AxialListKQEnd::AxialListKQEnd;
};

// Sets (with a state record) or resets an abnormal state on every living
// player.
class AxialListPlayerStateSet : public AxialListIterator {
public:
    AxialListPlayerStateSet(uint16_t abstate, uint32_t strength, const void* stateRecord, uint32_t duration)
        : abstate_(abstate), strength_(strength), record_(stateRecord), duration_(duration) {}
    bool ali_Work(OrvelObjectClass::OrvelObject* scanner, OrvelObjectClass::OrvelObject* met, uint32_t d) override;

private:
    uint16_t abstate_;
    uint32_t strength_;
    const void* record_;
    [[maybe_unused]] uint32_t duration_;
};

// Every object (out of a tent first) reserves a link to the destination.
class AxialListLinkTo : public AxialListIterator {
public:
    explicit AxialListLinkTo(const MapLinkRecord& destination) : destination_(destination) {}
    bool ali_Work(OrvelObjectClass::OrvelObject* scanner, OrvelObjectClass::OrvelObject* met, uint32_t d) override;

protected:
    MapLinkRecord destination_;
};
class AxialListLinkToLua : public AxialListLinkTo {
    using AxialListLinkTo::AxialListLinkTo;
};

// Observers (abnormal state 289): a player whose pending link call-back runs
// is done, the other players reserve the link.
class AxialListLinkToByObserver : public AxialListLinkTo {
public:
    using AxialListLinkTo::AxialListLinkTo;
    bool ali_Work(OrvelObjectClass::OrvelObject* scanner, OrvelObjectClass::OrvelObject* met, uint32_t d) override;
};

// Players out of a tent, then teleported to a point, anywhere, or split
// between two points (the first count to B, the others to A).
class AxialListTeleport : public AxialListIterator {
public:
    explicit AxialListTeleport(const LocationRecord& point) : point_(point) {}
    bool ali_Work(OrvelObjectClass::OrvelObject* scanner, OrvelObjectClass::OrvelObject* met, uint32_t d) override;

private:
    LocationRecord point_;
};
class AxialListTeleportAnywhere : public AxialListIterator {
public:
    bool ali_Work(OrvelObjectClass::OrvelObject* scanner, OrvelObjectClass::OrvelObject* met, uint32_t d) override;
};
class AxialListTeleportSplit : public AxialListIterator {
public:
    AxialListTeleportSplit(uint32_t count, const LocationRecord& a, const LocationRecord& b)
        : count_(count), a_(a), b_(b) {}
    bool ali_Work(OrvelObjectClass::OrvelObject* scanner, OrvelObjectClass::OrvelObject* met, uint32_t d) override;

private:
    uint32_t count_;
    uint32_t done_ = 0;
    LocationRecord a_, b_;
};

class AxialListItemErase4All : public AxialListIterator {
public:
    explicit AxialListItemErase4All(uint16_t itemIndex) : itemIndex_(itemIndex) {}
    bool ali_Work(OrvelObjectClass::OrvelObject* scanner, OrvelObjectClass::OrvelObject* met, uint32_t d) override;

private:
    uint16_t itemIndex_;
};

// Collects a guild to a destination; with guild 0 the scan ends at the
// first object and nobody is linked.
class AxialListObjectCollector : public AxialListIterator {
public:
    AxialListObjectCollector(const MapLinkRecord& destination, uint32_t guild)
        : destination_(destination), guild_(guild) {}
    bool ali_Work(OrvelObjectClass::OrvelObject* scanner, OrvelObjectClass::OrvelObject* met, uint32_t d) override;

private:
    MapLinkRecord destination_;
    uint32_t guild_;
};

// Logs out every other player of the map with the same 20-byte name.
class AxialListGhostBan : public AxialListIterator {
public:
    explicit AxialListGhostBan(const Name5& name) : name_(name) {}
    bool ali_Work(OrvelObjectClass::OrvelObject* scanner, OrvelObjectClass::OrvelObject* met, uint32_t d) override;
    uint32_t algb_Count() const { return count_; }

private:
    Name5 name_;
    uint32_t count_ = 0;
};

// Tells the requesting player every object's name and place ("%s/%d/%d").
class AxialListMobDistribute : public AxialListIterator {
public:
    explicit AxialListMobDistribute(OrvelObjectClass::OrvelObject* requester) : requester_(requester) {}
    bool ali_Work(OrvelObjectClass::OrvelObject* scanner, OrvelObjectClass::OrvelObject* met, uint32_t d) override;

private:
    OrvelObjectClass::OrvelObject* requester_;
};
