/*
 * Keeps the world events the world manager announces and gives their abnormal states to the
 * players they are meant for. Each record is prepared once into flags and a map mask, so matching
 * a player needs no scan of the whole record. An event's states are handed out when it starts,
 * when its record arrives while it runs, and through wel_ApplyToPlayer for a single player. The
 * start and end are wall-clock seconds, while the pace of the routine is counted in server ticks.
 */
#include "player/WorldEventList.h"

#include <cstring>

#include "abstate/AbstateService.h"
#include "foundation/AssertClass.h"
#include "foundation/CallTrace.h"
#include "foundation/DataBoxFields.h"
#include "foundation/MapDataBox.h"
#include "foundation/ServerTick.h"
#include "platform/Clock.h"
#include "player/PlayerPacketHandlers.h"
#include "player/PlayerState.h"
#include "server/ServerClock.h"
#include "world/FieldMapBase.h"
#include "world/MapInfoFields.h"
#include "world/ObjectCasts.h"
#include "world/OrvelObjectManager.h"
#include "world/OrvelPlayer.h"

WorldEventList g_WorldEventList;

namespace {

// The map kinds of the record's four kind bytes, in their order.
constexpr uint8_t kTableKinds[4] = {1, 4, 3, 0};
constexpr uint32_t kLongestKeepMs = 0xFFFFFFFFu;

void ShiftEventTicks(uint32_t shift) { g_WorldEventList.wel_ShiftTicks(shift); }
// The initialiser does the work: it registers the shift at program start, and the value itself is
// not read.
[[maybe_unused]] const bool g_eventTicksHooked = ServerClock::sc_AddRestartHook(&ShiftEventTicks);

template <size_t N>
bool AnySet(const uint8_t (&flags)[N]) {
    // A flag counts when it is exactly 1; other values are taken as not set.
    for (uint8_t f : flags)
        if (f == 1) return true;
    return false;
}

// The start belongs to the event and the end does not: 100 to 200 runs from second 100 through
// 199.
bool Running(const layout::WorldEventRecord& r, int64_t now) { return int64_t(r.start) <= now && now < int64_t(r.end); }

} // namespace

WorldEventList::WorldEventList() {
    // wel_AddUpdate stops at the same capacity, so adding an event does not move the entries
    // already there.
    entries_.reserve(kCapacity);
    maps_ = &g_MapDataBox;
}

// Has to run before events are prepared: Prepare copies these tables into an event's mask, and a
// mask made earlier is not renewed here.
void WorldEventList::wel_BuildMapTables(const MapDataBox& maps) {
    FUNCTION_TRACE("WorldEventList::wel_BuildMapTables");
    maps_ = &maps;
    memset(kindTables_, 0, sizeof kindTables_);
    const uint32_t ids = maps.mdb_GetIDCount() < uint32_t(kMapIds) ? maps.mdb_GetIDCount() : uint32_t(kMapIds);
    for (uint32_t id = 0; id < ids; ++id) {
        const MapInfo* row = maps[id];
        if (row == nullptr) continue;
        const uint8_t kind = DataBoxField::U8(row, MapInfoWorldField::kMapKind);
        for (int t = 0; t < 4; ++t)
            if (kind == kTableKinds[t]) kindTables_[t][id] = 1;
    }
}

uint32_t WorldEventList::wel_DurationMs(int64_t end, int64_t now) {
    if (end == 0 || end <= now) return 0;
    // 90 seconds left give 90000 ms. From 4294968 seconds on, the product passes 32 bits and is
    // held at the longest value.
    const int64_t ms = (end - now) * 1000;
    return ms >= int64_t(kLongestKeepMs) ? kLongestKeepMs : uint32_t(ms);
}

const WorldEventList::Entry* WorldEventList::wel_Find(uint16_t id) const {
    for (const Entry& e : entries_)
        if (e.record.id == id) return &e;
    return nullptr;
}

// Works out every derived field afresh, since an update may have replaced the record under an
// existing entry.
void WorldEventList::Prepare(Entry& e) {
    const layout::WorldEventRecord& r = e.record;
    e.hasStates = false;
    for (int i = 0; i < layout::kWorldEventStates; ++i)
        if (r.abstateIDs[i] != layout::kWorldEventNoState) e.hasStates = true;
    e.levelFilter = AnySet(r.levelFlags);
    e.classFilter = AnySet(r.classFlags);

    memset(e.mapMask, 0, sizeof e.mapMask);
    e.mapFilter = false;
    // The order must match kTableKinds (1, 4, 3, 0), because t picks from both.
    const uint8_t kindBytes[4] = {r.allKind1, r.allKind4, r.allKind3, r.allKind0};
    for (int t = 0; t < 4; ++t) {
        if (kindBytes[t] != 1) continue;
        // A chosen kind filters even when no map is of that kind.
        e.mapFilter = true;
        for (int id = 0; id < kMapIds; ++id) e.mapMask[id] |= kindTables_[t][id];
    }
    // Maps named one by one are added to those of the chosen kinds; they do not narrow them.
    for (int id = 0; id < kMapIds; ++id)
        if (r.mapFlags[id] == 1) {
            e.mapMask[id] = 1;
            e.mapFilter = true;
        }

    e.active = Running(r, int64_t(platform::NowSeconds()));
    // active is set before this call because Matches turns away an inactive event. An update to a
    // running event hands its states out again.
    if (e.active) ApplyToAll(e);
}

bool WorldEventList::wel_AddUpdate(const layout::WorldEventRecord& record) {
    FUNCTION_TRACE("WorldEventList::wel_AddUpdate");
    for (Entry& e : entries_) {
        if (e.record.id != record.id) continue;
        e.record = record;
        Prepare(e);
        return true;
    }
    // Reached for new ids only, so a full list still takes updates.
    if (entries_.size() >= kCapacity) {
        g_Assert.ac_AssertFail("WorldEventList::wel_AddUpdate : List full", int(record.id));
        return false;
    }
    entries_.emplace_back();
    Entry& e = entries_.back();
    e.record = record;
    Prepare(e);
    return true;
}

// Forgets the event so that it is given to no further player; states already handed out are not
// taken back here.
bool WorldEventList::wel_Delete(uint16_t id) {
    FUNCTION_TRACE("WorldEventList::wel_Delete");
    for (auto it = entries_.begin(); it != entries_.end(); ++it)
        if (it->record.id == id) {
            entries_.erase(it);
            return true;
        }
    return false;
}

void WorldEventList::wel_Routine() {
    const uint32_t now = ServerTick::Now();
    if (!TickReached(now, nextCheck_)) return;
    FUNCTION_TRACE("WorldEventList::wel_Routine");
    nextCheck_ = now + kCheckTicks;
    const int64_t wall = int64_t(platform::NowSeconds());
    for (Entry& e : entries_) {
        // An ended event just becomes inactive, since its states were given with a time that runs
        // to the event's end. The next branch acts on the change to running alone, so the states
        // are not handed out again at each check.
        if (!Running(e.record, wall)) {
            e.active = false;
        } else if (!e.active) {
            e.active = true;
            ApplyToAll(e);
        }
    }
}

void WorldEventList::wel_ApplyToPlayer(Player& player) {
    FUNCTION_TRACE("WorldEventList::wel_ApplyToPlayer");
    for (const Entry& e : entries_)
        if (Matches(e, player)) Apply(e, player);
}

// The filters in use must all agree, while within one filter a single matching flag is enough. A
// filter with no flag set lets everyone through.
bool WorldEventList::Matches(const Entry& e, Player& player) const {
    if (!e.active || !e.hasStates) return false;
    const PlayerState* s = PlayerState::Of(player);
    if (s == nullptr) return false;
    if (e.levelFilter && e.record.levelFlags[s->Level()] != 1) return false;
    if (e.classFilter) {
        const uint8_t cls = s->ClassId();
        if (cls >= layout::kWorldEventClasses || e.record.classFlags[cls] != 1) return false;
    }
    if (e.mapFilter) {
        const FieldMapBase* map = player.so_GetFieldMap();
        // The mask is indexed by map id, so the map's name is resolved first. A player on no map,
        // or on one without a usable id, fails a map filter.
        const int32_t id = map != nullptr && maps_ != nullptr ? maps_->mdb_IDFromName(map->fm_Name) : -1;
        if (id < 0 || id >= kMapIds || e.mapMask[id] != 1) return false;
    }
    return true;
}

void WorldEventList::Apply(const Entry& e, Player& player) const {
    // Measured from now, so a late player gets just the rest: with the end at 1000 and the clock
    // at 940, the states last 60000 ms.
    const uint32_t keepMs = wel_DurationMs(e.record.end, int64_t(platform::NowSeconds()));
    abstate::ObjectOps& states = abstate::ObjectOps::Of(player);
    for (int i = 0; i < layout::kWorldEventStates; ++i) {
        const uint16_t id = e.record.abstateIDs[i];
        if (id != layout::kWorldEventNoState) states.so_AbnormalState_SetForEvent(player, id, keepMs);
    }
}

void WorldEventList::ApplyToAll(const Entry& e) const {
    OrvelObjectEachList* players = g_OrvelObjectManager.som_GetKindList(ObjectKind::Player);
    if (players == nullptr) return;
    ListTraveler<OrvelObjectClass::OrvelObject> t(players);
    while (t.lt_Next())
        if (Player* p = CastToPlayer(t.lt_Get()); p != nullptr && Matches(e, *p)) Apply(e, *p);
}

// --- the world manager's records ---

void PlayerWorldManagerPackets::wms_NC_EVENT_ADD_UPDATE_EVENT_CMD(WorldManagerSession&, NETCOMMAND* packet, int n) {
    const char* name = "WorldManagerSession::wms_NC_EVENT_ADD_UPDATE_EVENT_CMD";
    FUNCTION_TRACE(name);
    const auto* in = PacketLayout<layout::NC_EVENT_ADD_UPDATE_EVENT_CMD>(name, packet, n);
    if (in == nullptr) return;
    const layout::WorldEventRecord record = in->record;
    g_WorldEventList.wel_AddUpdate(record);
}

void PlayerWorldManagerPackets::wms_NC_EVENT_DEL_EVENT_CMD(WorldManagerSession&, NETCOMMAND* packet, int n) {
    const char* name = "WorldManagerSession::wms_NC_EVENT_DEL_EVENT_CMD";
    FUNCTION_TRACE(name);
    const auto* in = PacketLayout<layout::NC_EVENT_DEL_EVENT_CMD>(name, packet, n);
    if (in == nullptr) return;
    // An id that is not in the list changes nothing.
    g_WorldEventList.wel_Delete(in->id);
}
