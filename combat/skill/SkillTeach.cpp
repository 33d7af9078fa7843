/*
 * Teaches, empowers, resets and erases character skills by exchanging packets with the game
 * database. A client request is checked here and forwarded, and the skill store takes the result
 * only when the database's answer arrives. Between the two, an allocation waits in empowerPending,
 * and an erase waits in erasePosition and eraseSkill with a copy in g_EraseRing. Answers find
 * their player by handle and character number together. Items paid for an allocation stay locked
 * until the answer applies or frees them, while an erase uses its item first and sends its request
 * from the success call.
 */
#include "combat/skill/SkillTeach.h"

#include <cstring>

#include "combat/skill/CharacterPassiveListOps.h"
#include "combat/skill/CharacterSkillStore.h"
#include "foundation/AssertClass.h"
#include "foundation/CallTrace.h"
#include "foundation/ItemDataBox.h"
#include "foundation/TextLog.h"
#include "item/ItemService.h"
#include "player/ParameterPlayer.h"
#include "player/PlayerHooks.h"
#include "player/PlayerState.h"
#include "server/LinkHandshake.h"
#include "server/PacketReader.h"
#include "server/ProtocolPacket.h"
#include "server/GameDBSession.h"
#include "server/ServerLinkSet.h"
#include "server/WorldManagerSession.h"
#include "world/OrvelPlayer.h"

namespace skillteach {

// Shared by all players, so a later erase can take over an entry. The reader therefore compares
// the handle before it uses one.
EraseRing g_EraseRing;

namespace {

// The box number of the inventory; it also forms the upper part of the cell address in 18/18.
constexpr uint8_t kInventory = 9;
constexpr int kResetItem = 7, kEraseItem = 19;  // special item indices
constexpr int kRecordSize = 111;

// Null until SetEraseItemUse has been called; until then an erase request that passes its checks
// ends without a reply.
ItemUse g_itemUse = nullptr;
// When set, replaces the player's real empowerment points.
int32_t (*g_points)(const Player&) = nullptr;
int32_t OwnedPoints(const Player& p) { return g_points != nullptr ? g_points(p) : PlayerHooks::sp_EmpowerPoints(p); }

#pragma pack(push, 1)
struct Head {
    uint16_t command;
    uint16_t handle;
    uint32_t charNo;
};
struct TeachSuc {
    Head head;
    uint16_t skill;
    uint8_t passive;
};
// add and remove each pack four levels of four bits, read by Level. An add of 0x0021 asks for 1
// level of kind 0 and 2 levels of kind 1.
struct AllocReq {
    uint16_t command;
    uint16_t skill;
    uint16_t add;
    uint16_t remove;
};
struct AllocAck {
    Head head;
    uint16_t lockIndex;
    uint16_t skill;
    uint16_t result;
    // A flag, not a number of items: only with the value 1 does lockIndex refer to a lock that
    // must be applied or freed.
    uint8_t itemsUsed;
};
struct UnlearnReq {
    uint16_t command;
    uint8_t slot;
    uint16_t skill;
};
struct EraseAck {
    Head head;
    uint16_t skill;
    uint16_t result;
};
// 18/18 up to its keys.
struct AllocDB {
    // The fixed part is followed by eight bytes for each stack used up and, when a stack is only
    // lowered, by that stack's item record.
    Head head;
    uint16_t lockIndex;
    uint16_t skill;
    uint8_t itemsUsed;
    uint16_t skillAgain;
    uint16_t word;
    uint16_t wordAgain;
    uint8_t reserved[6];
    uint16_t lockIndexAlways;
    // The low bits count the keys that follow. The bit 0x80 says that one more stack is lowered,
    // described by the four fields after this one.
    uint8_t keyCount;
    uint16_t loweredItem;
    uint64_t loweredKey;
    uint16_t loweredRecordAt;
    uint16_t loweredCell;
};
#pragma pack(pop)
ZONE_PACKET_LAYOUT(TeachSuc, 11);
ZONE_PACKET_LAYOUT(AllocReq, 8);
ZONE_PACKET_LAYOUT(AllocAck, 15);
ZONE_PACKET_LAYOUT(UnlearnReq, 5);
ZONE_PACKET_LAYOUT(EraseAck, 12);
ZONE_PACKET_LAYOUT(AllocDB, 42);

CharacterSkillStore& Store(Player& p) { return CharacterSkillStore::OfPlayer(p); }

template <class T>
void Put(uint8_t* at, T v) {
    // Copied bytewise because the fields sit at odd offsets, where a direct store could be
    // misaligned.
    std::memcpy(at, &v, sizeof v);
}

// The body starts behind the two-byte command word, so a body of 4 bytes makes a length of 6. A
// null body is allowed when its length is 0.
void Reply(Player& player, ProtocolCommand command, const uint8_t* body, int bodyLength, const char* name) {
    PacketBuilder<> out;
    char* o = out.pp_SetProtocol(command);
    if (bodyLength > 0) std::memcpy(o + 2, body, size_t(bodyLength));
    LinkHandlers::AppendReply(player, out, 2 + bodyLength, name);
}

void SendAllocResult(Player& player, uint16_t skill, uint16_t result) {
    uint8_t body[4];
    Put<uint16_t>(body, skill);
    Put<uint16_t>(body + 2, result);
    Reply(player, {18, 20}, body, 4, "OrvelObjectClass::OrvelPlayer::so_ply_SkillEmpowerSetResult");
}

void SendEraseResult(Player& player, uint16_t skill, uint16_t result) {
    uint8_t body[4];
    Put<uint16_t>(body, skill);
    Put<uint16_t>(body + 2, result);
    Reply(player, {18, 39}, body, 4, "OrvelObjectClass::OrvelPlayer::so_UnlearnSkillAck");
}

uint32_t CharNo(const Player& p) {
    const PlayerState* s = PlayerState::Of(const_cast<Player&>(p));
    return s != nullptr ? s->nCharRegNo : 0;
}

// Takes the four bits of kind k: for the word 0x0321 and k = 1 the result is 2.
int Level(uint16_t word, int k) { return word >> (4 * k) & 0xF; }

struct ResetStack {
    uint8_t slot;
    uint64_t key;
    uint16_t id;
    uint32_t lot;
};

// The unlocked reset-item stacks in slot order until their sum reaches need.
std::vector<ResetStack> ResetStacks(Player& player, int need, int* sum) {
    // The sum may pass the need, since whole stacks are collected: a need of 5 with stacks of 3
    // and 4 returns both and a sum of 7. It may also fall short, so the caller has to compare.
    std::vector<ResetStack> out;
    *sum = 0;
    item::ObjectOps& items = item::ObjectOps::Of(player);
    const uint16_t reset = g_ItemDataBox.idb_GetSpecialID()[kResetItem];
    const int capacity = items.ib_Capacity(player, kInventory);
    // Slots are passed on as one byte; the bound of 256 keeps them from wrapping back to the first
    // slots.
    for (int slot = 0; slot < capacity && slot < 256 && *sum < need; ++slot) {
        item::ObjectOps::CellItem cell;
        if (!items.sp_InventoryCellItem(player, uint8_t(slot), &cell) || cell.id != reset || cell.lot == 0) continue;
        // A locked cell is already part of another item transaction and cannot be counted for this
        // one.
        if (items.icl_IsLocked(player, kInventory, uint16_t(slot))) continue;
        out.push_back({uint8_t(slot), cell.key, cell.id, cell.lot});
        *sum += int(cell.lot);
    }
    return out;
}

} // namespace

void SetEraseItemUse(ItemUse use) { g_itemUse = use; }
void SetEmpowerPointsForTest(int32_t (*points)(const Player&)) { g_points = points; }

// --- teaching ---

void gds_NC_SKILL_SKILLTEACHSUC_ACK(NETCOMMAND* packet, int n) {
    const char* name = "GameDBSession::gds_NC_SKILL_SKILLTEACHSUC_ACK";
    FUNCTION_TRACE(name);
    const TeachSuc* in = PacketLayout<TeachSuc>(name, packet, n);
    if (in == nullptr) return;
    // An answer whose handle and character number no longer fit together finds no player and is
    // dropped, since somebody else may hold the handle by then.
    Player* p = LinkHandlers::PresentSameCharacter(in->head.handle, in->head.charNo);
    if (p == nullptr) return;
    // A passive skill feeds into the character's parameters, so the passive values are
    // recalculated first and the final ones after them. An active skill only joins the list.
    if (in->passive != 0) {
        passive::sp_LearnPassive(*p, in->skill);
        PlayerParameter::so_RecalcPassiveParam(*p);
        PlayerParameter::so_RecalcLastParam(*p);
    } else {
        Store(*p).skills.csl_Learn(in->skill);
    }
    uint8_t body[3];
    Put<uint16_t>(body, in->skill);
    body[2] = in->passive;
    Reply(*p, {18, 4}, body, 3, name);
    p->smo_SetParameterChanged();
    // A passive skill is also reported to the world manager. Its packet uses the handle that
    // server knows the player by, or 0xFFFF when there is no player state.
    if (in->passive != 0) {
        PacketBuilder<> out;
        uint8_t* o = reinterpret_cast<uint8_t*>(out.pp_SetProtocol(ProtocolCommand{18, 32}));
        const PlayerState* s = PlayerState::Of(*p);
        Put<uint16_t>(o + 2, s != nullptr ? s->nWMSHandle : uint16_t(0xFFFF));
        Put<uint32_t>(o + 4, in->head.charNo);
        Put<uint16_t>(o + 8, in->skill);
        if (LinkHandlers::SetLength(out, 10, name)) WorldManagerLinks().sls_SendPacket(out);
    }
}

void gds_NC_SKILL_SKILLTEACHFAIL_ACK(NETCOMMAND* packet, int n) {
    const char* name = "GameDBSession::gds_NC_SKILL_SKILLTEACHFAIL_ACK";
    const Head* in = PacketLayout<Head>(name, packet, n);
    if (in == nullptr) return;
    if (Player* p = LinkHandlers::PresentSameCharacter(in->handle, in->charNo)) Reply(*p, {18, 5}, nullptr, 0, name);
}

// --- the empowerment reset ---

void gds_NC_SKILL_EMPOW_RESET_DB_FAIL_ACK(NETCOMMAND* packet, int n) {
    const char* name = "GameDBSession::gds_NC_SKILL_EMPOW_RESET_DB_FAIL_ACK";
    const Head* in = PacketLayout<Head>(name, packet, n);
    if (in == nullptr) return;
    if (Player* p = LinkHandlers::SameCharacter(in->handle, in->charNo)) Reply(*p, {18, 14}, nullptr, 0, name);
}

void gds_NC_SKILL_EMPOW_RESET_DB_SUC_ACK(NETCOMMAND* packet, int n) {
    const char* name = "GameDBSession::gds_NC_SKILL_EMPOW_RESET_DB_SUC_ACK";
    const Head* in = PacketLayout<Head>(name, packet, n);
    if (in == nullptr) return;
    Player* p = LinkHandlers::SameCharacter(in->handle, in->charNo);
    if (p == nullptr) return;
    CharaterSkillList& list = Store(*p).skills;
    list.csl_EmpowerClear();
    // The entry is looked up again by id because the list is walked through const references; the
    // mark has to go on the stored entry.
    for (const CharaterSkillList::Entry& e : list.csl_Entries())
        if (CharaterSkillList::Entry* m = list.csl_FindSkill(e.id)) m->changed = 1;
    // Read after the clearing and sent as a single byte.
    const uint8_t points = uint8_t(OwnedPoints(*p));
    Reply(*p, {18, 15}, &points, 1, name);
}

// The empower reset item's success: every learned skill's empowerment
// cleared, 36/13 with the points the level grants.
void so_ply_InitSkillEmpow(Player& player) {
    const char* name = "OrvelObjectClass::OrvelPlayer::so_ply_InitSkillEmpow";
    FUNCTION_TRACE(name);
    CharaterSkillList& list = Store(player).skills;
    list.csl_EmpowerClear();
    for (const CharaterSkillList::Entry& e : list.csl_Entries())
        if (CharaterSkillList::Entry* m = list.csl_FindSkill(e.id)) m->changed = 1;
    const uint8_t points = uint8_t(OwnedPoints(player));
    Reply(player, {DEPT_CHARGED, 13}, &points, 1, name);
}

// --- the allocation ---

void sp_NC_SKILL_EMPOWALLOC_REQ(Player& player, NETCOMMAND* packet, int n) {
    const char* name = "OrvelObjectClass::OrvelPlayer::sp_NC_SKILL_EMPOWALLOC_REQ";
    FUNCTION_TRACE(name);
    const AllocReq* in = PacketLayout<AllocReq>(name, packet, n);
    if (in == nullptr) return;
    // The checks run from cheap to costly, and each refusal has its own result code. A refusal for
    // the mode or for a pending allocation answers with skill 0xFFFF, not with the one asked for.
    // Nothing is locked or marked pending before the request has gone out.
    const uint8_t mode = player.so_GetMode();
    CharacterSkillStore& store = Store(player);
    // One allocation at a time: the points of a pending one are not counted yet.
    if ((mode != 1 && mode != 2 && mode != 4 && mode != 5 && mode != 6) || store.empowerPending.on)
        return SendAllocResult(player, 0xFFFF, kAllocMode);
    int added = 0, removed = 0;
    for (int k = 0; k < 4; ++k) {
        // One kind cannot be raised and lowered in the same request, though different kinds can:
        // an add of 0x0003 with a remove of 0x0010 gives 3 added and 1 removed.
        if (Level(in->add, k) > 0 && Level(in->remove, k) > 0) return SendAllocResult(player, in->skill, kAllocBoth);
        added += Level(in->add, k);
        removed += Level(in->remove, k);
    }
    int held = 0;
    std::vector<ResetStack> stacks;
    // Each level taken back costs one reset item; adding alone costs none.
    if (removed > 0) {
        stacks = ResetStacks(player, removed, &held);
        if (held < removed) return SendAllocResult(player, in->skill, kAllocItems);
    }
    CharaterSkillList& list = store.skills;
    const int net = added - removed;
    // Only the net change counts against the points. With 10 points owned and 9 in use, a net of 1
    // fits and a net of 2 is refused.
    if (OwnedPoints(player) < list.csl_EmpowerSummary() + net) {
        g_Assert.ac_AssertFail("OrvelObjectClass::OrvelPlayer::sp_NC_SKILL_EMPOWALLOC_REQ : Too many points", net);
        return SendAllocResult(player, in->skill, kAllocPoints);
    }
    CharaterSkillList::Entry* entry = list.csl_FindSkill(in->skill);
    // Saved first, because csl_EmpowerAlloc works on the live list to compute the new word. The
    // old value is put back right after, and the new one is kept only in the pending record.
    const uint16_t old = entry != nullptr ? entry->empower : 0;
    uint16_t word = 0;
    if (!list.csl_EmpowerAlloc(in->skill, in->add, in->remove, &word))
        return SendAllocResult(player, in->skill, kAllocList);
    // The levels change when the database accepts.
    if (CharaterSkillList::Entry* e = list.csl_FindSkill(in->skill)) e->empower = old;

    // Sized for the largest case: the fixed part, the greatest number of keys and one item record.
    // Zeroed, so fields that are not set below go out as 0.
    uint8_t buffer[sizeof(AllocDB) + 8 * item::ObjectOps::ItemRequest::kMaxMoreCells + kRecordSize] = {};
    AllocDB& r = *reinterpret_cast<AllocDB*>(buffer);
    r.head.command = ProtocolCommand{18, 18}.Word();
    r.head.handle = uint16_t(player.so_OwnHandle());
    r.head.charNo = CharNo(player);
    r.skill = r.skillAgain = in->skill;
    r.word = r.wordAgain = word;
    int length = int(sizeof(AllocDB));
    std::vector<item::ObjectOps::ItemRequest::Cell> cells;
    int running = 0;
    // Whole stacks are used up until the next would exceed the need; that one is lowered instead.
    // Removing 5 from stacks of 3 and 4 lists the first by key with a new lot of 0, keeps 2 in the
    // second and leaves keyCount at 0x81.
    for (const ResetStack& s : stacks) {
        if (running >= removed || int(cells.size()) >= item::ObjectOps::ItemRequest::kMaxMoreCells) break;
        running += int(s.lot);
        if (running <= removed) {
            std::memcpy(buffer + length, &s.key, 8);
            length += 8;
            ++r.keyCount;
            cells.push_back({s.slot, 0});
        } else {
            const uint32_t keep = uint32_t(running - removed);
            r.keyCount |= 0x80;
            r.loweredItem = s.id;
            r.loweredKey = s.key;
            // The box goes above the ten slot bits: slot 5 of box 9 becomes 9221. The mask 0x3FF
            // further down gets the slot back.
            r.loweredCell = uint16_t(kInventory << 10 | s.slot);
            cells.push_back({s.slot, keep});
        }
        r.itemsUsed = 1;
    }
    if ((r.keyCount & 0x80) != 0) {
        // The offset leaves out the two bytes of the command word: after one key the record starts
        // at byte 50 of the buffer and 48 is stored.
        r.loweredRecordAt = uint16_t(length - 2);
        int size = 0;
        // The record is built with the lot that remains. A lowered stack ends the loop above, so
        // the last cell is the one being lowered.
        if (!item::ObjectOps::Of(player).sp_InventoryCellRecord(player, uint8_t(r.loweredCell & 0x3FF),
                                                                 cells.back().newLot, buffer + length, kRecordSize,
                                                                 &size))
            return SendAllocResult(player, in->skill, kAllocItems);
        length += size;
    }
    // Without items there is nothing to lock, so the packet goes straight to the database. The
    // allocation becomes pending only once it has been sent; a failed send leaves the player free
    // to ask again.
    if (r.itemsUsed == 0) {
        PacketBuilder<> out;
        std::memcpy(out.pp_Data(), buffer, size_t(length));
        if (!LinkHandlers::SetLength(out, length, name) || !GameDBLinks().sls_SendPacket(out))
            return SendAllocResult(player, in->skill, kAllocMode);
        store.empowerPending = {true, in->skill, word, 0, false};
        return;
    }
    // Locks only after the request left, on the item road.
    item::ObjectOps::ItemRequest request;
    request.packet = buffer;
    request.n = length;
    // The places in the packet where the item service is to write the lock index; there are two
    // because the layout holds it twice.
    request.lockAt = int(offsetof(AllocDB, lockIndexAlways));
    request.lockAt2 = int(offsetof(AllocDB, lockIndex));
    request.name = name;
    // Points into the local vector, which must stay unchanged until sp_ItemDBRequest has returned.
    request.moreCells = cells.data();
    request.moreCount = int(cells.size());
    const int32_t index = item::ObjectOps::Of(player).sp_ItemDBRequest(player, request);
    if (index < 0) return SendAllocResult(player, in->skill, kAllocMode);
    store.empowerPending = {true, in->skill, word, uint16_t(index), true};
}

void gds_NC_SKILL_EMPOWALLOC_DB_ACK(NETCOMMAND* packet, int n) {
    const char* name = "GameDBSession::gds_NC_SKILL_EMPOWALLOC_DB_ACK";
    FUNCTION_TRACE(name);
    const AllocAck* in = PacketLayout<AllocAck>(name, packet, n);
    if (in == nullptr) return;
    Player* p = LinkHandlers::SameCharacter(in->head.handle, in->head.charNo);
    if (p == nullptr) return;
    CharacterSkillStore& store = Store(*p);
    // Copied and cleared before the result is looked at, so a new allocation is possible whatever
    // the answer was.
    CharacterSkillStore::EmpowerPending pending = store.empowerPending;
    store.empowerPending = {};
    SendAllocResult(*p, in->skill, in->result);
    item::ObjectOps& items = item::ObjectOps::Of(*p);
    if (in->result != kAllocAccepted) {
        // Refused: the items stay and the levels were never changed.
        if (in->itemsUsed == 1) items.icl_Free(*p, in->lockIndex);
        p->so_Disconnect(kDisconnectEmpowerRefused, 0, 0);
        return;
    }
    // The word is stored only when the pending allocation is for the same skill; an answer that
    // does not match leaves the levels alone.
    if (pending.on && pending.skill == in->skill)
        if (CharaterSkillList::Entry* e = store.skills.csl_FindSkill(pending.skill)) {
            e->empower = pending.word;
            e->changed = 1;
        }
    // Makes the item change final and releases the lock. A failure here is only logged, and the
    // new levels stay.
    if (in->itemsUsed == 1 && !items.icl_Apply_N_Free(*p, in->lockIndex))
        Logs::LockIndexLog << name << " : " << int(in->lockIndex) << TextLog::endl;
}

// --- erasing ---

void sp_NC_SKILL_UNLEARN_REQ(Player& player, NETCOMMAND* packet, int n) {
    const char* name = "OrvelObjectClass::OrvelPlayer::sp_NC_SKILL_UNLEARN_REQ";
    FUNCTION_TRACE(name);
    const UnlearnReq* in = PacketLayout<UnlearnReq>(name, packet, n);
    if (in == nullptr) return;
    const uint8_t mode = player.so_GetMode();
    if (mode != 1 && mode != 2 && mode != 6) return SendEraseResult(player, in->skill, kEraseMode);
    CharacterSkillStore& store = Store(player);
    // Tested before the item is touched, so a skill the player does not have never costs the erase
    // item.
    if (!store.skills.csl_IsLearn(in->skill)) return SendEraseResult(player, in->skill, kEraseNotLearned);
    item::ObjectOps& items = item::ObjectOps::Of(player);
    // The slot comes from the client, so it is bounded before it is used to look up a lock or a
    // cell.
    if (in->slot >= items.ib_Capacity(player, kInventory)) {
        g_Assert.ac_AssertFail("OrvelObjectClass::OrvelPlayer::sp_NC_SKILL_UNLEARN_REQ : wrong slot", int(in->slot));
        return SendEraseResult(player, in->skill, kEraseSlot);
    }
    if (items.icl_IsLocked(player, kInventory, in->slot)) return SendEraseResult(player, in->skill, kEraseLocked);
    item::ObjectOps::CellItem cell;
    if (!items.sp_InventoryCellItem(player, in->slot, &cell) || cell.id != g_ItemDataBox.idb_GetSpecialID()[kEraseItem])
        return SendEraseResult(player, in->skill, kEraseSlot);
    if (cell.lot == 0) {
        g_Assert.ac_AssertFail("OrvelObjectClass::OrvelPlayer::sp_NC_SKILL_UNLEARN_REQ : Item lot is 0", int(in->slot));
        return SendEraseResult(player, in->skill, kEraseEmpty);
    }
    if (!cell.hasRows) return SendEraseResult(player, in->skill, kEraseEmpty);
    // From here the item use decides: when it is refused, no erase result is sent from this
    // function.
    if (g_itemUse == nullptr || !g_itemUse(player, in->slot, cell.id)) return;
    // so_ply_SkillEraseItemUseSuccess reads both fields, so it has to run after they are set.
    store.erasePosition = g_EraseRing.Add(uint16_t(player.so_OwnHandle()), in->skill);
    store.eraseSkill = in->skill;
}

// Sends 18/1 in 17 bytes, with the character number in it twice. Nothing is learned yet: the store
// changes when the success answer arrives. False means the packet was not sent.
bool sp_SendTeachRequest(Player& player, uint16_t skill, bool passive) {
    PacketBuilder<> out;
    uint8_t* o = reinterpret_cast<uint8_t*>(out.pp_SetProtocol(ProtocolCommand{18, 1}));
    Put<uint16_t>(o + 2, uint16_t(player.so_OwnHandle()));
    Put<uint32_t>(o + 4, CharNo(player));
    Put<uint32_t>(o + 8, CharNo(player));
    Put<uint16_t>(o + 12, skill);
    o[14] = passive ? 1 : 0;
    Put<uint16_t>(o + 15, 0xFFFF);
    return LinkHandlers::SetLength(out, 17, "OrvelPlayer::sp_uie_SkillScroll_Result") && GameDBLinks().sls_SendPacket(out);
}

// Only asks the database; the skill stays in the store until so_UnlearnSkillAck handles the
// answer.
bool sp_SendEraseRequest(Player& player, uint16_t skill) {
    const char* name = "OrvelObjectClass::OrvelPlayer::so_ply_SkillEraseItemUseSuccess";
    PacketBuilder<> out;
    uint8_t* o = reinterpret_cast<uint8_t*>(out.pp_SetProtocol(ProtocolCommand{18, 37}));
    Put<uint16_t>(o + 2, uint16_t(player.so_OwnHandle()));
    Put<uint32_t>(o + 4, CharNo(player));
    Put<uint16_t>(o + 8, skill);
    return LinkHandlers::SetLength(out, 10, name) && GameDBLinks().sls_SendPacket(out);
}

void so_ply_SkillEraseItemUseSuccess(Player& player) {
    FUNCTION_TRACE("OrvelObjectClass::OrvelPlayer::so_ply_SkillEraseItemUseSuccess");
    CharacterSkillStore& store = Store(player);
    const uint16_t at = store.erasePosition;
    // A position outside the ring means no erase is recorded for this player, so it is logged and
    // no request is sent.
    if (at >= EraseRing::kSize) {
        Logs::ChargedItemLog << "skillerase Null return " << int(at) << " " << CharNo(player) << TextLog::endl;
        return;
    }
    // The ring may have been overwritten by later erases; the player keeps its own.
    const EraseRing::Entry& e = g_EraseRing.entries[at];
    // A matching handle shows that the entry is still this player's. Otherwise the skill comes
    // from the copy in the player's own store.
    const uint16_t skill = e.handle == player.so_OwnHandle() ? e.skill : store.eraseSkill;
    sp_SendEraseRequest(player, skill);
}

void so_UnlearnSkillAck(Player& player, uint16_t skill, uint16_t result) {
    FUNCTION_TRACE("OrvelObjectClass::OrvelPlayer::so_UnlearnSkillAck");
    CharacterSkillStore& store = Store(player);
    uint16_t id = skill;
    // Ids from kPassiveEraseBase up mean passive skills: the base plus 12 erases passive 12. The
    // client then gets the plain id and a result code of its own for passives. When the erase was
    // refused, the id goes back as it came and no list changes.
    if (result == kEraseDone && skill >= kPassiveEraseBase) {
        id = uint16_t(skill - kPassiveEraseBase);
        store.passives.cpl_Unlearn(id);
        PlayerParameter::so_RecalcPassiveParam(player);
        PlayerParameter::so_RecalcLastParam(player);
        result = kErasePassiveDone;
    } else if (result == kEraseDone) {
        store.skills.csl_UnLearn(skill);
    }
    // Compared with the id as it arrived, not the reduced one. The record is cleared after a
    // refusal too, so a finished erase cannot be sent a second time from it.
    if (store.eraseSkill == skill) {
        store.eraseSkill = 0xFFFF;
        store.erasePosition = 0xFFFF;
    }
    SendEraseResult(player, id, result);
}

void gds_NC_SKILL_ERASE_ACK(NETCOMMAND* packet, int n) {
    const char* name = "GameDBSession::gds_NC_SKILL_ERASE_ACK";
    const EraseAck* in = PacketLayout<EraseAck>(name, packet, n);
    if (in == nullptr) return;
    if (Player* p = LinkHandlers::PresentSameCharacter(in->head.handle, in->head.charNo))
        so_UnlearnSkillAck(*p, in->skill, in->result);
}

} // namespace skillteach
