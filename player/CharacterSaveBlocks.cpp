// The blocks of the character save: level, location (where the character
// comes back at its next login) and stat, and the changed title counters.
#include <cstring>

#include "foundation/AssertClass.h"
#include "foundation/CallTrace.h"
#include "foundation/DataBoxFields.h"
#include "foundation/MapDataBox.h"
#include "house/HouseObjectOps.h"
#include "player/CharacterSaver.h"
#include "player/CharacterTitle.h"
#include "player/PlayerPoints.h"
#include "player/PlayerState.h"
#include "social/SocialService.h"
#include "world/FieldListRow.h"
#include "world/FieldMap.h"
#include "world/MapInfoFields.h"
#include "world/OrvelObjectManager.h"
#include "world/OrvelPlayer.h"

namespace CharacterSave {

// Copied without its terminator into a zeroed map name, so the text must fit in fn_Bytes.
const char kFallbackMap[] = "VesN";

namespace {

constexpr uint8_t kModeDead = 3;
constexpr uint8_t kGambleHouseKind = 7;
// A saved point this close to the map's edge is not a place to come back to.
constexpr uint32_t kEdge = 10;

// Copies all 12 bytes and adds no terminator, so a name that fills the field has none in the
// record.
void PutName(char out[12], const Name3& name) { memcpy(out, name.fn_Bytes, 12); }

struct Place {
    Name3 map;
    uint32_t x = 0, y = 0;
};

// The name is zeroed first because only the four letters of kFallbackMap are copied; the rest
// would otherwise be saved as stray bytes.
Place Fallback() {
    Place p;
    memset(p.map.fn_Bytes, 0, sizeof p.map.fn_Bytes);
    memcpy(p.map.fn_Bytes, kFallbackMap, sizeof kFallbackMap - 1);
    p.x = kFallbackX;
    p.y = kFallbackY;
    return p;
}

// Changes the live player's HP, not just the save record.
void DeadHP(Player& player, PlayerState& s) { s.SetHP(points::MaxHP(player) / 3); }

// A map without an info row counts as not keeping the position, so its players are saved at the
// regen city.
bool KeepsPosition(const FieldMap& map) {
    const MapInfo* row = map.fm_GetMapInfo();
    return row != nullptr && DataBoxField::U8(row, MapInfoWorldField::kKeepPosition) != 0;
}

// The map the player came to the gamble house from, at its start point.
Place FromGambleHouse(Player& player) {
    const Name3 previous = player.sp_LinkState().previousMap;
    const int32_t id = g_MapDataBox.mdb_IDFromName(previous);
    // The sign is tested before the cast, since a negative id would turn into a huge index.
    const MapInfo* row = id < 0 ? nullptr : g_MapDataBox[uint32_t(id)];
    if (row == nullptr) return Fallback();
    return {previous, MapInfoWorldField::DefaultX(row), MapInfoWorldField::DefaultY(row)};
}

} // namespace

// Returns the bytes written, or 0 with the block untouched when the player has no state.
int so_SaveLevel(Player& player, layout::CharSaveLevelBlock* out) {
    const PlayerState* s = PlayerState::Of(player);
    if (s == nullptr) return 0;
    out->nCharRegNo = s->nCharRegNo;
    out->level = s->base.level;
    out->exp = s->base.exp;
    out->fame = s->base.fame;
    return int(sizeof *out);
}

int so_SaveStat(Player& player, layout::CharSaveStatBlock* out) {
    const PlayerState* s = PlayerState::Of(player);
    if (s == nullptr) return 0;
    const layout::CharBaseRecord& b = s->base;
    out->nCharRegNo = s->nCharRegNo;
    out->statCounter1 = b.statCounter1;
    out->statCounter2 = b.statCounter2;
    out->hpStones = b.hpStones;
    out->spStones = b.spStones;
    out->hp = b.hp;
    out->sp = b.sp;
    memcpy(out->statPoints, b.statPoints, sizeof out->statPoints);
    out->statPointCounter = b.statPointCounter;
    return int(sizeof *out);
}

// Fills two places: where the player stands now, and where he comes back. The second starts as the
// current position, may be replaced by the map's rules, then by the mini house, and last by the
// fallback map, so the later steps win. Returns 0 when the player has no state or is not on a
// FieldMap.
int so_SaveLocation(Player& player, layout::CharSaveLocationBlock* out) {
    FUNCTION_TRACE("OrvelObjectClass::OrvelPlayer::so_SaveLocation");
    PlayerState* s = PlayerState::Of(player);
    const auto* map = dynamic_cast<const FieldMap*>(player.so_GetFieldMap());
    if (s == nullptr || map == nullptr) return 0;
    const bool dead = player.so_GetMode() == kModeDead;
    const uint32_t x = uint32_t(player.so_GetLocationX()), y = uint32_t(player.so_GetLocationY());
    Place save{map->fm_Name, x, y};
    const MapInfo* row = map->fm_GetMapInfo();

    // A living player on a tournament map keeps his position here, whatever the map's
    // keep-position flag says.
    if (map->fm_GetGuildTournamentSystem() != nullptr) {
        // A dead player comes back at his team's point; one in neither team
        // keeps his place.
        if (dead) {
            DeadHP(player, *s);
            if (row == nullptr) return 0;
            const int team = SocialService::Get().gt_GetTeamIndex(map, player);
            const uint8_t* field = map->fm_GetFieldRow();
            if (team != 100 && field != nullptr) {
                // The team index doubles as the revive point index: team 2 uses point 2, while
                // team 5 raises the assert and uses point 0.
                int point = team;
                if (team >= 4) {
                    g_Assert.ac_AssertFail("OrvelObjectClass::OrvelPlayer::sp_ReviveReqProcess : Guild Map Revive Point Low", team);
                    point = 0;
                }
                save = {map->fm_Name, FieldListRow::ReviveX(field, point), FieldListRow::ReviveY(field, point)};
            }
        }
    } else if (dead || !KeepsPosition(*map)) {
        MapLinkRecord town{};
        // Without a link to a regen city the current position stays, even for a dead player.
        if (map->fm_GetRegenCityLinkData(&town)) save = {town.mlr_Map(), uint32_t(town.mlr_X()), uint32_t(town.mlr_Y())};
        if (dead) DeadHP(player, *s);
    } else if (row != nullptr && DataBoxField::U8(row, MapInfoWorldField::kMapKind) == kGambleHouseKind) {
        save = FromGambleHouse(player);
    }

    out->nCharRegNo = s->nCharRegNo;
    out->kqHandle = uint32_t(map->fm_GetKQHandle());
    PutName(out->currentMap, map->fm_Name);
    out->currentX = x;
    out->currentY = y;

    house::ObjectOps& house = house::ObjectOps::Of(player);
    const uint16_t houseHandle = house.so_mh_GetMiniHouseHandle(player);
    // A mini house handle overrides the place chosen above, for dead players too; if the house
    // object or its map is gone, the fallback is used.
    if (houseHandle != 0xFFFF) {
        const OrvelObjectClass::OrvelObject* h = g_OrvelObjectManager.som_GetObject(houseHandle);
        if (h != nullptr && h->so_GetFieldMap() != nullptr)
            save = {h->so_GetFieldMap()->fm_Name, uint32_t(h->so_GetLocationX()), uint32_t(h->so_GetLocationY())};
        else
            save = Fallback();
    }
    // The current position is tested as well as the saved one: a player standing at x = 10 gets
    // the fallback even if his town point is 500, 600, while x = 11 passes.
    if (save.x <= kEdge || save.y <= kEdge || x <= kEdge || y <= kEdge) save = Fallback();
    PutName(out->saveMap, save.map);
    out->saveX = save.x;
    out->saveY = save.y;
    return int(sizeof *out);
}

// Returns the number of entries, not bytes, and packs them from the front: with counters 2 and 5
// changed it fills out[0] and out[1] and returns 2. The caller needs room for kCounters entries.
int so_SaveTitleCounters(Player& player, layout::TitleCounterEntry* out) {
    PlayerState* s = PlayerState::Of(player);
    if (s == nullptr) return 0;
    PlayerState::TitleState& t = s->titles;
    int n = 0;
    const CCharacterTitleZone titles(player, *s);
    for (int i = 0; i < PlayerState::TitleState::kCounters; ++i) {
        // A counter that is never saved keeps its mark and is not written.
        if (!titles.CounterChanged(uint32_t(i))) continue;
        // The mark is cleared as the entry is copied, so the caller holds the only notice of this
        // change; a repeated call skips the counter until it is marked again.
        t.changed[i] = false;
        out[n].title = uint8_t(i);
        out[n].counter = t.counters[i];
        ++n;
    }
    return n;
}

} // namespace CharacterSave
