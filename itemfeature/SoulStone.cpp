/*
 * Sells HP and SP stones through the game database and spends them to restore the player. A
 * purchase is checked against the class limit and the money, with what is already pending counted
 * in, and is settled only by the database's answer. A key press goes through PressDecision, which
 * refuses it, uses a stone at once or leaves a reservation. sp_StoneReserv later turns that
 * reservation into the same StoneUse call. Timings live in the player's item-use state and are
 * tied to a character number.
 */
#include "itemfeature/SoulStone.h"

#include <algorithm>

#include "abstate/AbstateService.h"
#include "combat/CombatService.h"
#include "foundation/AssertClass.h"
#include "foundation/CallTrace.h"
#include "foundation/ServerTick.h"
#include "item/ItemDB.h"
#include "item/PlayerMoney.h"
#include "itemfeature/ChargedBuff.h"
#include "itemfeature/ItemUse.h"
#include "mob/MobService.h"
#include "mob/NPCConversation.h"
#include "player/CharClass.h"
#include "player/PlayerService.h"
#include "player/PlayerState.h"
#include "server/PacketReader.h"
#include "world/FieldListRow.h"
#include "world/FieldMapBase.h"
#include "world/ObjectBroadcast.h"
#include "world/OrvelObjectManager.h"
#include "world/OrvelPlayer.h"
#include "world/PacketBuild.h"

namespace soul_stone {

namespace {

// Each bit of the mask stands for one mode. With 70 (binary 1000110), mode 2 gives 70 >> 2 = 17,
// whose low bit is set, while mode 4 gives 4 and is refused.
bool StoneInModes(const Player& p, uint16_t mask) { return ((mask >> (p.so_GetMode() & 15)) & 1u) != 0; }

// The state is wiped when the character number differs, so a new character does not inherit
// another's cool-down or reservation. Reach the timings through this method to keep that true.
StoneState& StonesOf(Player& p) {
    StoneState& s = item_use::StateOf(p).stones;
    const uint32_t charNo = player::ObjectOps::Of(p).sp_GetCharNo(p);
    if (s.charNo != charNo) {
        s = StoneState{};
        s.charNo = charNo;
    }
    return s;
}

const CharClassLevelRow* StoneRow(Player& p) {
    const PlayerState* s = PlayerState::Of(p);
    return s != nullptr && s->parameters.charClass != nullptr ? &s->parameters.charClass->cc_GetRowOf(p) : nullptr;
}

uint16_t HeldStones(const PlayerState& s, Kind kind) { return kind == kHP ? s.base.hpStones : s.base.spStones; }
// Does not check for zero, where the 16-bit count would wrap to 65535. StoneUse tests the count
// first.
void LowerStones(PlayerState& s, Kind kind) {
    if (kind == kHP)
        s.base.hpStones = uint16_t(s.base.hpStones - 1);
    else
        s.base.spStones = uint16_t(s.base.spStones - 1);
}

// Rates are per mille, so 1000 leaves the amount unchanged for a player without charged effects.
uint16_t ChargedRate(Player& p, int at) {
    const charged::ChargedState* c = charged::Find(p);
    return c != nullptr ? c->block.u16(at) : uint16_t(1000);
}

// The command packs the department in the upper 16 bits and the command in the lower, as Word
// builds it. A null code sends the packet without a body.
void SendToSelf(Player& p, uint32_t command, const uint16_t* code, const char* name) {
    PacketBuilder<16> out;
    PacketBuild b(out, command >> 16, command & 0xFFFF);
    if (code != nullptr) b.u16(*code);
    if (!b.pb_Finish()) {
        g_Assert.ac_AssertFail(name, b.pb_Length());
        return;
    }
    p.so_SendProtocol(out);
}

uint32_t Word(uint32_t department, uint32_t command) { return department << 16 | command; }

void BuyRefused(Player& p, uint16_t code) {
    SendToSelf(p, Word(20, 5), &code, "OrvelObjectClass::OrvelPlayer::sp_PointStoneBuy : Packet Too Long");
}

bool MenuNearby(Player& p) {
    const uint16_t npc = player::ObjectOps::Of(p).sp_GetOpenNPC(p);
    const OrvelObjectClass::OrvelObject* o = npc == 0xFFFF ? nullptr : g_OrvelObjectManager.som_GetObject(npc);
    // Compares squares to avoid a root: an NPC 600 and 800 away on the two axes gives 1000000,
    // which is just within reach.
    return o != nullptr && uint64_t(p.so_DistanceSquare(o)) <= uint64_t(kMenuReach * kMenuReach);
}

// sp_HPStoneUse, sp_SPStoneUse.
void StoneUse(Player& p, Kind kind, uint32_t t) {
    // Spends one stone and restores HP or SP, both for a direct press and for a reservation. It
    // tests only the class row and the count, so the callers must have checked everything else,
    // including the cool-down.
    FUNCTION_TRACE(kind == kHP ? "OrvelObjectClass::OrvelPlayer::sp_HPStoneUse"
                               : "OrvelObjectClass::OrvelPlayer::sp_SPStoneUse");
    PlayerState* s = PlayerState::Of(p);
    const CharClassLevelRow* row = StoneRow(p);
    if (s == nullptr || row == nullptr || HeldStones(*s, kind) == 0) return;
    {
        PacketBuilder<16> out;
        PacketBuild b(out, 20, kind == kHP ? 11 : 12);
        b.u16(uint16_t(p.so_OwnHandle()));
        if (p.so_GetFieldMap() != nullptr && b.pb_Finish()) ObjectBroadcast_InView(p, out, b.pb_Length(), false);
    }
    SendToSelf(p, Word(20, kind == kHP ? 8 : 10), nullptr, "OrvelObjectClass::OrvelPlayer::sp_HPStoneUse : Packet Too Long");
    StoneTiming& timing = StonesOf(p).kinds[kind];
    // Clearing the reservation here keeps sp_StoneReserv from spending a second stone for the same
    // press.
    timing.reserved = false;
    timing.nextUse = t + kNextUseTicks;
    timing.window = t + kWindowTicks;
    LowerStones(*s, kind);
    // A negative table value counts as zero, since the cast to unsigned would otherwise make it
    // huge.
    const uint32_t amount = uint32_t(std::max<int32_t>(kind == kHP ? row->hpStoneAmount : row->spStoneAmount, 0));
    const uint32_t restored =
        RestoredAmount(ChargedRate(p, kind == kHP ? charged::Block::kHPRate : charged::Block::kSPRate), amount);
    combat::ObjectOps& ops = combat::ObjectOps::Of(p);
    if (kind == kHP)
        ops.so_recoverhp(p, restored);
    else
        ops.so_recoversp(p, restored);
}

bool Alive(Player& p) { return p.so_GetHP() > 0 && !p.so_IsDead(); }

} // namespace

// With rate 1500 and maximum 10 the limit is 15: 12 held, 2 asked and 1 reserved pass, while
// asking for 3 makes 16 and fails. The sums are 64-bit so they cannot wrap.
bool WithinLimit(uint32_t ratePerMille, uint32_t maximum, uint32_t held, uint32_t asked, uint32_t reserved) {
    const uint64_t limit = uint64_t(ratePerMille) * maximum / 1000;
    const uint64_t total = uint64_t(held) + asked + reserved;
    return total <= 0xFFFF && total <= limit;
}

// The division drops the fraction: rate 1500 on 333 gives 499.
uint32_t RestoredAmount(uint32_t ratePerMille, uint32_t amount) {
    const uint64_t v = uint64_t(ratePerMille) * amount / 1000;
    return v > UINT32_MAX ? UINT32_MAX : uint32_t(v);
}

// After a use at tick 1000 the window opens at 1050 and the next use at 1070. A press at 1030 is
// refused, one at 1055 is reserved and one at 1070 is used. Fresh timings are zero, so the first
// press is used at once.
int PressDecision(const StoneTiming& timing, uint32_t t, uint32_t count) {
    if (count == 0) return 0;
    if (t >= timing.nextUse) return 1;
    if (t >= timing.window) return 2;
    return 0;
}

// Checks the purchase and sends it to the database. Money and stones are only reserved here, and
// the two answer handlers below apply or free them.
void sp_NC_SOULSTONE_BUY_REQ(Player& p, Kind kind, const NETCOMMAND* packet, int n) {
    const char* name = "OrvelObjectClass::OrvelPlayer::sp_NC_SOULSTONE_HP_BUY_REQ";
    FUNCTION_TRACE(name);
    if (!PacketHasLength(name, n, 4)) return;
    if (!StoneInModes(p, kModesBuy)) return;
    const uint16_t count = PacketField<uint16_t>(packet, 2);
    FUNCTION_TRACE("OrvelObjectClass::OrvelPlayer::sp_PointStoneBuy");
    InventoryLocking::InventoryCellLockList* locks = ItemDB::LockListOf(p);
    PlayerState* s = PlayerState::Of(p);
    const CharClassLevelRow* row = StoneRow(p);
    if (locks == nullptr || s == nullptr || row == nullptr || locks->icl_IsBusy() || !MenuNearby(p))
        return BuyRefused(p, kBuyRefused);
    const InventoryLocking::ReservedQuantity reserved = locks->icl_ReservedQuantity();
    const uint32_t maximum = uint32_t(std::max<int32_t>(kind == kHP ? row->hpStoneMax : row->spStoneMax, 0));
    const uint32_t rate = ChargedRate(p, kind == kHP ? charged::Block::kHPStone : charged::Block::kSPStone);
    // Held to 0xFFFFF so the narrowing to 32 bits cannot wrap. That is still above the 0xFFFF
    // ceiling in WithinLimit, so an oversized reservation is refused.
    const int64_t pending = std::max<int64_t>(reserved.stone[kind], 0);
    if (count == 0 || !WithinLimit(rate, maximum, HeldStones(*s, kind), count, uint32_t(std::min<int64_t>(pending, 0xFFFFF))))
        return BuyRefused(p, kOverLimit);
    // Multiplied in 64 bits, because 65535 stones at a high price would overflow 32. The packet
    // carries the result as two 32-bit halves.
    const uint64_t price =
        uint64_t(count) * uint64_t(std::max<int32_t>(kind == kHP ? row->hpStonePrice : row->spStonePrice, 0));
    // The reserved money is signed and is added, so spending that is still pending lowers what can
    // be used here.
    const int64_t spendable = int64_t(PlayerMoney::sp_GetMoney(p)) + reserved.money;
    if (spendable < 0 || uint64_t(spendable) < price) return BuyRefused(p, kNoMoney);

    ItemDB::Request req(p, 2, "OrvelObjectClass::OrvelPlayer::sp_PointStoneBuy", ItemDB::FailAnswer{{0, 0}, 0});
    if (!req.Ok()) return BuyRefused(p, kBuyRefused);
    const uint32_t charNo = player::ObjectOps::Of(p).sp_GetCharNo(p);
    PacketBuild b(req.Packet(), 13, 65);
    b.u16(uint16_t(p.so_OwnHandle())).u32(charNo).u32(charNo).u8(kind).u16(count);
    b.u32(uint32_t(price)).u32(uint32_t(price >> 32)).u16(req.LockIndex());
    if (!req.Send(b.pb_Length())) {
        g_Assert.ac_AssertFail("OrvelObjectClass::OrvelPlayer::sp_PointStoneBuy : Packet Too Long", b.pb_Length());
        return BuyRefused(p, kBuyRefused);
    }
    // Recorded only after a successful send, under the request's lock index, so that the next
    // purchase finds this money and these stones in icl_ReservedQuantity.
    req.Locks().icl_StoreMoney(req.LockIndex(), uint32_t(price), uint32_t(price >> 32), -1);
    req.Locks().icl_StorePointStone(req.LockIndex(), kind, count);
    req.Done();
    NPCConversation::sp_RememberReactionNPC(p);
}

void gds_NC_ITEMDB_SOULSTONEBUYSUC_ACK(const NETCOMMAND* packet, int n) {
    const char* name = "GameDBSession::gds_NC_ITEMDB_SOULSTONEBUYSUC_ACK";
    FUNCTION_TRACE(name);
    if (!PacketHasLength(name, n, 10)) return;
    Player* p = ItemDB::AnswerPlayer(PacketField<uint16_t>(packet, 2), PacketField<uint32_t>(packet, 4));
    if (p == nullptr) return;
    // Applies the change held under the lock index before the player is told of the purchase.
    ItemDB::Apply(*p, PacketField<uint16_t>(packet, 8), name);
    const uint16_t code = kBought;
    SendToSelf(*p, Word(12, 4), &code, "GameDBSession::gds_NC_ITEMDB_SOULSTONEBUYSUC_ACK : Packet Too Long");
    MobService::Get().so_ply_NpcReaction(*p, 1);
}

void gds_NC_ITEMDB_SOULSTONEBUYFAIL_ACK(const NETCOMMAND* packet, int n) {
    const char* name = "GameDBSession::gds_NC_ITEMDB_SOULSTONEBUYFAIL_ACK";
    FUNCTION_TRACE(name);
    if (!PacketHasLength(name, n, 12)) return;
    Player* p = ItemDB::AnswerPlayer(PacketField<uint16_t>(packet, 2), PacketField<uint32_t>(packet, 4));
    if (p == nullptr) return;
    const uint16_t code = PacketField<uint16_t>(packet, 10);
    SendToSelf(*p, Word(12, 4), &code, "GameDBSession::gds_NC_ITEMDB_SOULSTONEBUYFAIL_ACK : Packet Too Long");
    // Releases the reservation under this lock index, so the money and stones it held no longer
    // count against later purchases.
    ItemDB::Free(*p, PacketField<uint16_t>(packet, 8));
}

// Gathers all conditions into one flag, then lets PressDecision weigh the timing. HP stones also
// need a living player, and both kinds need the value to be below its maximum.
void sp_NC_SOULSTONE_USE_REQ(Player& p, Kind kind) {
    FUNCTION_TRACE(kind == kHP ? "OrvelObjectClass::OrvelPlayer::sp_NC_SOULSTONE_HP_USE_REQ"
                               : "OrvelObjectClass::OrvelPlayer::sp_NC_SOULSTONE_SP_USE_REQ");
    PlayerState* s = PlayerState::Of(p);
    InventoryLocking::InventoryCellLockList* locks = ItemDB::LockListOf(p);
    const FieldMapBase* map = p.so_GetFieldMap();
    const uint8_t* row = map != nullptr ? map->fm_GetFieldRow() : nullptr;
    const bool allowed =
        s != nullptr && StoneInModes(p, kModesUse) && locks != nullptr && !locks->icl_IsBusy() &&
        !abstate::ObjectOps::Of(p).so_IsAbstateActive(p, kNoStoneState) && row != nullptr &&
        row[FieldListRow::kSoulStone] != 0 &&
        (kind == kHP ? Alive(p) && row[FieldListRow::kItemDrop] != 0 && uint32_t(std::max(p.so_GetHP(), 0)) < p.so_GetMaxHP()
                     : uint32_t(std::max(p.so_GetSP(), 0)) < p.so_GetMaxSP());
    const uint32_t t = ServerTick::Now();
    StoneTiming& timing = StonesOf(p).kinds[kind];
    // The player state is read only when allowed is true, which implies that it is not null.
    const int decision = allowed ? PressDecision(timing, t, HeldStones(*s, kind)) : 0;
    // The SP stone asks the item-use flag only of a use now.
    if (decision == 1 && (kind == kHP || row[FieldListRow::kItemDrop] != 0)) return StoneUse(p, kind, t);
    if (decision == 2) {
        // The flag alone is not enough: the routine returns at once unless the work mark is raised
        // as well.
        timing.reserved = true;
        p.sp_NoteRoutineWork(Player::kWorkStoneReserve);
        return;
    }
    // Reached for a refused press, and also for an SP stone that was due now on a map without the
    // item-use flag.
    SendToSelf(p, Word(20, 6), nullptr, "OrvelObjectClass::OrvelPlayer::sp_NC_SOULSTONE_HP_USE_REQ : Packet Too Long");
}

// The mark is raised with every reservation (and for a new slot, whose first
// run makes the item-use state as before).
void sp_StoneReserv(Player& p) {
    if (!p.sp_HasRoutineWork(Player::kWorkStoneReserve)) return;
    item_use::UseState& use = item_use::StateOf(p);
    if (!use.stones.kinds[kHP].reserved && !use.stones.kinds[kSP].reserved)
        return p.sp_LowerRoutineWork(Player::kWorkStoneReserve);
    PlayerState* s = PlayerState::Of(p);
    if (s == nullptr) return;
    const uint32_t t = ServerTick::Now();
    for (Kind kind : {kHP, kSP}) {
        // Going through StonesOf again drops a reservation left by another character before it can
        // be carried out.
        StoneTiming& timing = StonesOf(p).kinds[kind];
        if (!timing.reserved) continue;
        // The stones may have run out or the player died since the press, so the reservation is
        // dropped without an answer.
        if (HeldStones(*s, kind) == 0 || (kind == kHP && !Alive(p))) {
            timing.reserved = false;
            continue;
        }
        // Until this tick the reservation simply waits for a later run. StoneUse clears it when
        // the stone is spent.
        if (t >= timing.nextUse) StoneUse(p, kind, t);
    }
    if (!use.stones.kinds[kHP].reserved && !use.stones.kinds[kSP].reserved)
        p.sp_LowerRoutineWork(Player::kWorkStoneReserve);
}

} // namespace soul_stone
