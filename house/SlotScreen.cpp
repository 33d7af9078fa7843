/*
 * Runs the slot games of the zone: a slot NPC hosts a cluster of screens, and a joined player
 * holds one screen and one seat. A spin takes three requests in order: start checks and notes the
 * bet (state 0 to 1), the stop button draws the cells and sends the coin change to the database (1
 * to 2), and the wheel stop hands out the result (2 to 0). The coins are settled only by the
 * database's answer, tracked by a lock index beside the state. Players are found through the
 * cluster list by character number, and sm_Routine drops absent or idle ones.
 */
#include "house/SlotScreen.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <unordered_map>

#include "foundation/AssertClass.h"
#include "foundation/CallTrace.h"
#include "foundation/DataBoxRows.h"
#include "foundation/ItemDataBox.h"
#include "foundation/MobDataBox.h"
#include "foundation/RandomTable.h"
#include "house/SlotTables.h"
#include "item/ItemAttribute.h"
#include "item/ItemDB.h"
#include "item/ItemListMaker.h"
#include "item/ItemRecord.h"
#include "item/LootDice.h"
#include "item/PlayerMoney.h"
#include "mob/NPCManager.h"
#include "player/PlayerService.h"
#include "server/DispatchTables.h"
#include "server/GameDBSession.h"
#include "server/LinkHandshake.h"
#include "server/PacketReader.h"
#include "server/ProtocolCommands.h"
#include "server/ServerClock.h"
#include "server/ServerLinkSet.h"
#include "server/ZoneServer.h"
#include "world/AxialListPacketBroadcast.h"
#include "world/FieldMap.h"
#include "world/ObjectBroadcast.h"
#include "world/ObjectCasts.h"
#include "world/OrvelMob.h"
#include "world/OrvelObjectManager.h"
#include "world/OrvelPlayer.h"
#include "world/PacketBuild.h"

namespace slot_machine {

using namespace SlotMachine;

namespace {

// Answer codes.
constexpr uint16_t kJoinOk = 10432, kJoinRefused = 10433, kJoinNoMap = 10434, kJoinBusy = 10435,
                   kJoinNoGame = 10436, kJoinTooFar = 10437, kJoinFull = 10438, kJoinSeat = 10439;
constexpr uint16_t kLeft = 10440, kLeaveNoMap = 10441, kLeaveBusy = 10442, kLeaveNotHere = 10443;
constexpr uint16_t kNoScreen = 10446, kStarted = 10447, kNotIdle = 10448, kFewCoins = 10449, kSpun = 10450,
                   kNotStarted = 10451, kWheelsStopped = 10452, kNotSpun = 10455, kScreenNotFound = 10457;
constexpr uint16_t kDBDone = 10456, kDBDoneToo = 10496;
// The test is >=, so a squared distance of 1000000, exactly 1000 away, is still near enough.
constexpr uint32_t kTooFarSquare = 1000001;
constexpr uint32_t kRemoveAfter = 600;  // ticks past the idle limit
constexpr uint32_t kPriceEvery = 100;
constexpr uint32_t kJackpotCreation = 11;
constexpr uint8_t kRewardBox = 2;
// The command word takes 2 bytes and the fields before the list 22: 2 + 4 + 4 + 2 + 2 + 4 + 4. A
// field added in SendJackpotItem moves this number too.
constexpr int kItemListAt = 24;  // 13/77 up to its item list
// Numbers that PlayerAction looks up in the event code table; one of the three is picked at
// random.
constexpr uint32_t kWinEvents[3] = {0, 1, 2}, kLossEvents[3] = {3, 4, 5};

// The clusters are held by pointer, so the addresses given out by sm_FindGame and sm_FindByHost
// stay good while the list grows. sm_Clear ends them.
std::vector<std::unique_ptr<SlotMachineCluster>>& Clusters() {
    static std::vector<std::unique_ptr<SlotMachineCluster>> clusters;
    return clusters;
}

uint32_t CharNo(Player& p) { return player::ObjectOps::Of(p).sp_GetCharNo(p); }
uint32_t Now() { return g_ServerClock.tick; }
uint16_t HandleOf(const Object& o) { return uint16_t(o.so_GetHandle()); }

void Reply(Player& p, PacketBuild& b, const char* tooLong) { LinkHandlers::AppendReply(p, b.pb_Packet(), b.pb_Length(), tooLong); }

void CodeAnswer(Player& p, uint32_t command, uint16_t code, const char* tooLong) {
    PacketBuilder<16> out;
    PacketBuild b(out, 47, command);
    b.u16(code);
    Reply(p, b, tooLong);
}

// The player's screen: his cluster, then the screen that seats him.
SlotMachineScreen* ScreenOf(Player& p) {
    const uint32_t charNo = CharNo(p);
    SlotMachineCluster* c = sm_FindGame(charNo);
    return c == nullptr ? nullptr : c->go_FindSubGambleObject(charNo);
}

// What the player can still bet. With 1000 coins, a pending take of 300 leaves 700, a pending gain
// of 300 leaves 1000, and a pending take of 1200 leaves 0 instead of wrapping round.
uint64_t Spendable(Player& p) {
    SlotGamblePort& port = SlotGamblePort::Get();
    const uint64_t coins = port.Coins(p);
    const int64_t pending = port.PendingCoins(p);
    // A pending take counts at once, a pending gain only once applied.
    if (pending >= 0) return coins;
    const uint64_t take = uint64_t(-pending);
    return coins > take ? coins - take : 0;
}

// The index name after the monster row's 16-bit id; false without a row.
bool IndexNameOf(Object& npc, char (&out)[33]) {
    // The buffer has 33 bytes for a field of 32, so a name that fills the field still ends in a
    // zero.
    std::memset(out, 0, sizeof out);
    const MobDataBox::MobEntry* e = g_MobDataBox[npc.so_GetMobID()];
    if (e == nullptr || e->info == nullptr) return false;
    std::memcpy(out, e->info->raw + 2, 32);
    return true;
}

// --- the default port ---

struct PortState {
    uint32_t kind = 0;
    std::string code;
};
// Keyed by character number and apart from the screens, so a player's code outlives his leaving
// the machine. Forget and sm_Clear remove entries.
std::unordered_map<uint32_t, PortState>& PortStates() {
    static std::unordered_map<uint32_t, PortState> states;
    return states;
}

// Null means the neutral port in Get. The pointer is not owned here, so an installed port must
// live until another one, or null, is installed.
SlotGamblePort* g_Port = nullptr;

} // namespace

uint64_t SlotGamblePort::Coins(Player& p) { return PlayerMoney::sp_GetCoin(p); }
int64_t SlotGamblePort::PendingCoins(Player& p) {
    InventoryLocking::InventoryCellLockList* list = ItemDB::LockListOf(p);
    return list == nullptr ? 0 : list->icl_ReservedQuantity().coins;
}
uint32_t SlotGamblePort::GambleKind(Player& p) {
    // Uses find, not the index operator, so that merely asking creates no entry.
    auto it = PortStates().find(CharNo(p));
    return it == PortStates().end() ? 0 : it->second.kind;
}
void SlotGamblePort::SetGambleKind(Player& p, uint32_t kind) { PortStates()[CharNo(p)].kind = kind; }
std::string SlotGamblePort::SlotMachineCode(Player& p) {
    auto it = PortStates().find(CharNo(p));
    return it == PortStates().end() ? std::string() : it->second.code;
}
void SlotGamblePort::SetSlotMachineCode(Player& p, const std::string& code) {
    // Cut to nine characters, the one length that smsm_Action obeys. A shorter code is stored but
    // has no effect on the draw.
    PortStates()[CharNo(p)].code = code.substr(0, 9);
}
void SlotGamblePort::SetStandMark(Player& p, uint8_t mark) {
    PacketBuilder<16> out;
    PacketBuild b(out, 47, 28);
    b.u16(HandleOf(p)).u8(mark);
    ObjectBroadcast_InView(p, out, b.pb_Length(), true);
}
// Picks one of the events, turns its number into a code through the loaded table and shows it to
// those in view. A number without a row shows nothing.
void SlotGamblePort::PlayerAction(Player& p, const uint32_t* events, int count) {
    if (count <= 0) return;
    const uint32_t number = events[count <= 100 ? g_RandomTable.rt_TableRandom(count) : 0];
    const auto& codes = SlotTables_Rows().eventCodes;
    auto it = std::find_if(codes.begin(), codes.end(), [&](const auto& e) { return e.first == number; });
    if (it == codes.end()) return;
    PacketBuilder<16> out;
    PacketBuild b(out, 47, 30);
    b.u16(HandleOf(p)).u32(it->second);
    ObjectBroadcast_InView(p, out, b.pb_Length(), true);
}
void SlotGamblePort::Forget(uint32_t charNo) { PortStates().erase(charNo); }
SlotGamblePort& SlotGamblePort::Get() {
    static SlotGamblePort neutral;
    return g_Port != nullptr ? *g_Port : neutral;
}
void SlotGamblePort::Install(SlotGamblePort* port) { g_Port = port; }

// --- screen ---

bool SlotMachineScreen::go_Init(Object& host) {
    hostHandle_ = HandleOf(host);
    char name[33];
    if (!IndexNameOf(host, name)) {
        g_Assert.ac_AssertFail("SlotMachine::SlotMachineScreen::go_Init : no monster row", int(host.so_GetMobID()));
        return false;
    }
    // An NPC without a row gets machine 3. Unless the bet coin table has a row for 3, the coin is
    // then 0 and the screen is refused below.
    machine_ = g_SlotMachineScreenManager.smsm_NPCData(name);
    betCoin_ = g_SlotMachineScreenManager.smsm_BettingAtOnce(machine_);
    // The jackpot rate divides by the bet coin.
    if (betCoin_ == 0) {
        g_Assert.ac_AssertFail("SlotMachine::SlotMachineScreen::go_Init : no bet coin", int(machine_));
        return false;
    }
    return true;
}

// Handle and character number must both still fit. Null while HasGamer() is true therefore means
// that the player is gone, which go_Routine uses to free the screen.
Player* SlotMachineScreen::Gamer() const {
    return HasGamer() ? LinkHandlers::SameCharacter(gamerHandle_, gamerCharNo_) : nullptr;
}

bool SlotMachineScreen::go_Enter_Player(Player& p) {
    if (HasGamer()) return false;
    // Seconds become ticks at ten to the second: 60 seconds give 600. Read on entry and kept while
    // it is not 0, so a later change of the table does not reach this screen.
    if (idleLimit_ == 0) idleLimit_ = 10 * SlotTables_Rows().idleSeconds;
    lastAction_ = Now();
    gamerHandle_ = HandleOf(p);
    gamerCharNo_ = CharNo(p);
    return true;
}

// Frees the screen only. The seat is freed by the cluster and the gamble kind by the caller. State
// 0 also shuts off the old result, since SMS_WheelStop3 wants state 2.
void SlotMachineScreen::go_Out_Player() {
    gamerHandle_ = 0xFFFF;
    gamerCharNo_ = 0;
    state_ = 0;
    winCount_ = 0;
    // The spin's lock stays with the player: the database's answer settles it.
    pending_ = false;
}

uint16_t SlotMachineScreen::sms_PlayerReady(Player&) {
    state_ = 0;
    winCount_ = 0;
    // Makes the price packet due at once: the first routine round on a later tick sends it.
    nextPriceTime_ = Now();
    return betCoin_;
}

uint16_t SlotMachineScreen::SMS_Start(Player& p, const uint8_t bet[4]) {
    // The last spin's coins must be settled before another bet.
    if (state_ != 0 || pending_) return kNotIdle;
    // Only a check, as no coin is taken or locked here; SMS_WheelStop checks again. A coin of 100
    // with 2 units on each of eight lines needs 1600.
    const uint64_t needed = uint64_t(betCoin_) * Units(bet);
    if (Spendable(p) < needed) return kFewCoins;
    std::memcpy(bet_, bet, 4);
    lastAction_ = Now();
    state_ = 1;
    return kStarted;
}

// Draws and books one spin. The refusals before the draw leave state_ at 1, so the player can
// press the button again with the same bet. From the draw on, the order matters: pool, jackpot,
// fee, packet, lock, then what others see.
uint16_t SlotMachineScreen::SMS_WheelStop(Player& p, uint8_t cells[kCells]) {
    const char* name = "SlotMachine::SlotMachineScreen::SMS_WheelStop";
    FUNCTION_TRACE(name);
    if (state_ != 1) return kNotStarted;
    const uint64_t totalBet = uint64_t(betCoin_) * Units(bet_);
    // The coins may have gone elsewhere since the start.
    if (Spendable(p) < totalBet) return kFewCoins;
    // Nothing is drawn that could not be recorded: no link or no room refuses first.
    if (!GameDBLinks().sls_HasVerified()) return kJoinBusy;
    ItemDB::Request req(p, 1, name, ItemDB::FailAnswer{ProtocolCommand{0, 0}, 0});
    if (!req.Ok()) return kJoinBusy;

    // The cells land in bytes 2 to 10 of block_, which is why block_ + 2 is read from here on.
    g_SlotMachineScreenManager.smsm_Action(block_, machine_, betCoin_, bet_, SlotGamblePort::Get().SlotMachineCode(p));
    result_ = Result{};
    SpinResult spin = sm_Evaluate(g_SlotMachineAnalyse, bet_, betCoin_, block_ + 2);
    if (spin.won) ++winCount_;
    SlotMachineJackPotRanking& jackpot = g_SlotMachineJackPotRanking;
    // The bet goes into the pool before a jackpot is paid, so the winning spin's own bet counts
    // towards the price it takes. With the switch at another value than 1 the pool does not grow.
    if (jackpot.smjpr_HasTax() && jackpot.smjpr_Tax().jackpotSwitch == 1)
        jackpot.smjpr_JackpotAccumulate(machine_, spin.totalBet);
    const bool burst = (spin.flags & 4) != 0;
    // Adds the machine's price to the full-screen win and empties the pool. Ranking and
    // announcement get the sum before the fee; the ranking's copy is capped at 32 bits, the
    // announced one is not.
    if (burst) {
        spin.payout += jackpot.smjpr_GetJackpotPrice(machine_);
        jackpot.smjpr_JackPotRankingSet(machine_, reinterpret_cast<const char*>(p.so_GetName().fn_Bytes),
                                        uint32_t(std::min<uint64_t>(spin.payout, std::numeric_limits<uint32_t>::max())));
        so_ply_IBurstJackPot(p, spin.payout);
    }
    // A fee row past 100 % takes the whole payout, never more.
    const uint64_t fee = std::min<uint64_t>(spin.payout, jackpot.smjpr_Tax().fee * spin.payout / 1000);
    // The wire fields are 32 bits: the lock books the same capped amount.
    const uint64_t afterFee = std::min<uint64_t>(spin.payout - fee, std::numeric_limits<uint32_t>::max());
    result_.totalBet = uint16_t(totalBet);
    result_.payout = uint32_t(afterFee);
    result_.mask = spin.mask;
    result_.flags = spin.flags;

    // The same order as a code string in smsm_Action, bottom row first, so the nine characters
    // sent here would draw this screen again if set as a code. A cell of 8 is sent as the
    // character 8.
    static constexpr int kCodeCells[kCells] = {6, 7, 8, 3, 4, 5, 0, 1, 2};
    const uint32_t charNo = CharNo(p);
    PacketBuild b(req.Packet(), 47, 211);
    b.u16(HandleOf(p)).u32(charNo).u16(req.LockIndex()).u32(charNo);
    for (int c : kCodeCells) {
        const uint8_t v = block_[2 + c];
        b.u8(uint8_t(v + 48 + (v > 9 ? 7 : 0)));
    }
    b.u8(0).u8(burst ? 1 : 0);
    // Read after the payment above, so a spin that burst the jackpot reports a pool of 0.
    b.u32(uint32_t(std::min<uint64_t>(jackpot.smjpr_JackpotAccumulate(machine_), std::numeric_limits<uint32_t>::max())));
    b.u16(betCoin_).u8(uint8_t(Units(bet_))).u16(jackpot.smjpr_Tax().share).u32(uint32_t(afterFee));
    if (!req.Send(b.pb_Length())) return kJoinBusy;
    // Bet and payout are booked as one net change. A bet of 800 and a payout of 9500 store 8700
    // with sign 1; a payout of 0 stores 800 with sign -1, which Spendable subtracts while it is
    // pending.
    const int64_t diff = int64_t(afterFee) - int64_t(totalBet);
    const uint64_t amount = uint64_t(diff >= 0 ? diff : -diff);
    req.Locks().icl_StoreGBCoin(req.LockIndex(), uint32_t(amount), uint32_t(amount >> 32), diff >= 0 ? 1 : -1, 0);
    // Keeps SMS_Start shut until SMS_StopButton sees the answer for this very index, even if the
    // result has been fetched by then.
    pending_ = true;
    pendingIndex_ = req.LockIndex();
    req.Done();

    if (burst) SendJackpotItem(p);
    // Compared after the fee and against the whole bet: a winning line that pays less than the bet
    // shows a loss, and an equal sum shows nothing.
    if (afterFee > totalBet) SlotGamblePort::Get().PlayerAction(p, kWinEvents, 3);
    else if (afterFee < totalBet) SlotGamblePort::Get().PlayerAction(p, kLossEvents, 3);
    std::memcpy(cells, block_ + 2, kCells);
    state_ = 2;
    return kSpun;
}

// Sends the jackpot's extra item to the database as a request of its own, with a lock index apart
// from the spin's coins. Each early return simply means no item: no name in the table, an unknown
// name, no lock or no room. The coins are booked by then and stay as they are.
void SlotMachineScreen::SendJackpotItem(Player& p) {
    const char* name = "OrvelObjectClass::OrvelPlayer::sp_KQReward : Packet Too Long";
    const std::string& itemName = SlotTables_Rows().rewardItem;
    if (itemName.empty()) return;
    const uint16_t id = g_ItemDataBox.idb_IndexFromName(itemName.c_str());
    if (id == ItemDataBox::kNoItem) return;
    ItemRecord item;
    item.ir_Clear();
    item.ir_ItemID = id;
    std::memset(item.ir_Attr, 0, sizeof item.ir_Attr);
    const ItemAttributeClass& kind = ItemAttributeClassContainer::Get()[id];
    kind.iac_ApplyOption(id, item, "-o");
    const ServerInfo::MyServerInfo& own = TheZoneServer().zs_MyServerInfo();
    MakeItemRegNo(item, id, kJackpotCreation, uint32_t(own.zone), uint32_t(own.world));
    ItemListMaker list(kRewardBox);
    if (list.ilm_ItemMake(item) == ItemListMaker::kNoItem) return;
    ItemDB::Request req(p, 1, name, ItemDB::FailAnswer{ProtocolCommand{0, 0}, 0});
    if (!req.Ok()) return;
    const int16_t mapIndex = p.so_mapindex();
    const uint32_t charNo = CharNo(p);
    PacketBuild b(req.Packet(), 13, 77);
    b.u16(HandleOf(p)).u32(charNo).u32(charNo).u16(req.LockIndex()).u16(mapIndex < 0 ? 0xFFFF : uint16_t(mapIndex));
    b.u32(0).u32(0);
    // The list is written straight into the packet behind the fixed fields, so its room is the
    // capacity less those 24 bytes. The length sent is 24 plus what was written.
    uint8_t* at = reinterpret_cast<uint8_t*>(req.Packet().pp_Data()) + kItemListAt;
    const int written = list.ilm_PutInto(at, int(req.Packet().pp_Capacity()) - kItemListAt);
    if (written <= 0 || !req.Send(kItemListAt + written)) return;
    // The database's answer frees this index; the item comes with the reward page.
    req.Locks().icl_StoreMoney(req.LockIndex(), 0, 0, 1);
    req.Done();
}

// Called for the database's answer, not for the button. It leaves state_ alone, so answer and
// wheel stop may come in either order, and the next start needs both.
uint16_t SlotMachineScreen::SMS_StopButton(Player& p, uint16_t lockIndex, uint16_t result) {
    const char* name = "GameDBSession::gds_NC_GAMBLE_SLOTMACHINE_DB_RESULT_ACK";
    // The lock settles whatever the screen's state: its coins are the database's word.
    const bool ok = result == kDBDone || result == kDBDoneToo;
    if (ok) ItemDB::Apply(p, lockIndex, name);
    else ItemDB::Free(p, lockIndex);
    // An answer to an earlier spin, from before the player left and joined again, must not release
    // the current one.
    if (pending_ && pendingIndex_ == lockIndex) pending_ = false;
    // Success becomes the code that SMS_Start also gives; a failure passes the database's own code
    // on.
    return ok ? kStarted : result;
}

uint16_t SlotMachineScreen::SMS_WheelStop3(Result* out) {
    if (state_ != 2) {
        *out = Result{};
        return kNotSpun;
    }
    // The result can be fetched once: a second request finds state 0 and gets an empty result.
    state_ = 0;
    *out = result_;
    return kWheelsStopped;
}

// One round for this screen. The order matters: first a gamer who no longer exists, then one on
// another map, then idling, then the prices. Each case that frees the screen returns, as nothing
// after it may use the player.
void SlotMachineScreen::go_Routine() {
    Player* p = Gamer();
    if (p == nullptr) {
        // Released without leaving: never reached again.
        if (HasGamer()) {
            // There is no Player left to pass to SetGambleKind, so his entry is erased by number.
            SlotGamblePort::Get().Forget(gamerCharNo_);
            go_Out_Player();
        }
        return;
    }
    // A gamer taken off the machine's map leaves it.
    const Object* host = g_OrvelObjectManager.som_GetObject(hostHandle_);
    // The seat is not touched here; the cluster's go_Routine frees it after this returns.
    if (host != nullptr && p->so_GetFieldMap() != host->so_GetFieldMap()) {
        go_Out_Player();
        SlotGamblePort::Get().SetGambleKind(*p, 0);
        return;
    }
    const uint32_t now = Now();
    // Unsigned subtraction stays right when the tick counter wraps. Only joining and starting a
    // spin renew lastAction_. With a limit of 600, each round past 600 ticks sends the warning,
    // and past 1200 the player is removed.
    const uint32_t idle = now - lastAction_;
    if (idle > idleLimit_) {
        PacketBuilder<8> out;
        PacketBuild b(out, 47, 210);
        Reply(*p, b, "SlotMachine::SlotMachineScreen::go_Routine : Packet Too Long");
        if (idle > idleLimit_ + kRemoveAfter) {
            // Screen, seat and gamble kind are released while the player is still at hand, before
            // so_banning.
            sm_PlayerUnmarking(*p);
            p->so_banning(0);
            return;
        }
    }
    // The signed difference also survives a wrap: now = 5 and a due time of 4294967294 give 7,
    // which is past due.
    if (int32_t(now - nextPriceTime_) > 0) {
        PacketBuilder<64> out;
        PacketBuild b(out, 47, 216);
        uint8_t body[32];
        const int n = g_SlotMachineJackPotRanking.smjpr_PacketMake_JackPotPrice(body, sizeof body);
        if (n > 0) {
            b.bytes(body, n);
            Reply(*p, b, "SlotMachine::SlotMachineJackPotRanking::smjpr_SendJackPotPriceTo : Packet Too Long");
        }
        nextPriceTime_ = now + kPriceEvery;
    }
}

// Adds one entry for this screen if it has a present gamer on the wanted machine. The amount is
// the number of winning spins since he joined, not coins.
void SlotMachineScreen::SMS_WinRank(std::vector<RankEntry>& list, uint32_t machine) const {
    if (machine_ != machine || !HasGamer()) return;
    Player* p = Gamer();
    if (p == nullptr) return;
    RankEntry e{};
    std::memcpy(e.name, p->so_GetName().fn_Bytes, sizeof e.name);
    e.amount = winCount_;
    list.push_back(e);
}

// --- cluster ---

bool SlotMachineCluster::go_Init(Object& host) {
    hostHandle_ = HandleOf(host);
    // One refusing screen fails the whole cluster, and sm_MakeGame then drops it before it is
    // listed.
    for (SlotMachineScreen& s : screens_)
        if (!s.go_Init(host)) return false;
    return true;
}

Object* SlotMachineCluster::Host() const { return g_OrvelObjectManager.som_GetObject(hostHandle_); }

int SlotMachineCluster::GamerCount() const {
    int n = 0;
    for (const SlotMachineScreen& s : screens_) n += s.HasGamer();
    return n;
}

bool SlotMachineCluster::HasGamer(uint32_t charNo) const {
    for (const SlotMachineScreen& s : screens_)
        if (s.HasGamer() && s.GamerCharNo() == charNo) return true;
    return false;
}

// Seat and screen are separate: the player chooses the seat, the first free screen takes him, and
// their numbers need not agree. The seat is written only once the screen has accepted.
bool SlotMachineCluster::go_Enter_Player(Player& p, uint8_t seat) {
    if (!go_CanEnter() || !go_IsEmptySeat(seat)) return false;
    for (SlotMachineScreen& s : screens_) {
        if (s.HasGamer()) continue;
        if (!s.go_Enter_Player(p)) return false;
        seats_[seat] = HandleOf(p);
        return true;
    }
    return false;
}

void SlotMachineCluster::go_Out_Player(Player& p) {
    const uint16_t handle = HandleOf(p);
    const uint32_t charNo = CharNo(p);
    // Screens are matched by handle and character number, seats by handle alone, as a seat stores
    // nothing else.
    for (SlotMachineScreen& s : screens_)
        if (s.IsGamer(handle, charNo)) s.go_Out_Player();
    for (uint16_t& seat : seats_)
        if (seat == handle) seat = 0xFFFF;
}

void SlotMachineCluster::go_PlayerUnmarking(Player& p) {
    go_Out_Player(p);
    SlotGamblePort::Get().SetGambleKind(p, 0);
}

// Answers the join with the same packet as a refusal, but with the bet coin filled in. It also
// resets the screen's state, so it belongs after go_Enter_Player, which puts the player where the
// search finds him.
uint16_t SlotMachineCluster::go_SendGameInfo(Player& p) {
    SlotMachineScreen* s = go_FindSubGambleObject(CharNo(p));
    PacketBuilder<16> out;
    PacketBuild b(out, 47, 201);
    uint16_t code = kScreenNotFound;
    uint16_t coin = 0;
    if (s != nullptr) {
        coin = s->sms_PlayerReady(p);
        code = kJoinOk;
    }
    b.u16(coin).u16(code);
    Reply(p, b, "CGambleDiceTaiSaiObject::sp_NC_GAMBLE_SLOTMACHINE_GAME_JOIN_REQ : Packet Too Long");
    return code;
}

SlotMachineScreen* SlotMachineCluster::go_FindSubGambleObject(uint32_t charNo) {
    for (SlotMachineScreen& s : screens_)
        if (s.HasGamer() && s.GamerCharNo() == charNo) return &s;
    return nullptr;
}

void SlotMachineCluster::go_Routine() {
    for (SlotMachineScreen& s : screens_) {
        // Copied first, because go_Routine sets the handle to 0xFFFF when it frees the screen and
        // the seat could not be found any more. For a screen that was empty all along the loop
        // changes nothing.
        const uint16_t handle = s.GamerHandle();
        s.go_Routine();
        if (!s.HasGamer())
            for (uint16_t& seat : seats_)
                if (seat == handle) seat = 0xFFFF;
    }
}

void SlotMachineCluster::go_SMC_WinRank(std::vector<RankEntry>& list, uint32_t machine) const {
    for (const SlotMachineScreen& s : screens_) s.SMS_WinRank(list, machine);
}

// --- the clusters ---

SlotMachineCluster* sm_MakeGame(Object& npc) {
    auto c = std::make_unique<SlotMachineCluster>();
    if (!c->go_Init(npc)) return nullptr;
    Clusters().push_back(std::move(c));
    return Clusters().back().get();
}

// Makes a cluster for each slot NPC that stands in the world. NPCs that already host one are
// passed over, so a second call adds only those still without. False means that at least one
// refused, not that none was made.
bool sm_Init() {
    FUNCTION_TRACE("slot_machine::sm_Init");
    bool all = true;
    for (uint32_t i = 0; i < g_NPCManager.nm_Count(); ++i) {
        const NPCEntry& e = g_NPCManager.nm_Entry(i);
        if (e.row == nullptr || e.handle == 0xFFFF) continue;
        Object* npc = g_OrvelObjectManager.som_GetObject(e.handle);
        if (npc == nullptr || g_MobDataBox.mdb_GetType(npc->so_GetMobID()) != kSlotGameType) continue;
        // A machine that refuses stays out of play; the others are made.
        if (sm_FindByHost(e.handle) == nullptr && sm_MakeGame(*npc) == nullptr) all = false;
    }
    return all;
}

SlotMachineCluster* sm_FindByHost(uint16_t npcHandle) {
    for (auto& c : Clusters())
        if (c->HostHandle() == npcHandle) return c.get();
    return nullptr;
}

SlotMachineCluster* sm_FindGame(uint32_t charNo) {
    for (auto& c : Clusters())
        if (c->HasGamer(charNo)) return c.get();
    return nullptr;
}

size_t sm_ClusterCount() { return Clusters().size(); }
SlotMachineCluster* sm_Cluster(size_t i) { return i < Clusters().size() ? Clusters()[i].get() : nullptr; }
// Pointers to clusters or screens taken earlier are dead after this. The port's kinds and codes go
// too, so no player stays marked as gambling in the neutral port.
void sm_Clear() {
    Clusters().clear();
    PortStates().clear();
}

void sm_Routine() {
    for (auto& c : Clusters()) c->go_Routine();
}

void sm_PlayerUnmarking(Player& p) {
    if (SlotMachineCluster* c = sm_FindGame(CharNo(p))) c->go_PlayerUnmarking(p);
}

// Announces the name and the full 64-bit sum, so it may exceed the capped amount that is booked
// and ranked.
void so_ply_IBurstJackPot(Player& p, uint64_t payout) {
    PacketBuilder<64> out;
    PacketBuild b(out, 47, 221);
    b.bytes(p.so_GetName().fn_Bytes, 20).bytes(&payout, 8);
    AxialListPacketBroadcast everyone(out, b.pb_Length());
    if (everyone.alpb_Length() != 0) p.so_AllInMap1(&everyone, true);
}

// --- handlers ---

void sp_NC_GAMBLE_SLOTMACHINE_GAME_JOIN_REQ(Player& p, NETCOMMAND* packet, int n) {
    const char* name = "OrvelObjectClass::OrvelPlayer::sp_NC_GAMBLE_SLOTMACHINE_GAME_JOIN_REQ";
    FUNCTION_TRACE(name);
    if (!PacketHasLength(name, n, 6)) return;
    const uint16_t npcHandle = PacketField<uint16_t>(packet, 2);
    const uint8_t seat = PacketField<uint8_t>(packet, 4);
    const uint8_t mark = PacketField<uint8_t>(packet, 5);
    SlotGamblePort& port = SlotGamblePort::Get();
    auto refuse = [&](uint16_t code) {
        PacketBuilder<16> out;
        PacketBuild b(out, 47, 201);
        b.u16(0).u16(code);
        Reply(p, b, "CGambleDiceTaiSaiObject::sp_NC_GAMBLE_SLOTMACHINE_GAME_JOIN_REQ : Packet Too Long");
    };
    // Cheap and general refusals come first, and nothing is changed until all have passed. The
    // order also decides which code a player sees when several reasons hold: a full cluster is
    // reported before a taken seat.
    if (p.so_GetFieldMap() == nullptr) return refuse(kJoinNoMap);
    InventoryLocking::InventoryCellLockList* locks = ItemDB::LockListOf(p);
    if (locks == nullptr || locks->icl_IsBusy()) return refuse(kJoinBusy);
    // Any gamble kind but 0 refuses, so a player in another game cannot join this one; the search
    // also catches one who already has a screen.
    if (port.GambleKind(p) != 0 || sm_FindGame(CharNo(p)) != nullptr) return refuse(kJoinRefused);
    SlotMachineCluster* c = sm_FindByHost(npcHandle);
    Object* host = c == nullptr ? nullptr : c->Host();
    if (host == nullptr) return refuse(kJoinNoGame);
    if (host->so_GetFieldMap() != p.so_GetFieldMap() || p.so_DistanceSquare(host) >= kTooFarSquare)
        return refuse(kJoinTooFar);
    if (!c->go_CanEnter()) return refuse(kJoinFull);
    if (!c->go_IsEmptySeat(seat)) return refuse(kJoinSeat);
    if (!c->go_Enter_Player(p, seat)) {
        port.SetGambleKind(p, 0);
        return refuse(kJoinRefused);
    }
    // Kind and mark are set only after the seat is taken, so a refused join leaves no trace with
    // others in view.
    port.SetGambleKind(p, kSlotGameKind);
    port.SetStandMark(p, mark);
    c->go_SendGameInfo(p);
}

void sp_NC_GAMBLE_SLOTMACHINE_GAME_LEAVE_REQ(Player& p, NETCOMMAND*, int) {
    const char* tooLong = "OrvelObjectClass::OrvelPlayer::sp_NC_GAMBLE_SLOTMACHINE_GAME_LEAVE_REQ : Packet Too Long";
    FUNCTION_TRACE("OrvelObjectClass::OrvelPlayer::sp_NC_GAMBLE_SLOTMACHINE_GAME_LEAVE_REQ");
    if (p.so_GetFieldMap() == nullptr) return CodeAnswer(p, 203, kLeaveNoMap, tooLong);
    InventoryLocking::InventoryCellLockList* locks = ItemDB::LockListOf(p);
    // Leaving waits while the lock list is busy, unlike the routine's removals, which do not ask.
    if (locks == nullptr || locks->icl_IsBusy()) return CodeAnswer(p, 203, kLeaveBusy, tooLong);
    SlotGamblePort& port = SlotGamblePort::Get();
    SlotMachineCluster* c = sm_FindGame(CharNo(p));
    // Both records must agree: the port says slot game and a cluster holds him.
    if (port.GambleKind(p) != kSlotGameKind || c == nullptr) return CodeAnswer(p, 203, kLeaveNotHere, tooLong);
    port.SetGambleKind(p, 0);
    c->go_Out_Player(p);
    CodeAnswer(p, 203, kLeft, tooLong);
}

void sp_NC_GAMBLE_SLOTMACHINE_START_REQ(Player& p, NETCOMMAND* packet, int n) {
    const char* name = "OrvelObjectClass::OrvelPlayer::sp_NC_GAMBLE_SLOTMACHINE_START_REQ";
    FUNCTION_TRACE(name);
    if (!PacketHasLength(name, n, 6)) return;
    uint8_t bet[4];
    std::memcpy(bet, packet + 2, 4);
    SlotMachineScreen* s = ScreenOf(p);
    CodeAnswer(p, 205, s == nullptr ? kNoScreen : s->SMS_Start(p, bet),
               "OrvelObjectClass::OrvelPlayer::sp_NC_GAMBLE_SLOTMACHINE_START_REQ : Packet Too Long");
}

void sp_NC_GAMBLE_SLOTMACHINE_STOPBUTTON_REQ(Player& p, NETCOMMAND*, int) {
    FUNCTION_TRACE("OrvelObjectClass::OrvelPlayer::sp_NC_GAMBLE_SLOTMACHINE_STOPBUTTON_REQ");
    uint8_t cells[kCells] = {};
    SlotMachineScreen* s = ScreenOf(p);
    const uint16_t code = s == nullptr ? kNoScreen : s->SMS_WheelStop(p, cells);
    // The answer has one fixed size, so a refused spin still sends nine cells, all 0. The win
    // itself is not told here but by the wheel stop request.
    if (code != kSpun) std::memset(cells, 0, sizeof cells);
    PacketBuilder<32> out;
    PacketBuild b(out, 47, 207);
    b.u16(code).bytes(cells, kCells);
    Reply(p, b, "OrvelObjectClass::OrvelPlayer::sp_NC_GAMBLE_SLOTMACHINE_START_REQ : Packet Too Long");
}

void sp_NC_GAMBLE_SLOTMACHINE_WHEELSTOP_REQ(Player& p, NETCOMMAND*, int) {
    FUNCTION_TRACE("OrvelObjectClass::OrvelPlayer::sp_NC_GAMBLE_SLOTMACHINE_WHEELSTOP_REQ");
    SlotMachineScreen::Result r;
    SlotMachineScreen* s = ScreenOf(p);
    const uint16_t code = s == nullptr ? kNoScreen : s->SMS_WheelStop3(&r);
    if (code != kWheelsStopped) r = SlotMachineScreen::Result{};
    PacketBuilder<32> out;
    PacketBuild b(out, 47, 209);
    b.u16(code).u16(r.totalBet).u32(r.payout).u8(r.mask).u8(r.flags);
    Reply(p, b, "OrvelObjectClass::OrvelPlayer::sp_NC_GAMBLE_SLOTMACHINE_WHEELSTOP_REQ : Packet Too Long");
}

void sp_NC_GAMBLE_SLOTMACHINE_JACKPOTRANKING_REQ(Player& p, NETCOMMAND*, int) {
    FUNCTION_TRACE("OrvelObjectClass::OrvelPlayer::sp_NC_GAMBLE_SLOTMACHINE_JACKPOTRANKING_REQ");
    SlotMachineScreen* s = ScreenOf(p);
    PacketBuilder<1400> out;
    PacketBuild b(out, 47, 218);
    // Room for 1 + 50 x 24 = 1201 bytes, within the 1400 of the packet. A player without a screen
    // gets the count 0 and no entries.
    uint8_t body[1 + kMaxRanking * sizeof(RankEntry)];
    int n = 1;
    body[0] = 0;
    if (s != nullptr) n = g_SlotMachineJackPotRanking.smjpr_PacketMake(body, int(sizeof body), s->Machine());
    b.bytes(body, n);
    Reply(p, b, "OrvelObjectClass::OrvelPlayer::sp_NC_GAMBLE_SLOTMACHINE_JACKPOTRANKING_REQ : Packet Too Long");
}

void sp_NC_GAMBLE_SLOTMACHINE_WINRANKING_REQ(Player& p, NETCOMMAND*, int) {
    FUNCTION_TRACE("OrvelObjectClass::OrvelPlayer::sp_NC_GAMBLE_SLOTMACHINE_WINRANKING_REQ");
    SlotMachineScreen* s = ScreenOf(p);
    // Unlike the jackpot ranking, a player without a screen gets no answer at all, since his
    // screen names the machine to rank.
    if (s == nullptr) return;
    std::vector<RankEntry> list;
    // Built afresh from those playing now, over all clusters of the same machine, so whoever
    // leaves drops out of it.
    for (auto& c : Clusters()) c->go_SMC_WinRank(list, s->Machine());
    std::stable_sort(list.begin(), list.end(), [](const RankEntry& a, const RankEntry& b) { return a.amount > b.amount; });
    if (list.size() > size_t(kMaxRanking)) list.resize(kMaxRanking);
    PacketBuilder<1400> out;
    PacketBuild b(out, 47, 220);
    b.u8(uint8_t(list.size()));
    if (!list.empty()) b.bytes(list.data(), int32_t(list.size() * sizeof(RankEntry)));
    Reply(p, b, "OrvelObjectClass::OrvelPlayer::sp_NC_GAMBLE_SLOTMACHINE_JACKPOTRANKING_REQ : Packet Too Long");
}

void gds_NC_GAMBLE_SLOTMACHINE_DB_RESULT_ACK(const NETCOMMAND* packet, int n) {
    const char* name = "GameDBSession::gds_NC_GAMBLE_SLOTMACHINE_DB_RESULT_ACK";
    FUNCTION_TRACE(name);
    if (!PacketHasLength(name, n, 12)) return;
    const uint16_t handle = PacketField<uint16_t>(packet, 2);
    const uint32_t charNo = PacketField<uint32_t>(packet, 4);
    const uint16_t index = PacketField<uint16_t>(packet, 8);
    const uint16_t result = PacketField<uint16_t>(packet, 10);
    // The answer may come after the player has gone; then nothing is left to do here.
    Player* p = ItemDB::AnswerPlayer(handle, charNo);
    if (p == nullptr) return;
    SlotMachineScreen* s = ScreenOf(*p);
    uint16_t code;
    if (s != nullptr) {
        code = s->SMS_StopButton(*p, index, result);
    } else {
        // He left the screen: the spin's coins are settled all the same.
        const bool ok = result == kDBDone || result == kDBDoneToo;
        if (ok) ItemDB::Apply(*p, index, name);
        else ItemDB::Free(*p, index);
        code = ok ? kStarted : result;
    }
    // The same command as the answer to a start request, so the client gets it once for the start
    // and again when the spin's coins are settled.
    CodeAnswer(*p, 205, code, "OrvelObjectClass::OrvelPlayer::sp_NC_GAMBLE_SLOTMACHINE_START_REQ : Packet Too Long");
}

void gds_NC_GAMBLE_SLOTMACHINE_DB_GAMEINFO_ACK(const NETCOMMAND* packet, int n) {
    const char* name = "GameDBSession::gds_NC_GAMBLE_SLOTMACHINE_DB_GAMEINFO_ACK";
    FUNCTION_TRACE(name);
    // The 2 bytes of command word plus the 8-byte head that smjpr_RankingSet reads; the body is
    // passed on without the command word.
    if (!PacketHasLength(name, n, 10)) return;
    g_SlotMachineJackPotRanking.smjpr_RankingSet(reinterpret_cast<const uint8_t*>(packet) + 2, n - 2);
}

namespace {

// Fits a handler to the table's signature by dropping the last argument. As the handler is a
// template argument, each gets a plain function of its own whose address can be stored. Database
// does the same for the session.
template <void (*F)(Player&, NETCOMMAND*, int)>
void Client(Player& p, NETCOMMAND* packet, int n, uint16_t) {
    F(p, packet, n);
}
template <void (*F)(const NETCOMMAND*, int)>
void Database(GameDBSession&, NETCOMMAND* packet, int n) {
    F(packet, n);
}

} // namespace

// Binds seven client requests and two database answers to their handlers; until it has run,
// neither table knows them from here.
void SlotPackets_Register() {
    g_ClientProtocol.pft_Store(proto::NC_GAMBLE_SLOTMACHINE_GAME_JOIN_REQ, &Client<sp_NC_GAMBLE_SLOTMACHINE_GAME_JOIN_REQ>);
    g_ClientProtocol.pft_Store(proto::NC_GAMBLE_SLOTMACHINE_GAME_LEAVE_REQ, &Client<sp_NC_GAMBLE_SLOTMACHINE_GAME_LEAVE_REQ>);
    g_ClientProtocol.pft_Store(proto::NC_GAMBLE_SLOTMACHINE_START_REQ, &Client<sp_NC_GAMBLE_SLOTMACHINE_START_REQ>);
    g_ClientProtocol.pft_Store(proto::NC_GAMBLE_SLOTMACHINE_STOPBUTTON_REQ, &Client<sp_NC_GAMBLE_SLOTMACHINE_STOPBUTTON_REQ>);
    g_ClientProtocol.pft_Store(proto::NC_GAMBLE_SLOTMACHINE_WHEELSTOP_REQ, &Client<sp_NC_GAMBLE_SLOTMACHINE_WHEELSTOP_REQ>);
    g_ClientProtocol.pft_Store(proto::NC_GAMBLE_SLOTMACHINE_JACKPOTRANKING_REQ, &Client<sp_NC_GAMBLE_SLOTMACHINE_JACKPOTRANKING_REQ>);
    g_ClientProtocol.pft_Store(proto::NC_GAMBLE_SLOTMACHINE_WINRANKING_REQ, &Client<sp_NC_GAMBLE_SLOTMACHINE_WINRANKING_REQ>);
    g_GameDBProtocol.pft_Store(proto::NC_GAMBLE_SLOTMACHINE_DB_RESULT_ACK, &Database<gds_NC_GAMBLE_SLOTMACHINE_DB_RESULT_ACK>);
    g_GameDBProtocol.pft_Store(proto::NC_GAMBLE_SLOTMACHINE_DB_GAMEINFO_ACK, &Database<gds_NC_GAMBLE_SLOTMACHINE_DB_GAMEINFO_ACK>);
}

} // namespace slot_machine
