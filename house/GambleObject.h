#pragma once
// The games of the gamble house. Every game derives from CGambleObject: one
// virtual operation per thing any game kind does, whose base body refuses
// with its family's code, so that a handler may call any of them on any
// game. Gamers are held by handle and character number and found again on
// each use: a player the object manager released is never reached.
#include <cstdint>
#include <memory>
#include <vector>

namespace OrvelObjectClass {
class OrvelObject;
class OrvelPlayer;
}

class CGambleObject {
public:
    using Player = OrvelObjectClass::OrvelPlayer;
    using Object = OrvelObjectClass::OrvelObject;
    static constexpr uint16_t kFreeSeat = 0xFFFF;
    static constexpr uint16_t kFullMarkState = 419;

    struct GamerRef {
        uint16_t handle = 0xFFFF;
        uint32_t charNo = 0;
        bool used = false;
    };

    CGambleObject() = default;
    virtual ~CGambleObject() = default;
    CGambleObject(const CGambleObject&) = delete;
    CGambleObject& operator=(const CGambleObject&) = delete;

    virtual bool go_Enter_Player(Player& p);
    virtual bool go_Out_Player(Player& p);
    virtual bool go_Init(Object* host) { return (void)host, true; }
    virtual uint32_t go_GetGameType() const { return 0; }
    virtual bool go_CanEnter() const { return gamerCount_ < gamerCapacity_; }
    virtual bool go_FindEmptySeat(uint8_t* seat);
    virtual bool go_IsEmptySeat(uint8_t seat) const { return seat < seats_.size() && seats_[seat] == kFreeSeat; }
    virtual bool go_CheckLevel(uint32_t level) const { return (void)level, true; }
    virtual void go_Routine() {}
    virtual uint16_t go_SendGameInfo(Player& p) { return (void)p, 9751; }
    virtual CGambleObject* go_FindSubGambleObject(uint32_t charNo) { return (void)charNo, nullptr; }
    virtual bool go_UseFullMark() const { return true; }
    // 47/30 to the players in view of p: one of the event numbers (by the
    // shuffled ring for a count of 1 .. 100, else the first).
    virtual void go_PlayerAction(Player& p, uint32_t gameType, const uint32_t* events, int count);
    virtual bool go_InitGamerList(uint8_t capacity) { return (void)capacity, false; }
    virtual uint32_t go_GetGameState() const { return 0; }

    // The dice table's operations a handler calls through any game.
    virtual uint16_t GDTSO_SendTaiSaiBettingInfo(Player& p) { return (void)p, 9753; }
    virtual uint16_t GDTSO_DiceTaiSai_Enter(Player& p) { return (void)p, 7304; }
    virtual uint16_t GDTSO_DiceTaiSai_Out(Player& p) { return (void)p, 9765; }
    virtual uint16_t GDTSO_DiceTaiSai_CanBetting(Player& p, uint32_t kind, uint32_t stake) {
        return (void)p, (void)kind, (void)stake, 9781;
    }
    virtual uint16_t GDTSO_DiceTaiSai_Betting(Player& p, uint32_t kind, uint32_t stake) {
        return (void)p, (void)kind, (void)stake, 9781;
    }
    virtual uint16_t GDTSO_DiceTaiSai_CanBettingCancel(Player& p, uint32_t kind, uint32_t stake) {
        return (void)p, (void)kind, (void)stake, 9795;
    }
    virtual uint16_t GDTSO_DiceTaiSai_BettingCancel(Player& p, uint32_t kind, uint32_t stake) {
        return (void)p, (void)kind, (void)stake, 9795;
    }
    virtual bool GDTSO_SetDiceFix(const uint8_t faces[3]) { return (void)faces, false; }
    virtual bool GDTSO_SetDiceProbability(const uint8_t* faces, uint16_t weight) {
        return (void)faces, (void)weight, false;
    }
    // The leave byte of a gamer: read, or written (only a non-zero value).
    virtual bool GDTSO_GetDiceTaiSaiGameLeaveInfo(Player& p, uint8_t* value) { return (void)p, (void)value, false; }
    virtual bool GDTSO_SetDiceTaiSaiGameLeaveInfo(Player& p, uint8_t value) { return (void)p, (void)value, false; }
    // The player leaves the game as he is taken off his map.
    virtual void go_PlayerUnmarking(Player& p) = 0;

    bool go_SetHost(Object* host);
    Object* go_GetHost() const;
    uint16_t go_GetHostHandle() const { return hostHandle_; }
    bool go_MakeGamerList(uint8_t capacity);
    void go_MakeSeatList(uint8_t count);
    uint8_t go_GetGamerCount() const { return gamerCount_; }
    uint8_t go_GetGamerCapacity() const { return gamerCapacity_; }
    uint8_t go_GetSeatCount() const { return uint8_t(seats_.size()); }
    // The gamer at an index, found again by handle and character number;
    // null outside 0 .. count - 1 or when he is gone.
    Player* go_GetGamer(int index) const;
    const GamerRef* go_GetGamerRef(int index) const;
    Player* go_FindGamerByCharNo(uint32_t charNo) const;
    bool go_GetGamerIndex(const Player& p, int* index) const;
    bool go_GetGamerIndexByHandle(uint16_t handle, int* index) const;
    bool go_GetGamerIndexByCharNo(uint32_t charNo, int* index) const;
    // Takes a gamer out by index (shifting the later ones down) and lifts
    // the full mark; the game's own records follow the same index.
    bool go_RemoveGamerAt(int index);

protected:
    static uint32_t CharNoOf(const Player& p);
    void SetFullMark(bool on);

    uint16_t hostHandle_ = 0xFFFF;
    uint32_t hostRegNo_ = 0;
    bool hasHost_ = false;
    uint8_t gamerCapacity_ = 0;
    uint8_t gamerCount_ = 0;
    std::vector<GamerRef> gamers_;
    uint8_t seatCursor_ = 0;
    std::vector<uint16_t> seats_;
};

class CGambleDiceTaiSaiObject;

class GambleHouseManager {
public:
    struct RankEntry {
        char name[20] = {};
        uint32_t wins = 0;
    };
    static constexpr int kRankMax = 20;

    GambleHouseManager();
    ~GambleHouseManager();

    // Builds a game at every NPC of type 23 (and 26 when the slot machines
    // make theirs); false when a game refuses its set-up.
    bool ghm_Init();
    // Adds one game at an NPC of a monster type; false when it refuses.
    bool ghm_AddGame(OrvelObjectClass::OrvelObject& npc, uint32_t mobType);
    void ghm_Routine();
    CGambleObject* ghm_FindByHandle(uint16_t handle) const;
    OrvelObjectClass::OrvelPlayer* ghm_FindGamer(uint32_t charNo) const;
    CGambleObject* ghm_FindGame(uint32_t charNo, uint32_t kind) const;
    uint32_t ghm_GetGameCount(uint32_t kind) const;
    CGambleObject* ghm_GetGame(uint32_t kind, uint32_t index) const;
    void ghm_SetRankChanged() { rankChanged_ = true; }
    bool ghm_RankChanged() const { return rankChanged_; }
    // The current dice ranking; 9888, or 9891 when the flag was up and the
    // house has no dice tables.
    uint16_t ghm_GetCurrentRank(RankEntry* out, uint8_t* count);
    // Every game gone (tests and shutdown).
    void ghm_Clear();

private:
    std::vector<CGambleObject*> games_;
    std::vector<std::unique_ptr<CGambleDiceTaiSaiObject>> diceTables_;
    std::vector<std::unique_ptr<CGambleObject>> clusters_;
    bool rankChanged_ = false;
    uint8_t rankCount_ = 0;
    RankEntry rank_[kRankMax];
};
