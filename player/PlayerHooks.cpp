/*
 * Answers what the rest of the server asks about a player: speeds, map permissions, class checks,
 * casting bars, NPC menus and the look that other clients see. Speeds come from the parameter
 * container and the state's edit factor. A casting bar lives in the state's NPC handle, the
 * scheduler and the caption of the brief record, and its create, end and cancel functions keep the
 * three in step. Looks are read through the EquipLook and LookItems interfaces and written as ids
 * and upgrade levels into a brief record.
 */
#include "player/PlayerHooks.h"

#include <cstring>

#include "foundation/CallTrace.h"
#include "lua/LuaService.h"
#include "world/WalkRest.h"
#include "item/ItemService.h"
#include "player/CharClass.h"
#include "player/EnterZone.h"
#include "player/CharClassManager.h"
#include "player/OrvelCommonParameter.h"
#include "player/ParameterPlayer.h"
#include "player/PlayerPacketHandlers.h"
#include "player/PlayerState.h"
#include "player/PlayerTableRows.h"
#include "player/PlayerTables.h"
#include "player/PlayerTent.h"
#include "foundation/ItemDataBox.h"
#include "server/LinkHandshake.h"
#include "server/PacketContainer.h"
#include "server/PacketReader.h"
#include "server/ProtocolPacket.h"
#include "world/BriefRecords.h"
#include "world/FieldListRow.h"
#include "world/FieldMap.h"
#include "world/ObjectBroadcast.h"
#include "world/ObjectMode.h"
#include "world/OrvelObjectManager.h"
#include "world/OrvelPlayer.h"

namespace PlayerHooks {

namespace {

namespace R = BriefRecord::Char;

constexpr int kSpeedKind = 19;
constexpr int kAttackSpeedKind = 34, kStateRateSource = 12;
// The map permission bytes of the field row.
constexpr int kSummonByte = FieldListRow::kPlayerSlotFlag;
constexpr int kSearchByte = FieldListRow::kWingSaveFlag;
constexpr int kClosedByte = FieldListRow::kSpareFlag;
// The shift binds before the or: 6 above the low ten bits and 29 in them make 6173.
constexpr uint16_t kMapError = 6 << 10 | 29;

// Components are numbered flat, source after source, so a kind's place is its number plus kKinds
// for each source before it. The const_cast is needed only for the lookup; nothing is changed. A
// player without parameters answers 0.
int32_t Component(const Player& player, int kind, int source) {
    const PlayerParameters* pp = PlayerParameter::Of(const_cast<Player&>(player));
    return pp != nullptr ? pp->container.c_Component(kind + Parameter::kKinds * source) : 0;
}

// Both factors are per mille and each division rounds down: a speed total of 1200, a rate of 127
// and an edit factor of 1000 give 152. The 64-bit steps may yield a negative result, which the
// callers narrow in their own way.
int64_t SpeedBase(const Player& player, uint32_t rate) {
    const PlayerState* s = PlayerState::Of(player);
    const int64_t factor = s != nullptr ? s->editSpeed : 1000;
    return int64_t(Component(player, kSpeedKind, Parameter::kTotal)) * int64_t(rate) / 1000 * factor / 1000;
}

// Two bytes of the field row decide: the map's own permission must be set and the closed byte must
// not be 1. A missing permission sends the caller's refusal code, a closed map sends 7745. A
// player without a field row is refused with no message.
bool MapPermission(Player& player, int own, uint16_t refusal) {
    const FieldMapBase* map = player.so_GetFieldMap();
    const uint8_t* row = map != nullptr ? map->fm_GetFieldRow() : nullptr;
    if (row == nullptr) return false;
    if (row[own] != 0 && row[kClosedByte] != 1) return true;
    player::ObjectOps::Of(player).so_SendErrorCode(player, kMapError, row[own] == 0 ? refusal : 7745);
    return false;
}

// The NPC of the bar when it is still there and the player may see it end.
OrvelObjectClass::OrvelObject* NearNPC(const Player& player, uint16_t handle) {
    OrvelObjectClass::OrvelObject* npc = g_OrvelObjectManager.som_GetObject(handle);
    if (npc == nullptr) return nullptr;
    const uint32_t mode = player.so_GetMode();
    // Depends on the numeric order of the modes: everything from kModeDead up to kModeRiding rules
    // the bar out.
    if (mode >= kModeDead && mode <= kModeRiding) return nullptr;
    // Squares are compared to spare the root; an NPC exactly at the range still counts as near.
    if (player.so_DistanceSquare(npc) > kCastingBarRange * kCastingBarRange) return nullptr;
    return npc;
}

// 8/116 or 8/117 {handle, the bar's text} to the players in view.
void BroadcastBar(Player& player, uint32_t command) {
    PacketBuilder<64> out;
    char* p = out.pp_SetProtocol(DEPT_ACT, command);
    const uint16_t handle = uint16_t(player.so_OwnHandle());
    memcpy(p + 2, &handle, 2);
    // The text is taken from the brief record, so whoever calls this decides by its order of steps
    // whether the caption or blanks go out.
    memcpy(p + 4, player.sp_BriefRecord() + R::kCaption, R::kCaptionWidth);
    ObjectBroadcast_InView(player, out, 4 + R::kCaptionWidth, true);
}

} // namespace

uint32_t so_GetAttackDistance(const Player& player) {
    const PlayerState* s = PlayerState::Of(player);
    if (s == nullptr) return 100;
    // The line's base class decides, so later classes of the archer line get the same 450.
    return g_CharClassManager.ccm_GetClass(s->ClassId()).cc_GetLineBase() == kArcherLine ? 450 : 100;
}

uint16_t so_GetWalkSpeed(const Player& player) {
    return uint8_t(SpeedBase(player, g_OrvelCommonParameter.scp_WalkSpeed()));
}

uint16_t so_GetRunSpeed(const Player& player) {
    // A low word with its top bit set answers 0. A negative product such as -5 becomes 0xFFFB
    // there and would otherwise pass for a huge speed.
    const uint16_t low = uint16_t(SpeedBase(player, g_OrvelCommonParameter.scp_RunSpeed()));
    return (low & 0x8000u) != 0 ? 0 : low;
}

// The rate is per mille and a lower one means faster attacks: 1200 at 800 gives 960. A negative
// result is cut to 0, and 0 is also the answer without parameters.
int32_t sp_GetAttackInterval(const Player& player, int32_t weaponSpeed) {
    const int32_t rate = Component(player, kAttackSpeedKind, kStateRateSource);
    const int64_t interval = int64_t(weaponSpeed) * rate / 1000;
    return interval < 0 ? 0 : int32_t(interval);
}

void sp_SetEditSpeed(Player& player, uint32_t factor) {
    PlayerState* s = PlayerState::Of(player);
    if (s == nullptr) return;
    // The factor has to be stored first, because SpeedBase reads it straight from the state when
    // the new speed is worked out for sending.
    s->editSpeed = factor;
    walk_rest::InputsChanged();
    PlayerParameter::so_allparametercalculate(player);
    PlayerParameter::smo_NotifyParameterChange(player, true);
    player.so_SendMoveSpeed(true);
}

void sp_SetMoverSpeed(Player& player, uint32_t factor) {
    // A mover factor below 1000 is raised to 1000, the value also answered for a player without a
    // state.
    if (PlayerState* s = PlayerState::Of(player)) s->moverSpeed = factor < 1000 ? 1000 : factor;
}

uint32_t sp_GetMoverSpeed(const Player& player) {
    const PlayerState* s = PlayerState::Of(player);
    return s != nullptr ? s->moverSpeed : 1000;
}

bool sp_MapSummonCheck(Player& player) { return MapPermission(player, kSummonByte, 7746); }
bool sp_MapSearchCheck(Player& player) { return MapPermission(player, kSearchByte, 7747); }

bool sp_CreateCastingBar(Player& player, uint16_t npc, uint32_t durationMs, const char* text) {
    FUNCTION_TRACE("OrvelObjectClass::OrvelPlayer::sp_CreateCastingBar");
    PlayerState* s = PlayerState::Of(player);
    // All refusals happen before anything is changed, so a failed call leaves a running cast
    // alone.
    if (s == nullptr || text == nullptr || NearNPC(player, npc) == nullptr) return false;
    // Earlier casts are cancelled before the new NPC, caption and timer are written; done later,
    // the cancelling could take the new bar away.
    player::ObjectOps::Of(player).sp_CancelCasts(player);
    player.so_StopMoving();
    s->castingBarNPC = npc;
    uint8_t* caption = player.sp_BriefRecord() + R::kCaption;
    memset(caption, 0, R::kCaptionWidth);
    // A text as long as the field leaves no terminating zero, so the caption must be read by its
    // width and not as a C string.
    strncpy(reinterpret_cast<char*>(caption), text, R::kCaptionWidth);
    // The scheduler calls sp_CastingBarEnd when the time is up. Sp_CancelCastingBar recognises the
    // bar's timer by this function.
    s->scheduler.ts_Set(&sp_CastingBarEnd, 0, TimeScheduler::Cast, durationMs);
    BroadcastBar(player, 116);

    PacketBuilder<8> out;
    char* p = out.pp_SetProtocol(DEPT_ACT, 71);
    // The client's field holds 65.5 s at most.
    const uint16_t shown = durationMs > 0xFFFF ? 0xFFFF : uint16_t(durationMs);
    // Only the shown time is cut: for a bar of 70000 ms the client is told 65535 while the
    // scheduler waits the full time.
    memcpy(p + 2, &shown, 2);
    if (LinkHandlers::SetLength(out, 4, "OrvelObjectClass::OrvelPlayer::sp_CreateCastingBar"))
        player.so_GetPacketSink()->pcb_Append(&player, out);
    return true;
}

int sp_CastingBarEnd(Player& player) {
    PlayerState* s = PlayerState::Of(player);
    if (s == nullptr || s->castingBarNPC == 0xFFFF) return 0;
    // Checked again because the NPC may have gone, or the player walked off or died, while the bar
    // ran.
    OrvelObjectClass::OrvelObject* npc = NearNPC(player, s->castingBarNPC);
    if (npc == nullptr) return 0;
    {
        // The casting bar's end is the NPC's menu answer 0.
        LuaScriptArgument::LuaArgumentNPCMenu argument(npc, &player, 0);
        npc->so_AIScriptEvent(AIScriptBinding::NPCMenu, argument);
    }
    // The event may have cancelled this bar or started the next one: that
    // one stays.
    if (s->castingBarNPC == 0xFFFF || (s->scheduler.ts_IsPending() && s->scheduler.ts_Action() == &sp_CastingBarEnd))
        return 0;
    // Broadcast before clearing, so the end message still carries the bar's text;
    // sp_CancelCastingBar does it the other way round.
    BroadcastBar(player, 117);
    s->castingBarNPC = 0xFFFF;
    memset(player.sp_BriefRecord() + R::kCaption, 0, R::kCaptionWidth);
    return 0;
}

// Answers 0xFFFF when no bar was running and 0 when one was cancelled.
int sp_CancelCastingBar(Player& player) {
    PlayerState* s = PlayerState::Of(player);
    if (s == nullptr || s->castingBarNPC == 0xFFFF) return 0xFFFF;
    s->castingBarNPC = 0xFFFF;
    // The scheduler may hold some other action, so it is cancelled only when its action is the end
    // of a bar.
    if (s->scheduler.ts_IsPending() && s->scheduler.ts_Action() == &sp_CastingBarEnd) s->scheduler.ts_Cancel();
    PacketBuilder<8> out;
    out.pp_SetProtocol(DEPT_ACT, 72);
    if (LinkHandlers::SetLength(out, 2, "OrvelObjectClass::OrvelPlayer::sp_CancelCastingBar"))
        if (PacketContainerBase* sink = player.so_GetPacketSink()) sink->pcb_Append(&player, out);
    // The caption is cleared before the broadcast, so players in view get a blank text with the
    // cancel.
    memset(player.sp_BriefRecord() + R::kCaption, 0, R::kCaptionWidth);
    BroadcastBar(player, 117);
    return 0;
}

// The tables are numbered Str, Int, Con, Dex, Men while the points lie in another order, hence the
// mapping: Int is table 1 but byte 3. The modulo keeps an odd table number inside the array, and a
// player without a state counts as having 0 points.
const OrvelCommonParameter::FreeStatRow& sp_FreeStatRow(const Player& player, OrvelCommonParameter::FreeStat table) {
    using F = OrvelCommonParameter::FreeStat;
    // The record keeps STR, CON, DEX, INT, MEN.
    static constexpr uint8_t kByteOf[int(F::Count)] = {0, 3, 1, 2, 4}; // Str, Int, Con, Dex, Men
    const PlayerState* s = PlayerState::Of(player);
    const uint8_t points = s != nullptr ? s->base.statPoints[kByteOf[int(table) % int(F::Count)]] : 0;
    return g_OrvelCommonParameter.scp_FreeStatOrFirst(table, points);
}

// Adds up only what lies above the limit in each stat: with a limit of 50, points of 60, 50, 55,
// 10 and 0 give 10 + 5 = 15.
uint8_t sp_StatExcess(const Player& player, uint8_t limit) {
    const PlayerState* s = PlayerState::Of(player);
    if (s == nullptr) return 0;
    uint32_t sum = 0;
    for (uint8_t points : s->base.statPoints)
        if (points > limit) sum += points - limit;
    return uint8_t(sum);
}

int32_t sp_EmpowerPoints(const Player& player) {
    const PlayerState* s = PlayerState::Of(player);
    return s != nullptr ? g_CharClassManager.ccm_GetClass(s->ClassId()).cc_EmpowerPoints(player) : 0;
}

bool sp_IsClassKind(const Player& player, uint32_t kind) {
    static constexpr uint8_t kLines[6] = {1, 11, 6, 16, 21, 26};
    if (kind == 6) return true;
    const PlayerState* s = PlayerState::Of(player);
    if (kind > 6 || s == nullptr) return false;
    return g_CharClassManager.ccm_GetClass(s->ClassId()).cc_GetLineBase() == kLines[kind];
}

namespace {

// Puts the item data box behind the LookItems interface, so FillDefaultLook does not depend on the
// global table. An id without an entry or info gives a null row.
class ItemTable : public LookItems {
public:
    uint16_t Id(const char* name) const override { return g_ItemDataBox.idb_IndexFromName(name); }
    const uint8_t* Row(uint16_t id) const override {
        const ItemDataBox::ItemEntry* entry = g_ItemDataBox[id];
        return entry != nullptr && entry->info != nullptr ? entry->info->raw : nullptr;
    }
};

// Ids sit at odd offsets of the record too, such as 37 and 43, so they are copied bytewise instead
// of read through a pointer.
uint16_t Slot(const uint8_t* record, int at) {
    uint16_t id;
    memcpy(&id, record + at, 2);
    return id;
}

void SetSlot(uint8_t* record, int at, uint16_t id) { memcpy(record + at, &id, 2); }

} // namespace

// Fills only slots that hold kNoItem; worn items stay. The hands are settled first, because what
// one hand holds limits the other. An item row missing at a point marked by a return ends the
// whole fill, so the four remaining slots then stay empty too.
void FillDefaultLook(uint8_t* record, const JobEquipInfo& row, const LookItems& items) {
    uint16_t ids[JobEquipInfo::kNames];
    for (int i = 0; i < JobEquipInfo::kNames; ++i) {
        // The extra zero byte ends a name that fills its whole field.
        char name[JobEquipInfo::kNameWidth + 1] = {};
        memcpy(name, row.names[i], JobEquipInfo::kNameWidth);
        ids[i] = items.Id(name);
    }
    // The byte as the rules compare it: 1 two-handed, 0 one-handed; other
    // values are neither.
    auto twoHanded = [](const uint8_t* item) { return item[kTwoHandedAt]; };
    auto itemClass = [](const uint8_t* item) {
        uint32_t c;
        memcpy(&c, item + kItemClassAt, 4);
        return c;
    };
    const uint8_t* first = items.Row(ids[0]);
    const bool weapon = Slot(record, kLookWeapon) != ItemDataBox::kNoItem;
    const bool offHand = Slot(record, kLookOffHand) != ItemDataBox::kNoItem;
    if (!weapon && !offHand) {
        // With both hands empty the class's first item goes into the weapon slot, and the second
        // joins it in the off hand unless the first is two-handed.
        SetSlot(record, kLookWeapon, ids[0]);
        if (first == nullptr) return;
        if (twoHanded(first) != 1) SetSlot(record, kLookOffHand, ids[1]);
    } else if (!weapon) {
        const uint8_t* held = items.Row(Slot(record, kLookOffHand));
        if (held == nullptr) return;
        // Only a shield in the off hand calls for a weapon: the first item when it is one-handed,
        // otherwise the seventh name. Anything else held there leaves the weapon slot empty.
        if (itemClass(held) == kShieldClass && first != nullptr)
            SetSlot(record, kLookWeapon, twoHanded(first) == 0 ? ids[0] : ids[6]);
    } else if (!offHand) {
        const uint8_t* held = items.Row(Slot(record, kLookWeapon));
        if (held == nullptr) return;
        // A weapon already worn gets the default off hand only when it is one-handed.
        if (twoHanded(held) == 0) SetSlot(record, kLookOffHand, ids[1]);
    }
    static constexpr int kRest[4] = {37, 43, 47, 49};
    // Pairs with kRest by position: the slot at byte 37 takes ids[3], 43 takes ids[5], 47 takes
    // ids[4] and 49 takes ids[2].
    static constexpr int kNameOf[4] = {3, 5, 4, 2}; // N4, N6, N5, N3
    for (int i = 0; i < 4; ++i)
        if (Slot(record, kRest[i]) == ItemDataBox::kNoItem) SetSlot(record, kRest[i], ids[kNameOf[i]]);
}

void sp_DefaultLook(const Player& player, uint8_t* record) {
    if (record == nullptr) return;
    for (uint32_t i = 0; i < gJobEquipInfo.dr_GetRecordCount(); ++i) {
        const JobEquipInfo* row = gJobEquipInfo.bdb_GetRow(i);
        // The first fitting row wins. A row of kind 6 fits every class, so its place in the table
        // decides whether later rows are ever reached.
        if (row == nullptr || !sp_IsClassKind(player, row->classKind)) continue;
        FillDefaultLook(record, *row, ItemTable{});
        return;
    }
}

void so_briefequipset(uint8_t* record, const EquipLook& look) {
    for (int i = 0; i < kLookSlotCount; ++i) SetSlot(record, R::kLook + 2 * i, look.Id(kLookSlots[i]));
    // Two upgrade levels share a byte, the first in the low half: level 3 in slot 10 and level 5
    // in slot 12 make 0x53. Only four bits are kept, so a level above 15 loses its upper part.
    auto nibble = [&](int slot) { return uint8_t(look.Upgrade(slot) & 0x0F); };
    record[kLookUpgrades] = uint8_t(nibble(10) | nibble(12) << 4);
    record[kLookUpgrades + 1] = uint8_t(nibble(7) | nibble(19) << 4);
    record[kLookUpgrades + 2] = nibble(21);
}

void so_BriefEquipSetRiding(uint8_t* record, const EquipLook& look) {
    so_briefequipset(record, look);
    SetSlot(record, kLookRide, look.RideId());
}

void so_BriefTentSet(uint8_t* record, uint16_t tentId) {
    SetSlot(record, R::kLook, tentId);
    // The tent id takes the first two look bytes; the rest becomes 0xFF so nothing of the former
    // equipment look remains in them.
    memset(record + R::kLook + 2, 0xFF, kTentLookBytes - 2);
}

// Returned by reference so that another source can be put in its place. Until then each player
// gets tent id 0, which sp_MakeTentBriefInfo accepts.
TentObjectSource& TheTentObjectSource() {
    static TentObjectSource source = [](const Player&) -> int32_t { return 0; };
    return source;
}

bool sp_MakeTentBriefInfo(Player& player) {
    // An empty source counts as -1. Ids that do not fit in 16 bits are refused as well, and the
    // record is then left untouched.
    const int32_t id = TheTentObjectSource() != nullptr ? TheTentObjectSource()(player) : -1;
    if (id < 0 || id > 0xFFFF) return false;
    so_BriefTentSet(player.sp_BriefRecord(), uint16_t(id));
    return true;
}

namespace {

// The equipment as the item features show it. Appearance ids, upgrade
// levels and the ride's id are not told to the player yet.
class WornLook : public EquipLook {
public:
    // Keeps a reference to the player, so it must not outlive it; it is made as a temporary for a
    // single call.
    explicit WornLook(const Player& player) : player_(player) {}
    uint16_t Id(int slot) const override {
        // Slots outside 1..29 answer as empty without asking the item service.
        if (slot < 1 || slot > 29) return ItemDataBox::kNoItem;
        return item::ObjectOps::Of(player_).so_EquipItemID(player_, slot);
    }
    uint8_t Upgrade(int) const override { return 0; }
    uint16_t RideId() const override { return ItemDataBox::kNoItem; }

private:
    const Player& player_;
};

} // namespace

void sp_BriefEquipmentSetting(Player& player, const EquipLook& look) {
    const uint32_t mode = player.so_GetMode();
    // Relies on kModeDead being above the ordinary modes, so a dead player still shows equipment.
    // In a tent or booth the look is handed to the player_tent backup instead of being written
    // here, and other modes do nothing.
    if (mode <= kModeDead)
        so_briefequipset(player.sp_BriefRecord(), look);
    else if (mode == kModeRiding)
        so_BriefEquipSetRiding(player.sp_BriefRecord(), look);
    else if (mode == kModeTent || mode == kModeBooth)
        player_tent::so_BriefEquipSetBackup(player, look);
}

void sp_BriefEquipmentSetting(Player& player) { sp_BriefEquipmentSetting(player, WornLook(player)); }

void so_BriefEquipSetBackup(Player& player) { player_tent::so_BriefEquipSetBackup(player, WornLook(player)); }

void sp_BriefInfoRefresh(Player& player) {
    const PlayerState* s = PlayerState::Of(player);
    if (s == nullptr) return;
    const FieldMapBase* map = player.so_GetFieldMap();
    const uint8_t* row = map != nullptr ? map->fm_GetFieldRow() : nullptr;
    // On a map with the anonymous flag the record stays exactly as it is.
    if (row != nullptr && row[FieldListRow::kAnonymousFlag] != 0) return;
    EnterZone::SetupBriefInfo(player);
    uint8_t* r = player.sp_BriefRecord();
    uint8_t title = 0, grade = 0;
    uint16_t value = 0xFFFF;
    // The title values are preset, so a player for whom nothing is filled in shows title 0, grade
    // 0 and value 0xFFFF.
    player::ObjectOps::Of(player).sp_TitleShow(player, &title, &grade, &value);
    r[R::kTitleId] = title;
    r[R::kTitleGrade] = grade;
    memcpy(r + R::kTitleValue, &value, 2);
    // The shape word carries the class a look shows; other modes show
    // something else there.
    if (player.so_GetMode() < kModeDead) memcpy(r + R::kLookWord, &s->shape, 4);
    // Chooses by mode on its own: a dead player gets the equipment here although the shape word
    // above was not copied.
    sp_BriefEquipmentSetting(player);
}

namespace {

// The menu an NPC opens; NPC roles do not tell it yet.
uint16_t NpcMenuKind(const OrvelObjectClass::OrvelObject&) { return 0; }

} // namespace

// 0xFFFF marks that no NPC is open.
void sp_EndOfTrade(Player& player) {
    if (PlayerState* s = PlayerState::Of(player)) {
        s->openNPC = 0xFFFF;
        s->openMenuKind = 0;
    }
}

// Whatever was open is closed first, then the new NPC and menu kind are stored before the request
// goes out, so the state already matches the menu the client is asked about.
void so_ply_SendMenuOpenReq(Player& player, OrvelObjectClass::OrvelObject& npc) {
    PlayerState* s = PlayerState::Of(player);
    if (s == nullptr) return;
    sp_EndOfTrade(player);
    s->openNPC = uint16_t(npc.so_OwnHandle());
    s->openMenuKind = NpcMenuKind(npc);
    PacketBuilder<8> out;
    char* p = out.pp_SetProtocol(DEPT_ACT, 28);
    memcpy(p + 2, &s->openMenuKind, 2);
    if (LinkHandlers::SetLength(out, 4, "OrvelObjectClass::OrvelPlayer::so_ply_SendMenuOpenReq"))
        player.so_GetPacketSink()->pcb_Append(&player, out);
}

} // namespace PlayerHooks

// The client's tutorial step: the map's scenario hears it while the
// tutorial is not done.
void PlayerClientPackets::sp_NC_CHAR_TUTORIAL_STEP_ACK(OrvelObjectClass::OrvelPlayer& player, NETCOMMAND* packet, int n,
                                                       uint16_t) {
    const char* name = "OrvelObjectClass::OrvelPlayer::sp_NC_CHAR_TUTORIAL_STEP_ACK";
    FUNCTION_TRACE(name);
    // Two bytes of command and one of step make the three; the step is read from offset 2 below,
    // so the length is checked first.
    if (!PacketHasLength(name, n, 3)) return;
    const PlayerState* s = PlayerState::Of(player);
    // The cast gives null for a player without a map and for a map that is not a FieldMap; both
    // are dropped silently below, before the scenario is looked at.
    auto* map = dynamic_cast<FieldMap*>(player.so_GetFieldMap());
    if (s == nullptr || s->tutorialState != 0 || map == nullptr || map->fm_GetLuaScriptScenario()->scenario == nullptr)
        return;
    LuaScriptArgument::LuaArgumentTutorialStep argument(map, &player, PacketField<uint8_t>(packet, 2), 0);
    map->fm_ScriptEvent(FieldMap::Tutorial, argument);
}
