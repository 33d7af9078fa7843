/*
 * Handles a player's access to the account and guild storages: page requests, money transfers and
 * the state that says which storage is open. A money request is cut down to what can be moved,
 * sent to the database, and recorded under a lock index with a sign for the carried money. The
 * answer applies or frees that index, and on success the database's new balance replaces the
 * zone's copy. Guild access goes through a remembered slot that is matched against the player's
 * present guild on each use, and guild withdrawals also need a known grade of 0.
 */
#include "item/ItemStorage.h"

#include <cstring>
#include <limits>

#include "foundation/AssertClass.h"
#include "foundation/CallTrace.h"
#include "item/ItemBoxPlayer.h"
#include "item/ItemDB.h"
#include "player/PlayerService.h"
#include "player/PlayerState.h"
#include "server/GameDBSession.h"
#include "server/LinkHandshake.h"
#include "server/PacketReader.h"
#include "server/ServerLinkSet.h"
#include "server/ZoneNetwork.h"
#include "server/ZoneServer.h"
#include "world/OrvelPlayer.h"
#include "world/PacketBuild.h"


namespace ItemStorage {

namespace {

using OrvelObjectClass::OrvelPlayer;

// Modes 1, 2 and 6 (normal, fight, riding).
constexpr uint32_t kMoneyModes = 70;
// AskAllPages requests pages 0 to 3, while a single page request is accepted for any page below
// 16.
constexpr uint8_t kPages = 4;
constexpr uint8_t kPageLimit = 16;

// Three groups, for pages, account money and guild money. The two "done" values are also compared
// with the code in the database's answers, so they must match what it sends.
enum Code : uint16_t {
    kPageWrongMode = 2050,
    kPageClosed = 2051,
    kPageTooFar = 2052,
    kStorageDone = 3968,
    kStorageBusy = 3969,
    kStorageClosed = 3970,
    kStorageNothing = 3971,
    kGuildDone = 5248,
    kGuildBusy = 5249,
    kGuildNone = 5250,
    kGuildNothing = 5251,
    kGuildNoRight = 5252,
    kGuildFailed = 5253,
};

// Bounds the mode before shifting. With mask 70, mode 6 gives 70 >> 6 = 1 and passes; mode 4 gives
// 4, whose low bit is 0, and is refused.
bool ModeAllows(const OrvelPlayer& p, uint32_t mask) {
    const uint8_t mode = p.so_GetMode();
    return mode < 32 && (mask >> mode & 1u) != 0;
}

void Answer4(OrvelPlayer& p, uint32_t dept, uint32_t command, uint16_t code) {
    player::ObjectOps::Of(p).so_SendErrorCode(p, MakeCommandWord(dept, command), code);
}

void Answer12(OrvelPlayer& p, uint32_t command, uint64_t money, uint16_t code, const char* name) {
    PacketBuilder<32> out;
    PacketBuild b(out, 12, command);
    b.bytes(&money, 8).u16(code);
    LinkHandlers::AppendReply(p, out, b.pb_Length(), name);
}

// A player without a lock list counts as busy, so a money request is refused rather than sent with
// nothing to hold its record.
bool LockBusy(OrvelPlayer& p) {
    InventoryLocking::InventoryCellLockList* l = ItemDB::LockListOf(p);
    return l == nullptr || l->icl_IsBusy();
}

#pragma pack(push, 1)
// Laid over the received bytes, hence the packing: the fields add up to 20. With the usual
// alignment money would move from offset 10 to 16 and be misread.
struct MoneyAck {
    uint16_t command;
    uint16_t handle;
    uint32_t charNo;
    uint16_t lockIndex;
    uint64_t money;
    uint16_t code;
};
#pragma pack(pop)
static_assert(sizeof(MoneyAck) == 20);

// A money request: one amount record under its own index; 13/95, 13/97
// {index, account number, amount}, 13/116 {index, guild number, amount}.
void SendMoney(OrvelPlayer& p, uint32_t dbCommand, uint32_t owner, uint64_t amount, int16_t sign,
               ItemDB::FailAnswer fail, const char* name) {
    // If the request cannot be set up or sent, the function leaves before a money record is
    // stored. The fail answer handed over here names the command and code for that case.
    ItemDB::Request r(p, 1, name, fail);
    if (!r.Ok()) return;
    PacketBuild b(r.Packet(), 13, dbCommand);
    b.u16(p.so_GetHandle()).u32(CharNo(p)).u16(r.LockIndex()).u32(owner).bytes(&amount, 8);
    if (!r.Send(b.pb_Length())) return;
    // The amount is stored as two 32-bit halves. The sign gives the direction for the carried
    // money: deposits pass -1, withdrawals +1.
    r.Locks().icl_StoreMoney(r.LockIndex(), uint32_t(amount), uint32_t(amount >> 32), sign);
    r.Done();
}

// Joins the layout check and the player lookup, so callers test one pointer: when the result is
// not null, *p is set as well.
const MoneyAck* MoneyAnswer(const char* name, const NETCOMMAND* packet, int n, OrvelPlayer** p) {
    const MoneyAck* in = PacketLayout<MoneyAck>(name, packet, n);
    if (in == nullptr) return nullptr;
    *p = ItemDB::AnswerPlayer(in->handle, in->charNo);
    return *p != nullptr ? in : nullptr;
}

// Shared by deposits and withdrawals, which differ only in the command answered.
void AccountMoneyAck(const NETCOMMAND* packet, int n, uint32_t answer, const char* name) {
    FUNCTION_TRACE(name);
    OrvelPlayer* p = nullptr;
    const MoneyAck* in = MoneyAnswer(name, packet, n, &p);
    if (in == nullptr) return;
    PlayerItems& items = PlayerItems::OfPlayer(*p);
    if (in->code == kStorageDone) {
        ItemDB::Apply(*p, in->lockIndex, name);
        // Takes the balance from the database instead of adding or subtracting the amount, so the
        // zone's copy cannot drift from it.
        items.storageMoney = in->money;
    } else {
        ItemDB::Free(*p, in->lockIndex);
    }
    // Sent on success and failure alike; after a failure it carries the unchanged balance.
    Answer12(*p, answer, items.storageMoney, in->code, name);
}

} // namespace

PlayerStorage& StorageOf(Player& p) { return PlayerItems::OfPlayer(p).storage; }

// Narrower than IsAccountStorageOpen, which also accepts a remote opening. The lot totals in
// ItemSplit rely on this one.
bool IsOpenAtKeeper(Player& p) {
    const PlayerState* s = PlayerState::Of(p);
    return s != nullptr && s->storageKeeper;
}

bool IsAccountStorageOpen(Player& p) {
    const PlayerState* s = PlayerState::Of(p);
    return s != nullptr && (s->storageKeeper || s->storageRemoteOpen);
}

uint32_t AccountNo(Player& p) { return player::ObjectOps::Of(p).sp_GetUserNo(p); }
uint32_t CharNo(Player& p) { return player::ObjectOps::Of(p).sp_GetCharNo(p); }
uint32_t GuildNo(Player& p) {
    const PlayerState* s = PlayerState::Of(p);
    return s != nullptr ? s->guildNo : 0;
}

// Grade 0 is the one that may withdraw, so the grade alone cannot express "not known yet"; the
// separate flag does.
void SetGuildWithdrawGrade(Player& p, uint8_t grade) {
    PlayerStorage& s = StorageOf(p);
    s.guildGrade = grade;
    s.guildGradeKnown = true;
}

// Clearing the flag is what takes the right away: the grade goes back to 0, which would otherwise
// allow withdrawals.
void ForgetGuildGrade(Player& p) {
    PlayerStorage& s = StorageOf(p);
    s.guildGradeKnown = false;
    s.guildGrade = 0;
}

bool sp_MayWithdrawGuildStorage(Player& p) {
    const PlayerStorage& s = StorageOf(p);
    return s.guildGradeKnown && s.guildGrade == 0;
}

// Remembers the storage's slot, not a pointer to it; GuildElementOf resolves the slot anew each
// time.
void sp_GuildStorageOpen(Player& p) {
    GuildStorage::TheGuildStorages().gsm_FindStorage(GuildNo(p), &StorageOf(p).guildSlot);
}

void sp_GuildStorageClose(Player& p) { StorageOf(p).guildSlot = GuildStorage::GuildStorageManager::kNoSlot; }

// The slot may date from before a change of guild or of the slot's content, so the element is
// returned only if it belongs to the player's current guild.
GuildStorage::GuildStorageElement* GuildElementOf(Player& p) {
    GuildStorage::GuildStorageElement* e = GuildStorage::TheGuildStorages().gsm_Element(StorageOf(p).guildSlot);
    return e != nullptr && e->gse_IsGuild(GuildNo(p)) ? e : nullptr;
}

// The object kind has to be tested first, because the static_cast does no check of its own.
ItemBag* GuildBoxOf(OrvelObjectClass::OrvelObject& o) {
    if (o.so_ObjectType() != ObjectKind::Player) return nullptr;
    auto& p = static_cast<Player&>(o);
    GuildStorage::GuildStorageElement* e = GuildElementOf(p);
    return e != nullptr ? &e->box : nullptr;
}

// The page number may come straight from a client packet, and this is where it is bounded.
void sp_AccountStoragePageReq(Player& p, uint8_t page, uint8_t openKind) {
    const char* name = "OrvelObjectClass::OrvelPlayer::sp_AccountStoragePageReq";
    if (page >= kPageLimit) {
        Answer4(p, 15, 7, kPageTooFar);
        return;
    }
    PacketBuilder<32> out;
    PacketBuild b(out, 13, 68);
    b.u16(p.so_GetHandle()).u32(CharNo(p)).u8(page).u32(AccountNo(p)).u8(openKind);
    if (!LinkHandlers::SetLength(out, b.pb_Length(), name)) return;
    GameDBLinks().sls_SendPacket(out);
}

// Does not test mode or whether the storage is open, so that is up to the caller. The box is
// emptied here and stays so until pages fill it again.
void AskAllPages(Player& p, uint8_t openKind) {
    for (uint8_t page = 0; page < kPages; ++page) sp_AccountStoragePageReq(p, page, openKind);
    PlayerItems::OfPlayer(p).accountStorage.ib_clear();
}

void sp_NC_ITEM_STORAGE_PAGE_REQ(Player& p, const NETCOMMAND* packet, int n) {
    const char* name = "OrvelObjectClass::OrvelPlayer::sp_NC_ITEM_STORAGE_PAGE_REQ";
    FUNCTION_TRACE(name);
    if (!PacketHasLength(name, n, 3)) return;
    if (!ModeAllows(p, kMoneyModes)) return Answer4(p, 12, 7, kPageWrongMode);
    if (!IsAccountStorageOpen(p)) return Answer4(p, 12, 7, kPageClosed);
    sp_AccountStoragePageReq(p, PacketField<uint8_t>(packet, 2), 0);
}

void sp_NC_ITEM_DEPOSIT_REQ(Player& p, const NETCOMMAND* packet, int n) {
    const char* name = "OrvelObjectClass::OrvelPlayer::sp_NC_ITEM_DEPOSIT_REQ";
    FUNCTION_TRACE(name);
    if (!PacketHasLength(name, n, 10)) return;
    if (!ModeAllows(p, kMoneyModes) || LockBusy(p)) return Answer4(p, 12, 29, kStorageBusy);
    if (!IsAccountStorageOpen(p)) return Answer4(p, 12, 29, kStorageClosed);
    // The amount asked for is an upper limit. Asking 500 while carrying 300 deposits 300, and
    // without a player state the carried money counts as 0, which ends in "nothing".
    uint64_t amount = PacketField<uint64_t>(packet, 2);
    const PlayerState* s = PlayerState::Of(p);
    const uint64_t carried = s != nullptr ? s->Money() : 0;
    const uint64_t stored = PlayerItems::OfPlayer(p).storageMoney;
    if (amount > carried) amount = carried;
    // The storage's money must not wrap either.
    if (amount > std::numeric_limits<uint64_t>::max() - stored) amount = std::numeric_limits<uint64_t>::max() - stored;
    if (amount == 0) return Answer4(p, 12, 29, kStorageNothing);
    SendMoney(p, 95, AccountNo(p), amount, -1, {{12, 29}, kStorageBusy}, name);
}

void sp_NC_ITEM_WITHDRAW_REQ(Player& p, const NETCOMMAND* packet, int n) {
    const char* name = "OrvelObjectClass::OrvelPlayer::sp_NC_ITEM_WITHDRAW_REQ";
    FUNCTION_TRACE(name);
    if (!PacketHasLength(name, n, 10)) return;
    if (!ModeAllows(p, kMoneyModes) || LockBusy(p)) return Answer4(p, 12, 31, kStorageBusy);
    if (!IsAccountStorageOpen(p)) return Answer4(p, 12, 31, kStorageClosed);
    uint64_t amount = PacketField<uint64_t>(packet, 2);
    const PlayerState* s = PlayerState::Of(p);
    const uint64_t carried = s != nullptr ? s->Money() : 0;
    const uint64_t stored = PlayerItems::OfPlayer(p).storageMoney;
    // The mirror of the deposit: limited first by the stored money, then by the room left in the
    // carried money. The subtraction cannot wrap, since carried is at most the maximum.
    if (amount > stored) amount = stored;
    if (amount > std::numeric_limits<uint64_t>::max() - carried) amount = std::numeric_limits<uint64_t>::max() - carried;
    if (amount == 0) return Answer4(p, 12, 31, kStorageNothing);
    SendMoney(p, 97, AccountNo(p), amount, +1, {{12, 31}, kStorageBusy}, name);
}

// Refusals go out in the longer answer with money 0. The storage is resolved before the right is
// tested, so a player with no guild storage open hears that first.
void sp_NC_ITEM_GUILD_STORAGE_WITHDRAW_REQ(Player& p, const NETCOMMAND* packet, int n) {
    const char* name = "OrvelObjectClass::OrvelPlayer::sp_NC_ITEM_GUILD_STORAGE_WITHDRAW_REQ";
    FUNCTION_TRACE(name);
    if (!PacketHasLength(name, n, 10)) return;
    const uint64_t none = 0;
    if (!ModeAllows(p, kMoneyModes) || LockBusy(p)) return Answer12(p, 39, none, kGuildBusy, name);
    GuildStorage::GuildStorageElement* e = GuildElementOf(p);
    if (e == nullptr) return Answer12(p, 39, none, kGuildNone, name);
    if (!sp_MayWithdrawGuildStorage(p)) return Answer12(p, 39, none, kGuildNoRight, name);
    uint64_t amount = PacketField<uint64_t>(packet, 2);
    const PlayerState* s = PlayerState::Of(p);
    const uint64_t carried = s != nullptr ? s->Money() : 0;
    if (amount > e->money) amount = e->money;
    if (amount > std::numeric_limits<uint64_t>::max() - carried) amount = std::numeric_limits<uint64_t>::max() - carried;
    if (amount == 0) return Answer12(p, 39, none, kGuildNothing, name);
    // The owner sent is the guild number of the storage element, where the account requests send
    // the account number.
    SendMoney(p, 116, e->guildNo, amount, +1, {{12, 39}, kGuildBusy}, name);
}

void gds_NC_ITEMDB_DEPOSIT_ACK(const NETCOMMAND* packet, int n) {
    AccountMoneyAck(packet, n, 29, "GameDBSession::gds_NC_ITEMDB_DEPOSIT_ACK");
}

void gds_NC_ITEMDB_WITHDRAW_ACK(const NETCOMMAND* packet, int n) {
    AccountMoneyAck(packet, n, 31, "GameDBSession::gds_NC_ITEMDB_WITHDRAW_ACK");
}

void gds_NC_ITEMDB_GUILD_STORAGE_WITHDRAW_ACK(const NETCOMMAND* packet, int n) {
    const char* name = "GameDBSession::gds_NC_ITEMDB_GUILD_STORAGE_WITHDRAW_ACK";
    FUNCTION_TRACE(name);
    OrvelPlayer* p = nullptr;
    const MoneyAck* in = MoneyAnswer(name, packet, n, &p);
    if (in == nullptr) return;
    // Looked up again instead of being kept from the request, as the guild or the open storage may
    // have changed in between.
    GuildStorage::GuildStorageElement* e = GuildElementOf(*p);
    if (in->code != kGuildDone || e == nullptr) {
        ItemDB::Free(*p, in->lockIndex);
        Answer12(*p, 39, 0, kGuildFailed, name);
        return;
    }
    ItemDB::Apply(*p, in->lockIndex, name);
    // As with the account storage, the balance is the one the database reports, and it is set
    // before the other zones are told.
    e->gse_SetMoney(in->money);
    Answer12(*p, 39, in->money, in->code, name);
    // 29/147: the money after the change, for the other zones' copies.
    PacketBuilder<64> out;
    PacketBuild b(out, 29, 147);
    uint8_t charName[20];
    const Name5& nm = player::ObjectOps::Of(*p).sp_GetCharName(*p);
    std::memcpy(charName, &nm, 20);
    // A copy in a local, because money lies at offset 10 of a packed struct and a pointer to it
    // could be misaligned.
    const uint64_t after = in->money;
    // Field order and widths are the message's layout. They come to 44 bytes, so the 64-byte
    // builder has room to spare.
    b.u8(uint8_t(TheZoneServer().zs_MyServerInfo().zone))
        .u16(p->so_GetHandle())
        .u32(CharNo(*p))
        .u32(e->guildNo)
        .u8(2)
        .u8(0)
        .u8(0)
        .bytes(charName, 20)
        .u16(0xFFFF)
        .bytes(&after, 8);
    gsm_SendChange(out, b.pb_Length());
}

} // namespace ItemStorage
