#pragma once
// The slot machines players sit at: every NPC of monster type 26 is a
// cluster of two screens, each played by one player. A spin's coin change is
// locked under the index of its spin record (47/211) and applied only by the
// database's success answer (47/212).
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "house/SlotMachine.h"
#include "server/PacketFrame.h"

namespace OrvelObjectClass {
class OrvelObject;
class OrvelPlayer;
}

namespace slot_machine {

using Player = OrvelObjectClass::OrvelPlayer;
using Object = OrvelObjectClass::OrvelObject;

constexpr uint32_t kSlotGameType = 26;
constexpr uint32_t kSlotGameKind = 2;

// What the slot machines read and change of a player's gamble state and
// coins. The default keeps the gamble kind and the slot-machine code by
// character number and reads coins from the player's money and lock list.
class SlotGamblePort {
public:
    virtual ~SlotGamblePort() = default;
    virtual uint64_t Coins(Player& p);
    // The net coin change of the player's pending requests.
    virtual int64_t PendingCoins(Player& p);
    virtual uint32_t GambleKind(Player& p);
    virtual void SetGambleKind(Player& p, uint32_t kind);
    virtual std::string SlotMachineCode(Player& p);
    virtual void SetSlotMachineCode(Player& p, const std::string& code);
    // The join's stand mark shown to the players in view (47/28).
    virtual void SetStandMark(Player& p, uint8_t mark);
    // One of the event numbers of game type 26 shown as an emotion (47/30).
    virtual void PlayerAction(Player& p, const uint32_t* events, int count);
    // A gamer gone from the zone without leaving his machine.
    virtual void Forget(uint32_t charNo);

    static SlotGamblePort& Get();
    static void Install(SlotGamblePort* port);
};

class SlotMachineScreen {
public:
    struct Result {
        uint16_t code = 0;
        uint16_t totalBet = 0;
        uint32_t payout = 0;
        uint8_t mask = 0;
        uint8_t flags = 0;
    };

    bool go_Init(Object& host);
    bool go_Enter_Player(Player& p);
    void go_Out_Player();
    bool HasGamer() const { return gamerHandle_ != 0xFFFF; }
    bool IsGamer(uint16_t handle, uint32_t charNo) const { return gamerHandle_ == handle && gamerCharNo_ == charNo; }
    uint16_t GamerHandle() const { return gamerHandle_; }
    uint32_t GamerCharNo() const { return gamerCharNo_; }
    // The seated player, found again by handle and character number.
    Player* Gamer() const;

    uint16_t sms_PlayerReady(Player& p);
    uint16_t SMS_Start(Player& p, const uint8_t bet[4]);
    // The spin; out gets the cells 0..8.
    uint16_t SMS_WheelStop(Player& p, uint8_t cells[SlotMachine::kCells]);
    // The database's answer to the spin record.
    uint16_t SMS_StopButton(Player& p, uint16_t lockIndex, uint16_t result);
    uint16_t SMS_WheelStop3(Result* out);
    void SMS_WheelStop2() { state_ = 0; }
    void go_Routine();
    void SMS_WinRank(std::vector<SlotMachine::RankEntry>& list, uint32_t machine) const;

    uint32_t Machine() const { return machine_; }
    uint16_t BetCoin() const { return betCoin_; }
    uint32_t State() const { return state_; }
    uint32_t WinCount() const { return winCount_; }
    uint32_t IdleLimit() const { return idleLimit_; }
    const Result& LastResult() const { return result_; }
    bool SpinPending() const { return pending_; }

private:
    void SendJackpotItem(Player& p);

    uint16_t hostHandle_ = 0xFFFF;
    uint32_t machine_ = 0;
    uint16_t betCoin_ = 0;
    uint32_t state_ = 0;
    uint32_t idleLimit_ = 0;
    uint32_t nextPriceTime_ = 0;
    uint32_t lastAction_ = 0;
    uint32_t winCount_ = 0;
    uint8_t bet_[4] = {};
    uint8_t block_[11] = {};
    Result result_;
    uint16_t gamerHandle_ = 0xFFFF;
    uint32_t gamerCharNo_ = 0;
    bool pending_ = false;
    uint16_t pendingIndex_ = 0;
};

class SlotMachineCluster {
public:
    static constexpr int kScreens = 2;

    bool go_Init(Object& host);
    uint32_t go_GetGameType() const { return kSlotGameType; }
    bool go_CanEnter() const { return GamerCount() < kScreens; }
    bool go_IsEmptySeat(uint8_t seat) const { return seat < kScreens && seats_[seat] == 0xFFFF; }
    bool go_Enter_Player(Player& p, uint8_t seat);
    void go_Out_Player(Player& p);
    void go_PlayerUnmarking(Player& p);
    uint16_t go_SendGameInfo(Player& p);
    SlotMachineScreen* go_FindSubGambleObject(uint32_t charNo);
    void go_Routine();
    void go_SMC_WinRank(std::vector<SlotMachine::RankEntry>& list, uint32_t machine) const;

    uint16_t HostHandle() const { return hostHandle_; }
    Object* Host() const;
    int GamerCount() const;
    bool HasGamer(uint32_t charNo) const;
    SlotMachineScreen& Screen(int i) { return screens_[i]; }

private:
    uint16_t hostHandle_ = 0xFFFF;
    uint32_t hostRegNo_ = 0;
    uint16_t seats_[kScreens] = {0xFFFF, 0xFFFF};
    SlotMachineScreen screens_[kScreens];
};

// A cluster at an NPC of type 26, kept by the slot machines; null when its
// set-up refuses (no monster row, or no bet coin for its machine).
SlotMachineCluster* sm_MakeGame(Object& npc);
// A cluster at every placed NPC of type 26; false when one refused (the others stand).
bool sm_Init();
SlotMachineCluster* sm_FindByHost(uint16_t npcHandle);
// The cluster holding the character.
SlotMachineCluster* sm_FindGame(uint32_t charNo);
size_t sm_ClusterCount();
SlotMachineCluster* sm_Cluster(size_t i);
void sm_Clear();
// The player leaves his screen as he is taken off his map.
void sm_PlayerUnmarking(Player& p);
// 47/221 to every player of his map.
void so_ply_IBurstJackPot(Player& p, uint64_t payout);

// Department 47's slot-machine requests and the database's answers.
void sp_NC_GAMBLE_SLOTMACHINE_GAME_JOIN_REQ(Player& p, NETCOMMAND* packet, int n);
void sp_NC_GAMBLE_SLOTMACHINE_GAME_LEAVE_REQ(Player& p, NETCOMMAND* packet, int n);
void sp_NC_GAMBLE_SLOTMACHINE_START_REQ(Player& p, NETCOMMAND* packet, int n);
void sp_NC_GAMBLE_SLOTMACHINE_STOPBUTTON_REQ(Player& p, NETCOMMAND* packet, int n);
void sp_NC_GAMBLE_SLOTMACHINE_WHEELSTOP_REQ(Player& p, NETCOMMAND* packet, int n);
void sp_NC_GAMBLE_SLOTMACHINE_JACKPOTRANKING_REQ(Player& p, NETCOMMAND* packet, int n);
void sp_NC_GAMBLE_SLOTMACHINE_WINRANKING_REQ(Player& p, NETCOMMAND* packet, int n);
void gds_NC_GAMBLE_SLOTMACHINE_DB_RESULT_ACK(const NETCOMMAND* packet, int n);
void gds_NC_GAMBLE_SLOTMACHINE_DB_GAMEINFO_ACK(const NETCOMMAND* packet, int n);

// Registers the handlers above and the house service's slot-machine calls.
void SlotPackets_Register();

} // namespace slot_machine
