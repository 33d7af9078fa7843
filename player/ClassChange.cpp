/*
 * Moves a player to another class by two roads. On the first, a job change or promotion sends 4/86
 * to the game database, and so_ply_ClassChange later puts the class into the player's state and
 * tells the client, the world manager and the players in view. On the second, the player trades an
 * item for the partner class: the menu shows partner and refund, the request checks everything and
 * sends the order, and sp_ClassChanged schedules a logout. Both steps of the trade price the
 * refund through Assess.
 */
#include "player/ClassChange.h"

#include <cstddef>
#include <cstring>
#include <string>

#include "combat/CombatService.h"
#include "foundation/AssertClass.h"
#include "foundation/CallTrace.h"
#include "foundation/DataBoxFields.h"
#include "foundation/ItemDataBox.h"
#include "item/ItemService.h"
#include "player/CharClassManager.h"
#include "player/Logout.h"
#include "player/ParameterPlayer.h"
#include "player/PlayerService.h"
#include "player/PlayerState.h"
#include "player/StatPoints.h"
#include "player/WorldEventList.h"
#include "script/ScriptService.h"
#include "server/AnnounceSystem.h"
#include "server/GameDBSession.h"
#include "server/ProtocolCommands.h"
#include "server/ProtocolPacket.h"
#include "server/ServerLinkSet.h"
#include "server/WorldManagerSession.h"
#include "world/BriefRecords.h"
#include "world/ObjectBroadcast.h"
#include "world/ObjectCasts.h"
#include "world/OrvelObjectManager.h"
#include "world/OrvelPlayer.h"

namespace {

using Player = OrvelObjectClass::OrvelPlayer;
namespace R = BriefRecord::Char;

constexpr ProtocolCommand kClassChangeReq{DEPT_CHAR, 86};
constexpr ProtocolCommand kClassChangeNotice{DEPT_CHAR, 88};
constexpr ProtocolCommand kClassChangeResult{DEPT_CHAR, 89};
constexpr ProtocolCommand kClassChangeShow{DEPT_CHAR, 90};
constexpr ProtocolCommand kExchangeAnswer{DEPT_ITEM, 95};
constexpr ProtocolCommand kExchangeWindow{DEPT_ITEM, 96};
constexpr ProtocolCommand kExchangeOrder{DEPT_ITEMDB, 189};
// A change type of 34 is handled like 0: the class has no partner to change to.
constexpr uint32_t kNoPartnerType = 34;
constexpr size_t kBuyPrice = 211;
constexpr uint8_t kEquipment = 8, kInventory = 9;
// Bits 2 to 6, 0x7C: where the class number sits in the shape word and in the brief record's look
// byte.
constexpr uint8_t kClassMask = 0x1F << 2;

#pragma pack(push, 1)
struct ClassChangeNotice {  // 4/88
    uint16_t command;
    uint16_t handle;
    uint32_t charNo;
    uint16_t wmsHandle;
    uint8_t classId;
};
struct ClassChangeShow {  // 4/90
    uint16_t command;
    uint16_t handle;
    uint8_t classId;
};
struct ExchangeWindow {  // 12/96
    uint16_t command;
    uint8_t partner;
    uint64_t refund;
    uint16_t code;
};
#pragma pack(pop)
// 2 + 2 + 4 + 2 + 1 = 11 bytes, which holds only under pack(1); natural alignment would round the
// struct up to 12.
ZONE_PACKET_LAYOUT(ClassChangeNotice, 11);
ZONE_PACKET_LAYOUT(ClassChangeShow, 5);
ZONE_PACKET_LAYOUT(ExchangeWindow, 13);

bool ModeAllows(const Player& player) {
    const uint8_t mode = player.so_GetMode();
    return mode == 1 || mode == 2 || mode == 6;
}

// Answers on 12/95, the command for the exchange request; the menu sends its own refusal on 12/96.
void Refuse(Player& player, uint16_t code) {
    player::ObjectOps::Of(player).so_SendErrorCode(player, kExchangeAnswer.Word(), code);
}

// Only asks: the player's class is the same after the call. The name is the caller's and serves
// the assert line.
void SendClassChangeReq(Player& player, const PlayerState& s, uint8_t classId, const char* name) {
    PacketBuilder<32> out;
    auto* o = out.pp_Layout<layout::NC_CHAR_CLASSCHANGE_REQ>(kClassChangeReq);
    if (o == nullptr) {
        // sizeof looks at the type alone, so the null o is not read.
        g_Assert.ac_AssertFail((std::string(name) + " : Packet Too Long").c_str(), int(sizeof *o));
        return;
    }
    o->handle = uint16_t(player.so_OwnHandle());
    o->charNo = s.nCharRegNo;
    o->classId = classId;
    o->level = s.Level();
    GameDBLinks().sls_SendPacket(out);
}

uint64_t BuyPrice(uint16_t item) {
    const ItemDataBox::ItemEntry* e = g_ItemDataBox[item];
    // An unknown item or one without an info row is worth 0, so it adds nothing to a refund.
    return e != nullptr && e->info != nullptr ? DataBoxField::U32(e->info, kBuyPrice) : 0;
}

// The partner and the refund of the player's class; the skills too when asked.
struct Exchange {
    item::ObjectOps::ClassChangeTypes types;
    uint64_t refund = 0;
    int skillCount = 0;
};
// Works out the partner class, the class's skills and the refund for their books. Without a
// partner it returns early with partner 0, refund 0 and no skills. A null skills list means the
// caller wants just the sums, and max is then ignored.
Exchange Assess(Player& player, uint8_t classId, combat::ObjectOps::ClassSkill* skills, int max) {
    Exchange e;
    e.types = item::ObjectOps::Of(player).sp_ClassChangeTypes(player, classId);
    if (e.types.changeType == 0 || e.types.changeType == kNoPartnerType) {
        e.types.partner = 0;
        return e;
    }
    // Static and shared by the calls that pass no list; its content matters only until the sum
    // below is done.
    static combat::ObjectOps::ClassSkill scratch[ClassChange::kMaxClassSkills];
    combat::ObjectOps::ClassSkill* list = skills != nullptr ? skills : scratch;
    e.skillCount = combat::ObjectOps::Of(player).sp_ClassSkills(player, e.types.changeType, e.types.ownType, list,
                                                               skills != nullptr ? max : ClassChange::kMaxClassSkills);
    for (int i = 0; i < e.skillCount; ++i) {
        const uint64_t price = list[i].book != ItemDataBox::kNoItem ? BuyPrice(list[i].book) : 0;
        // Compares before adding, so the sum stops at the 64-bit maximum instead of wrapping to a
        // small refund. Books of 1000 and 2500 give 3500; a skill without a book adds 0.
        e.refund = e.refund > UINT64_MAX - price ? UINT64_MAX : e.refund + price;
    }
    return e;
}

} // namespace

namespace ClassChange {

// Returns the next class even though the change is still only requested. A result equal to the
// player's present class means there was no further step and nothing was sent; 0 means the player
// has no state.
uint8_t so_ply_FirstJobChange(Player& player) {
    FUNCTION_TRACE("OrvelObjectClass::OrvelPlayer::so_ply_FirstJobChange");
    PlayerState* s = PlayerState::Of(player);
    if (s == nullptr) return 0;
    const CharClass& cls = g_CharClassManager.ccm_GetClass(s->ClassId());
    const uint8_t next = cls.cc_GetNextClass();
    if (next != cls.cc_GetClassID())
        SendClassChangeReq(player, *s, next, "OrvelObjectClass::OrvelPlayer::so_ply_FirstJobChange");
    return next;
}

bool sp_ThirdPromote(Player& player, uint16_t questId, uint8_t classId) {
    FUNCTION_TRACE("OrvelObjectClass::OrvelPlayer::sp_ThirdPromote");
    PlayerState* s = PlayerState::Of(player);
    if (s == nullptr) return false;
    // A promotion must stay within one line: both classes need the same line base, otherwise
    // nothing is sent and the quest script is not continued.
    if (g_CharClassManager.ccm_GetClass(s->ClassId()).cc_GetLineBase() !=
        g_CharClassManager.ccm_GetClass(classId).cc_GetLineBase()) {
        g_Assert.ac_AssertFail("OrvelObjectClass::OrvelPlayer::sp_ThirdPromote : ChassChange to another brench", classId);
        return false;
    }
    SendClassChangeReq(player, *s, classId, "OrvelObjectClass::OrvelPlayer::sp_ThirdPromote_ACK");
    // Class 0 is not announced, and it sends the script down branch 0 instead of 1.
    if (classId != 0) gAnnounceSystem.AnnouncePromote(player, classId);
    // The quest's script goes on at once: the database's 4/87 changes the class.
    script::ObjectOps::Of(player).Recv_NC_QUEST_SCRIPT_CMD_ACK(player, questId, kQuestBranchCommand,
                                                               classId != 0 ? 1 : 0);
    return true;
}

// Applies a class to the player. State comes first, then the messages, since the recalculation and
// the world manager notice read what was just stored. Class 0 changes no state, but the client
// result, the 4/88 notice and the world event pass still happen.
void so_ply_ClassChange(Player& player, uint8_t classId) {
    FUNCTION_TRACE("OrvelObjectClass::OrvelPlayer::so_ply_ClassChange");
    PlayerState* s = PlayerState::Of(player);
    if (s == nullptr) return;
    if (classId == 0) {
        g_Assert.ac_AssertFail("OrvelObjectClass::OrvelPlayer::so_ply_ClassChange : None Class", 0);
    } else {
        // An id past the class table takes the plain class.
        const uint8_t kept = classId < 64 ? classId : 0;
        // Replaces only the class bits and keeps the rest of the shape: class 9 becomes 9 << 2 =
        // 0x24.
        s->shape = (s->shape & ~uint32_t(kClassMask)) | uint32_t(kept & 0x1F) << 2;
        s->parameters.charClass = &g_CharClassManager.ccm_GetClass(kept);
        s->watch.ClassChanged();
    }
    {
        PacketBuilder<16> out;
        char* o = out.pp_SetProtocol(kClassChangeResult);
        // Two command bytes come first, so the class is the third and last byte of the packet.
        o[2] = char(classId);
        if (out.pp_SetPacketLen(3)) player.so_GetPacketSink()->pcb_Append(&player, out);
    }
    if (classId != 0) {
        // Has to follow the change of charClass above, or the parameters would be worked out for
        // the old class.
        PlayerParameter::so_allparametercalculate(player);
        StatPoints::sp_StatRemainSend(player);
        uint8_t* r = player.sp_BriefRecord();
        if (r != nullptr) {
            r[R::kClass] = classId;
            const uint8_t mode = r[R::kMode];
            // The look byte carries class bits only in these modes, the set ModeAllows uses; in
            // other modes it is left untouched.
            if (mode == 1 || mode == 2 || mode == 6)
                r[R::kLookWord] = uint8_t((r[R::kLookWord] & ~kClassMask) | (s->shape & kClassMask));
        }
    }
    {
        PacketBuilder<32> out;
        if (auto* o = out.pp_Layout<ClassChangeNotice>(kClassChangeNotice)) {
            o->handle = uint16_t(player.so_OwnHandle());
            o->charNo = s->nCharRegNo;
            o->wmsHandle = s->nWMSHandle;
            // Taken from the state, not the argument, so after a class 0 the world manager hears
            // the class the player still has.
            o->classId = s->ClassId();
            WorldManagerLinks().sls_SendPacket(out);
        }
    }
    if (classId != 0) {
        PacketBuilder<16> out;
        if (auto* o = out.pp_Layout<ClassChangeShow>(kClassChangeShow)) {
            o->handle = uint16_t(player.so_OwnHandle());
            o->classId = classId;
            ObjectBroadcast_InView(player, out, out.pp_Length(), false);
        }
    }
    g_WorldEventList.wel_ApplyToPlayer(player);
}

// Shows the offer and changes nothing: no item is checked and no money locked. A class without a
// partner still opens the window, with partner 0 and refund 0. The request works the refund out
// again, so the shown figure is not relied on.
void sp_OpenClassChangeMenu(Player& player) {
    FUNCTION_TRACE("OrvelObjectClass::OrvelPlayer::sp_OpenClassChangeMenu");
    PlayerState* s = PlayerState::Of(player);
    if (s == nullptr) return;
    if (!ModeAllows(player))
        return player::ObjectOps::Of(player).so_SendErrorCode(player, kExchangeWindow.Word(), NotNow);
    const Exchange e = Assess(player, s->ClassId(), nullptr, 0);
    PacketBuilder<32> out;
    if (auto* o = out.pp_Layout<ExchangeWindow>(kExchangeWindow)) {
        o->partner = e.types.partner;
        o->refund = e.refund;
        o->code = Done;
        player.so_GetPacketSink()->pcb_Append(&player, out);
    }
}

int cClassChangeOpen(bool isNumber, double handle) {
    // The range is tested before the cast because converting an out-of-range double to uint16_t is
    // undefined; NaN fails the test too. The last comparison rejects fractions: 12.5 becomes 12
    // and no longer matches.
    if (!isNumber || !(handle >= 0 && handle <= 0xFFFF) || handle != double(uint16_t(handle))) return 0;
    OrvelObjectClass::OrvelObject* o = g_OrvelObjectManager.som_GetObject(uint16_t(handle));
    Player* player = o != nullptr ? CastToPlayer(o) : nullptr;
    if (player == nullptr || PlayerState::Of(*player) == nullptr) return 0;
    sp_OpenClassChangeMenu(*player);
    // 1 means the player was found, even if its mode made the menu answer with a refusal.
    return 1;
}

// Handles the client's wish to trade the item in this inventory slot for the partner class. Every
// check comes before the order is handed over, so a refusal leaves items and money as they were.
// The class itself does not change here; the database decides.
void sp_NC_ITEM_CLASS_CHANGE_REQ(Player& player, uint8_t slot) {
    const char* name = "OrvelObjectClass::OrvelPlayer::sp_NC_ITEM_CLASS_CHANGE_REQ";
    FUNCTION_TRACE(name);
    PlayerState* s = PlayerState::Of(player);
    if (s == nullptr) return;
    if (!ModeAllows(player)) return Refuse(player, NotNow);
    PacketBuilder<> order;
    // base points into order's own buffer and is handed to the item request below, so order must
    // live until that call returns.
    char* base = order.pp_SetProtocol(kExchangeOrder);
    auto* o = reinterpret_cast<layout::NC_ITEMDB_CLASS_CHANGE_REQ*>(base);
    static combat::ObjectOps::ClassSkill skills[kMaxClassSkills];
    item::ObjectOps& items = item::ObjectOps::Of(player);
    const item::ObjectOps::ClassChangeTypes types = items.sp_ClassChangeTypes(player, s->ClassId());
    // Tested ahead of Assess, which would return an empty exchange for such a class, so that the
    // client gets NoPartner instead of an order with nothing in it.
    if (types.changeType == 0 || types.changeType == kNoPartnerType) {
        g_Assert.ac_AssertFail("OrvelObjectClass::OrvelPlayer::sp_NC_ITEM_CLASS_CHANGE_REQ : Try to use invalid class",
                               4);
        return Refuse(player, NoPartner);
    }
    const Exchange e = Assess(player, s->ClassId(), skills, kMaxClassSkills);
    if (items.icl_IsBusy(player) != 0) return Refuse(player, NotNow);
    // All equipment must be taken off first; a single worn item refuses the change.
    if (items.ib_CountItems(player, kEquipment) > 0) {
        g_Assert.ac_AssertFail("OrvelObjectClass::OrvelPlayer::sp_NC_ITEM_CLASS_CHANGE_REQ : wrong equip", 0);
        return Refuse(player, WearsEquipment);
    }
    // The slot comes from the client, so it is bounded before the lock test and the cell lookup
    // use it.
    if (slot >= items.ib_Capacity(player, kInventory)) {
        g_Assert.ac_AssertFail("OrvelObjectClass::OrvelPlayer::sp_NC_ITEM_CLASS_CHANGE_REQ : wrong stuff slot", slot);
        return Refuse(player, NotNow);
    }
    if (items.icl_IsLocked(player, kInventory, slot)) return Refuse(player, NotNow);
    if (player::ObjectOps::Of(player).sp_IsTrading(player)) return Refuse(player, NotNow);
    if (script::ObjectOps::Of(player).CQuest_RewardPending(player)) return Refuse(player, NotNow);
    item::ObjectOps::CellItem cell;
    if (!items.sp_InventoryCellItem(player, slot, &cell)) return Refuse(player, NoItem);
    const char* invalid = "OrvelObjectClass::OrvelPlayer::sp_NC_ITEM_CLASS_CHANGE_REQ : Try to use invalid stuff item";
    const uint16_t classChangeItem = g_ItemDataBox.idb_IndexFromName(kClassChangeItemName);
    // The number of the first failed test goes into the assert line, while the client gets NoItem
    // for each. Test 4 also covers a change item missing from the item table, so kNoItem can't
    // match a cell.
    const int fault = !cell.hasEntry ? 1 : !cell.hasRows ? 2 : !cell.hasAttribute ? 3
                      : cell.id != classChangeItem || classChangeItem == ItemDataBox::kNoItem ? 4
                      : cell.lot == 0 ? 5 : 0;
    if (fault != 0) {
        g_Assert.ac_AssertFail(invalid, fault);
        return Refuse(player, NoItem);
    }
    // Fixed part plus two bytes per skill id: 30 skills add 60 bytes. The length is checked before
    // the ids are written behind the fixed part.
    const int n = int(sizeof *o) + 2 * e.skillCount;
    if (n > ProtocolPacket::kMaxSendLength) {
        g_Assert.ac_AssertFail("OrvelObjectClass::OrvelPlayer::sp_NC_ITEM_CLASS_CHANGE_REQ : Packet Too Long", n);
        return Refuse(player, NotNow);
    }
    o->charNo = s->nCharRegNo;
    o->handle = uint16_t(player.so_OwnHandle());
    o->itemKey = cell.key;
    o->itemID = cell.id;
    // Fault 5 has ruled out an empty lot, so this can't wrap: a lot of 5 leaves 4, a lot of 1
    // leaves 0.
    o->lotLeft = cell.lot - 1;
    o->freeStat = uint8_t(StatPoints::sp_GetClassFreeStat(player));
    memcpy(o->stats, s->base.statPoints, sizeof o->stats);
    o->partner = e.types.partner;
    o->refund = e.refund;
    o->skillCount = uint32_t(e.skillCount);
    uint8_t* ids = reinterpret_cast<uint8_t*>(base) + sizeof *o;
    for (int i = 0; i < e.skillCount; ++i) memcpy(ids + 2 * i, &skills[i].id, 2);
    // The item road: the lock index goes in, the order leaves, and only then
    // are the refund and the item's cell locked (the item cannot be used or
    // moved while the database decides; its success takes it).
    item::ObjectOps::ItemRequest request;
    request.packet = reinterpret_cast<uint8_t*>(base);
    request.n = n;
    // The byte position of lockIndex in the order, since the item request fills in that field
    // itself.
    request.lockAt = int(offsetof(layout::NC_ITEMDB_CLASS_CHANGE_REQ, lockIndex));
    request.name = name;
    request.failCommand = kExchangeAnswer.Word();
    request.failCode = NotNow;
    request.cellCount = 1;
    // Names the same slot and the same remaining count as lotLeft in the order; the two must stay
    // equal.
    request.cells[0] = {slot, cell.lot - 1};
    request.money = e.refund;
    // No refund means sign 0, so the request carries no money movement.
    request.moneySign = e.refund != 0 ? 1 : 0;
    items.sp_ItemDBRequest(player, request);
}

void sp_ClassChanged(Player& player, uint32_t tick) {
    PlayerState* s = PlayerState::Of(player);
    if (s == nullptr) return;
    s->beautyShop = 1;
    s->logoutReadyTick = tick;
    // This road ends in a logout instead of a call to so_ply_ClassChange, so the player's class in
    // memory is not touched here.
    s->scheduler.ts_SetTicks(&Logout::sp_Schedule_Logout, 0, TimeScheduler::Logout, kLogoutTicks);
}

} // namespace ClassChange
