#pragma once
// Helpers for the object-behaviour tests: stand-in player, combat and
// abnormal-state behaviour installed for the test's life, and the frames a
// player's output batch holds.
#include <cstdint>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "FieldTestSupport.h"
#include "abstate/AbstateService.h"
#include "combat/CombatService.h"
#include "player/PlayerService.h"
#include "server/PacketContainer.h"
#include "server/ProtocolPacket.h"
#include "server/ZoneIPContainer.h"
#include "world/ObjectOpsTable.h"
#include "world/OrvelObjectManager.h"
#include "world/OrvelPlayer.h"
#include "world/ZoneFields.h"

namespace behaviour_test {

// A player feature that answers fixed values and counts what it is asked.
class TestPlayerOps : public player::ObjectOps {
public:
    int32_t so_GetHP(const OrvelObjectClass::OrvelObject&) override { return hp; }
    int32_t so_GetSP(const OrvelObjectClass::OrvelObject&) override { return sp; }
    void so_LoseSP(OrvelObjectClass::OrvelObject&, uint32_t amount) override { sp -= int32_t(amount); }
    uint32_t sp_GetCharNo(const OrvelObjectClass::OrvelObject& self) override { return 1000 + self.so_OwnHandle(); }
    uint8_t so_GetLevel(const OrvelObjectClass::OrvelObject&) override { return level; }
    void so_ply_Notice(OrvelObjectClass::OrvelObject&, const char* text) override { notices.push_back(text); }
    uint16_t sp_GetWMSHandle(const OrvelObjectClass::OrvelObject&) override { return 0x4321; }
    uint32_t sp_GetUserNo(const OrvelObjectClass::OrvelObject&) override { return 777; }
    uint16_t sp_GetLinkWord(const OrvelObjectClass::OrvelObject&) override { return 0x0A0B; }
    uint8_t sp_GetLinkByte(const OrvelObjectClass::OrvelObject&) override { return 5; }
    OrvelObjectClass::OrvelObject* sp_GetTradePartner(const OrvelObjectClass::OrvelObject&) override {
        return partner;
    }
    uint16_t sp_LinkReserveStore(OrvelObjectClass::OrvelObject&, const MapLinkRecord& link, uint8_t) override {
        reserved.push_back(link);
        return 17;
    }
    void ws_save2DB(OrvelObjectClass::OrvelObject&, int, int reason) override { saves.push_back(reason); }
    void ws_save2worldmanager(OrvelObjectClass::OrvelObject&) override { ++handedOver; }
    int32_t pc_Rate(const OrvelObjectClass::OrvelObject&, Rate rate) override {
        return rate == Rate::Speed ? speedRate : 1000;
    }

    int32_t hp = 100;
    int32_t sp = 50;
    uint8_t level = 10;
    int32_t speedRate = 1000;
    OrvelObjectClass::OrvelObject* partner = nullptr;
    std::vector<std::string> notices;
    std::vector<MapLinkRecord> reserved;
    std::vector<int> saves;
    int handedOver = 0;
};

// Players with names, and what each of them is told, by handle.
class NamedPlayerOps : public TestPlayerOps {
public:
    const Name5& sp_GetCharName(const OrvelObjectClass::OrvelObject& self) override {
        static const Name5 none;
        auto it = names.find(self.so_OwnHandle());
        return it == names.end() ? none : it->second;
    }
    void so_ply_Notice(OrvelObjectClass::OrvelObject& self, const char* text) override {
        heard[self.so_OwnHandle()].push_back(text);
    }

    std::map<uint16_t, Name5> names;
    std::map<uint16_t, std::vector<std::string>> heard;
};

// The behaviour installed for some kinds while the guard lives.
template <class Base>
class Installed {
public:
    Installed(Base* ops, std::initializer_list<uint8_t> kinds) : kinds_(kinds) {
        for (uint8_t k : kinds_) ObjectOpsTable<Base>::Install(k, ops);
    }
    ~Installed() {
        for (uint8_t k : kinds_) ObjectOpsTable<Base>::Install(k, nullptr);
    }

private:
    std::vector<uint8_t> kinds_;
};

// The frames of a player's output batch: each a command word and body.
inline std::vector<std::string> Frames(const PacketContainer& batch) {
    std::vector<std::string> out;
    const char* p = batch.pcb_Data();
    int32_t at = 0, end = batch.pcb_Length();
    while (at < end) {
        uint32_t n = uint8_t(p[at]);
        int head = 1;
        if (n == 0) {
            uint16_t n16;
            std::memcpy(&n16, p + at + 1, 2);
            n = n16;
            head = 3;
        }
        out.emplace_back(p + at + head, n);
        at += head + int32_t(n);
    }
    return out;
}

inline uint16_t Word(const std::string& frame, size_t at = 0) {
    uint16_t v = 0;
    std::memcpy(&v, frame.data() + at, 2);
    return v;
}
inline int32_t Int(const std::string& frame, size_t at) {
    int32_t v = 0;
    std::memcpy(&v, frame.data() + at, 4);
    return v;
}
constexpr uint16_t Command(uint32_t department, uint32_t command) { return uint16_t(department << 10 | command); }

// A player whose map login is complete: mode 1, map sink open.
inline void LoggedIn(OrvelObjectClass::OrvelPlayer& player) {
    player.so_FirstActionAfterSocketConnect();
    player.so_SetMode(1);
    player.sp_MapSinkOpen();
}

// Objects taken from the world's manager for a test; FreeAll (also at the
// holder's end) unmarks and frees them.
class TakenObjects {
public:
    TakenObjects() = default;
    TakenObjects(const TakenObjects&) = delete;
    TakenObjects& operator=(const TakenObjects&) = delete;
    ~TakenObjects() { FreeAll(); }

    template <class T>
    T* Take(uint8_t kind) {
        ObjectHandle h = kNoObject;
        T* o = static_cast<T*>(g_OrvelObjectManager.som_AllocObject(&h, kind));
        if (o)
            list.push_back(o);
        return o;
    }
    // A logged-in player standing at a point of the map, saved there too;
    // null when the manager has no room.
    OrvelObjectClass::OrvelPlayer* Enter(FieldMap* map, int32_t x = 500, int32_t y = 500) {
        auto* p = Take<OrvelObjectClass::OrvelPlayer>(ObjectKind::Player);
        if (p == nullptr)
            return nullptr;
        LoggedIn(*p);
        p->sp_LinkState().savedMap = map->fm_Name;
        *p->so_GetLocation() = {x, y};
        map->fm_Marking(p, 25, 0, 1);
        return p;
    }
    void FreeAll() {
        for (OrvelObjectClass::OrvelObject* o : list) {
            o->so_Unmark(0, false, 0);
            g_OrvelObjectManager.som_FreeObject(o->so_OwnHandle(), 0, 0);
        }
        list.clear();
    }

    std::vector<OrvelObjectClass::OrvelObject*> list;
};

// "Town" (map 1) and the instance-dungeon range "Dun01"-"Dun<last>" (map 2,
// map kind 3, revived on "Town"), whose dungeon "DunKey" at level 1 this
// zone's ring machine hosts, loaded into z; dun changes the range's row
// first. False when the load fails (z.tree.AssertLog() tells why).
inline bool LoadTownAndDungeon(map_test::FieldZone& z, const char* last,
                               const std::function<void(FieldListWriter::Field&)>& dun = nullptr) {
    z.MapTable({{"Town", 1, 700, 10, 20}, {"Dun", 2, 700, 10, 20}});
    z.Block("Town", 2000, 2000);
    z.Block("Dun", 2000, 2000);
    FieldListWriter::Field town = map_test::OneMap("Town", 1), range = map_test::OneMap("Dun", 2);
    range.first = "01", range.last = last;
    range.mapKind = 3;
    range.reviveMap = "Town";
    if (dun)
        dun(range);
    FieldListWriter::InstanceDungeon key;
    key.key = "DunKey", key.map = "Dun", key.level = 1;
    key.zone = g_ZoneIPContainer.zipc_OwnMachine();
    z.Fields({town, range}, {key});
    return z.Load() == nullptr;
}

// A map's experience and item bonus rates.
inline std::pair<int32_t, int32_t> BonusRates(FieldMap& map) {
    int32_t exp = 0, item = 0;
    map.fm_GetBonusRate(&exp, &item);
    return {exp, item};
}

// A zone of loaded maps, made the world's own container for the test's
// life. The default is one map "Field" of 2000 x 2000 units with view
// distance 700, served by this zone (1).
class MapZone {
public:
    struct Map {
        Map(std::string name_, uint16_t id_, uint32_t width_ = 2000, uint32_t height_ = 2000,
            std::function<void(MapFileWriter::BlockBitmap&)> blocks_ = nullptr)
            : name(std::move(name_)), id(id_), width(width_), height(height_), blocks(std::move(blocks_)) {}
        std::string name;
        uint16_t id;
        uint32_t width, height;
        std::function<void(MapFileWriter::BlockBitmap&)> blocks;
    };

    MapZone() : MapZone({{"Field", 1}}, {map_test::OneMap("Field", 1)}) {}
    MapZone(const std::vector<Map>& maps, const std::vector<FieldListWriter::Field>& fields) {
        std::vector<map_test::MapRowValues> specs;
        for (const Map& m : maps) {
            specs.push_back({m.name, m.id, 700, 10, 20});
            MapFileWriter::BlockBitmap bitmap = MapFileWriter::BlockBitmap::ForSize(m.width, m.height);
            if (m.blocks)
                m.blocks(bitmap);
            z.tree.WriteBlock(m.name, ".orbd", bitmap.File());
        }
        z.MapTable(specs);
        z.Fields(fields);
        loaded = z.Load() == nullptr;
        ZoneFields_Set(z.container.get());
        if (!g_OrvelObjectManager.som_IsInitialized())
            g_OrvelObjectManager.som_Initialize();
    }
    ~MapZone() { ZoneFields_Set(nullptr); }

    FieldMap* Find(const char* name) const { return z.container->fc_FindFieldMap(name); }
    FieldMap* First() const { return Find("Field"); }

    // An object of a kind from the world's manager; freed with the zone.
    template <class T>
    T* Take(uint8_t kind) {
        return taken_.Take<T>(kind);
    }
    // Puts an object at a point of a map without searching.
    static void Place(OrvelObjectClass::OrvelObject* o, FieldMap* map, int32_t x, int32_t y) {
        *o->so_GetLocation() = {x, y};
        map->fm_Marking(o, 25, 0, 1);
    }

    void FreeAll() { taken_.FreeAll(); }

    map_test::FieldZone z;
    bool loaded = false;

private:
    // Freed before the maps go.
    TakenObjects taken_;
};

} // namespace behaviour_test
