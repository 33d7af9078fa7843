/*
 * Carries item requests to the game database and settles their answers against the player's lock
 * list. A Request reserves room, takes the list's next index, sends, and leaves a pending entry
 * that ties the index to the link it went on; the caller then stores its records and ends the
 * request. The answer's handler applies or frees that index. CheckLinks and AmountsInDoubt read
 * the same pending entries to find requests whose link has been cut.
 */
#include "item/ItemDB.h"

#include "foundation/AssertClass.h"
#include "foundation/CallTrace.h"
#include "foundation/TextLog.h"
#include "item/ItemBoxPlayer.h"
#include "player/PlayerService.h"
#include "server/GameDBSession.h"
#include "server/LinkHandshake.h"
#include "server/ServerLinkSet.h"
#include "world/OrvelPlayer.h"
#include "world/WorldService.h"

namespace ItemDB {

namespace {
uint16_t g_firstIndex = 0;

bool IsPlayer(const OrvelObjectClass::OrvelObject& o) { return o.so_ObjectType() == ObjectKind::Player; }

// The link a request went on is still the connection it went on.
bool LinkAlive(const InventoryLocking::InventoryCellLockList::Pending& p) {
    ServerLinkSet<GameDBSession>& links = GameDBLinks();
    for (int i = 0; i < ServerLinkSetBase::kLinks; ++i) {
        const ServerLinkSetBase::Entry& e = links.sls_Entry(i);
        // The session pointer alone is not enough: the generation tells a reused session object
        // from the connection the request went on.
        if (e.session != p.session) continue;
        const int32_t state = e.session->zbs_GetState();
        return e.verified != 0 && (state == ZoneBaseSession::kAccepted || state == ZoneBaseSession::kConnected) &&
               e.session->Generation() == p.generation;
    }
    return false;
}
} // namespace

uint16_t FirstIndex() {
    // Spread fresh lists over the index space.
    g_firstIndex = uint16_t(g_firstIndex + 4099);
    return g_firstIndex;
}

InventoryLocking::InventoryCellLockList* LockListOf(OrvelObjectClass::OrvelObject& object) {
    if (!IsPlayer(object)) return nullptr;
    InventoryLocking::InventoryCellLockList& l = PlayerItems::OfPlayer(object).inventory.locks;
    // The owner is filled in on first use, so code that needs the list should get it here and not
    // from the inventory directly.
    if (l.icl_Owner() == nullptr) l.icl_SetOwner(&object);
    return &l;
}

InventoryLocking::InventoryCellLock& LocksOf(OrvelObjectClass::OrvelObject& object) {
    InventoryLocking::InventoryCellLockList* l = LockListOf(object);
    if (l != nullptr) return *l;
    return InventoryLocking::SharedCellLock();
}

// A request whose failure the client is not told of has command word 0.
static void TellFailure(OrvelObjectClass::OrvelObject& player, uint16_t command, uint16_t code) {
    if (command != 0) player::ObjectOps::Of(player).so_SendErrorCode(player, command, code);
}

// Both early returns leave the state at Refused with no room held, so the destructor has nothing
// to give back. Callers must test Ok() before using LockIndex() or Locks(): without a list, locks_
// stays null.
Request::Request(Player& player, int records, const char* name, FailAnswer fail)
    : player_(player), name_(name), fail_(fail) {
    locks_ = LockListOf(player);
    if (locks_ == nullptr) return;
    if (records < 1 || !locks_->icl_Reserve(records)) {
        TellFailure(player, fail.command.Word(), fail.code);
        return;
    }
    index_ = locks_->icl_NextIndex();
    state_ = State::Open;
}

// A caller may return early at any point: a request still open or sent is ended here and its
// unused room released.
Request::~Request() {
    if (state_ != State::Refused && state_ != State::Done) Done();
}

bool Request::Send(int n) {
    if (state_ != State::Open) return false;
    // A player's requests share his link: a later save of an item (a horse's
    // fed hunger) never reaches the store before an earlier one (its mount's).
    GameDBSession* link = GameDBLinks().sls_GetSessionFor(player::ObjectOps::Of(player_).sp_GetCharNo(player_));
    // Both failures take the same way out. The room is given back here, and the Refused state
    // keeps the destructor from releasing it a second time.
    if (!LinkHandlers::SetLength(packet_, n, name_) || link == nullptr) {
        if (link == nullptr) g_Assert.ac_AssertFail((std::string(name_) + " : no database link").c_str(), n);
        locks_->icl_Unreserve();
        state_ = State::Refused;
        TellFailure(player_, fail_.command.Word(), fail_.code);
        return false;
    }
    InventoryLocking::InventoryCellLockList::Pending p;
    p.index = index_;
    p.session = link;
    p.generation = link->Generation();
    p.failCommand = fail_.command.Word();
    p.failCode = fail_.code;
    // The entry is added before the packet leaves, so a sent request is already known to
    // CheckLinks. It keeps the failure code because the Request object will be gone by then.
    locks_->icl_AddPending(p);
    packet_.pp_SendPacket(link);
    state_ = State::Sent;
    return true;
}

void Request::Done() {
    // Only a sent request uses up its index; one that never left leaves it to the next request.
    if (state_ == State::Sent) locks_->icl_AdvanceIndex();
    if (locks_ != nullptr) locks_->icl_Unreserve();
    if (state_ != State::Refused) state_ = State::Done;
}

Player* AnswerPlayer(uint16_t handle, uint32_t charNo, bool servedWhenLeaving) {
    return servedWhenLeaving ? LinkHandlers::SameCharacter(handle, charNo)
                             : LinkHandlers::PresentSameCharacter(handle, charNo);
}

bool Apply(Player& player, uint16_t lockIndex, const char* name) {
    InventoryLocking::InventoryCellLockList* l = LockListOf(player);
    if (l != nullptr && l->icl_Apply_N_Free(player, lockIndex, 0)) return true;
    Logs::LockIndexLog << name << " : " << int(lockIndex) << TextLog::endl;
    return false;
}

void Free(Player& player, uint16_t lockIndex) {
    InventoryLocking::InventoryCellLockList* l = LockListOf(player);
    if (l != nullptr) l->icl_Free(&player, lockIndex);
}

bool AmountsInDoubt(Player& player) {
    InventoryLocking::InventoryCellLockList* l = LockListOf(player);
    if (l == nullptr) return false;
    for (int i = 0; i < l->icl_PendingCount(); ++i)
        if (!LinkAlive(l->icl_PendingAt(i))) return true;
    return l->icl_HasAmountRecord();
}

bool CheckLinks(Player& player) {
    InventoryLocking::InventoryCellLockList* l = LockListOf(player);
    if (l == nullptr || l->icl_PendingCount() == 0) {
        player.sp_LowerRoutineWork(Player::kWorkItemLinks);
        return false;
    }
    bool cut = false;
    for (int i = 0; i < l->icl_PendingCount();) {
        // This must be a copy: icl_Free drops the entry, and the failure code is still read from
        // it afterwards.
        const InventoryLocking::InventoryCellLockList::Pending p = l->icl_PendingAt(i);
        if (LinkAlive(p)) {
            ++i;
            continue;
        }
        l->icl_Free(&player, p.index);  // drops the pending entry too
        TellFailure(player, p.failCommand, p.failCode);
        cut = true;
    }
    // The player is cut only after the loop, so the failure codes of all the dead requests go out
    // first. Requests on links still alive keep their locks.
    if (cut) {
        g_Assert.ac_AssertFail("ItemDB::CheckLinks : database link cut with requests in doubt",
                               int(player::ObjectOps::Of(player).sp_GetCharNo(player)));
        player.so_Disconnect(1668, 0, 0);
    }
    return cut;
}

} // namespace ItemDB
