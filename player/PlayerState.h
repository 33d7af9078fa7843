#pragma once
// The player's state, kept in its ObjectFeature::Player slot (made with the
// player's pool): the connection, the login numbers the world manager gives
// and the character as its records stored it. Subsystems that own a kind of
// the character's state keep it in their own slot; what the player keeps
// itself lives here, in plain fields others may add to.
#include <cstdint>
#include <cstring>
#include <memory>

#include "player/CharacterDataRecords.h"
#include "player/CharShapeBackup.h"
#include "player/ParameterPlayer.h"
#include "player/PlayerService.h"
#include "player/PlayerPoints.h"
#include "player/ProtocolLogger.h"
#include "player/RoutineWatch.h"
#include "player/SpamerPenalty.h"
#include "player/TimeScheduler.h"
#include "server/HuntLog.h"
#include "world/ObjectFeature.h"

namespace OrvelObjectClass {
class OrvelPlayer;
}

namespace LinkCallBack {
class CallBackEvent;
}

// A flag that keeps a copy of itself in its player's object, where the
// broadcasts read it (OrvelPlayer::sp_CutMark); every write passes here. A
// state assigned whole (a new connection's) takes the value and keeps its
// own player's cell.
class BannedMark {
public:
    BannedMark() = default;
    BannedMark(const BannedMark& other) : on_(other.on_) {}
    BannedMark& operator=(const BannedMark& other) { return *this = other.on_; }
    ~BannedMark() {
        if (copy_ != nullptr) *copy_ = 0;
    }
    BannedMark& operator=(bool on) {
        on_ = on;
        Copy();
        return *this;
    }
    operator bool() const { return on_; }
    // The cell of the player this state belongs to (null: no copy kept).
    void Bind(uint8_t* copy) {
        copy_ = copy;
        Copy();
    }

private:
    void Copy() {
        if (copy_ != nullptr) *copy_ = on_ ? 2 : 1;
    }
    bool on_ = false;
    uint8_t* copy_ = nullptr;
};

struct PlayerState : ObjectFeatureState {
    static constexpr uint32_t kNoRegistNumber = 0xFFFFFFFFu;
    static constexpr uint16_t kNoHandle = 0xFFFF;
    static constexpr uint16_t kNoParty = 0xFFFF;

    // ---- Connection ----
    PlayerService::ScrambleState scramble;
    // Set when the player is banned or disconnected: its packets are then
    // neither descrambled nor handled until the session closes.
    BannedMark banned;
    // Raises the player's periodic marks on the writes below that may give
    // his routine's checks work (bound for player slots only).
    RoutineWatch watch;
    uint8_t clientIP[4] = {};
    ProtocolLogger protocolLog;

    // ---- Login ----
    // The character ID as the client sent it, and the numbers and handle the
    // world manager gives (none until it has).
    char charID[20] = {};
    uint32_t nUserRegNo = kNoRegistNumber;
    uint32_t nCharRegNo = kNoRegistNumber;
    uint16_t nWMSHandle = kNoHandle;
    // Between the 4/75 sent for this player and the 4/76 taken for it.
    bool awaitingRegistNumber = false;
    // Between the 4/28 sent for this player and the 4/29 taken for it.
    bool awaitingCharData = false;

    // ---- The character's records ----
    // The base record, kept whole (saved and sent as received), and the
    // shape right after it.
    layout::CharBaseRecord base{};
    uint32_t shape = 0;
    bool baseStored = false;
    bool shapeStored = false;

    // The game record: operator chat flag, party and raid (kNoParty none).
    uint8_t operatorChat = 0;
    uint16_t partyNo = kNoParty;
    uint16_t raidNo = kNoParty;
    bool gameStored = false;
    // The world-time minute whose charged and timed-item work ran (packed date).
    uint32_t chargedMinute = 0;

    uint32_t guildNo = 0;
    uint32_t academyNo = 0;

    // 0: the tutorial is not done.
    uint32_t tutorialState = 0;
    uint8_t tutorialStep = 0;

    uint8_t chatColor1 = 0;
    uint8_t chatColor2 = 0;

    // The world manager's chat-block value (2/101, 4/211): non-zero sends
    // the player's chat and shouts back to itself alone.
    uint32_t chatBlockValue = 0;
    // The world manager's two option bytes (4/211): the option bit's byte and the option byte.
    uint8_t optionA = 0;
    uint8_t optionB = 0;
    // The server tick before which the player may not shout again (0: none yet).
    uint32_t shoutReadyTick = 0;
    // Chat block in server clock ticks.
    uint32_t chatBlockStart = 0;
    uint32_t chatBlockEnd = 0;
    bool chatBlocked = false;

    // How the account storage was opened: by its keeper, or from afar.
    bool storageKeeper = false;
    bool storageRemoteOpen = false;

    // The chat flood ring (the block and watch are the chat block above).
    ChatFloodRing chatFlood;
    // The one pending timed action (cast end, swing, logout, kick-out).
    TimeScheduler scheduler;
    // ---- Logout (player/Logout.h) ----
    // Past this tick a normal logout is served at once (kNoTick: never).
    static constexpr uint32_t kNoTick = 0xFFFFFFFFu;
    uint32_t logoutReadyTick = kNoTick;
    // The last UI state the client asked to save.
    uint8_t uiState = 0;
    // The character saves asked for (player/CharacterSaver.h).
    struct SaveRecord {
        uint32_t count = 0;
        bool full = false;
        int reason = 0;
    } saves;
    // ---- Stat points (player/StatPoints.h) ----
    // 1 while a free-stat set waits for the database.
    uint8_t freeStatLock = 0;
    // A free-stat reset asked of the database (4/282) and not yet answered.
    bool freeStatInitPending = false;
    // The look kept while a tent, booth or ride shows another (player/CharShapeBackup.h).
    CharShapeBackup shapeBackup;
    // Armed while a tent stands: fear or a hold folds it (player/PlayerTent.h).
    bool tentLeaveArmed = false;
    // ---- Saving (player/CharacterSaver.h) ----
    // The periodic save falls due at this server tick (0: not entered yet).
    uint32_t nextSaveTick = 0;
    // The character titles as the world manager gave them (4/49): the
    // current title, the 128 counters with their changed marks, and the
    // listed title levels {title, level | state << 6}.
    struct TitleState {
        static constexpr int kCounters = 128;
        static constexpr int kMaxTitles = 512;
        uint8_t currentType = 0;
        uint8_t currentElement = 0;
        uint16_t currentValue = 0xFFFF;
        uint64_t counters[kCounters] = {};
        bool changed[kCounters] = {};
        uint16_t count = 0;
        uint8_t titles[kMaxTitles][2] = {};
        uint8_t lastState = 0;
        // ---- CCharacterTitleZone (player/CharacterTitle.h) ----
        // Two bits per title level: level L in bits 2L and 2L + 1.
        uint8_t states[kCounters] = {};
        // The display text of the current title (empty for none).
        char currentText[33] = {};
        // Counting stamps (wall-clock seconds) and what they were for.
        static constexpr uint32_t kNoPartner = 0xFFFFFFFFu;
        int64_t tradeTime[2] = {};
        uint32_t tradePartner[2] = {kNoPartner, kNoPartner};
        int64_t deathTime = 0;
        uint16_t deathKiller = 0xFFFF;
        int64_t partyTime = 0;
        uint16_t partyNo = 0xFFFF;
        uint64_t upgradeKey = 0xFFFF;
        uint8_t upgradeOutcome = 2;
        int64_t lastMinute = 0;
        // The current title may change again once the server clock passes it.
        uint32_t coolDownTick = 0;
    };
    TitleState titles;
    // HP, SP and LP beyond the base record: maxima, informs, recovery.
    PlayerPoints points;

    // One bit per chest location.
    static constexpr unsigned kChestBits = 4096;
    uint8_t chests[kChestBits / 8] = {};
    bool ChestOpened(unsigned location) const {
        return location < kChestBits && (chests[location / 8] >> (location % 8) & 1u) != 0;
    }

    // ---- Weapon (combat sets them from the equipped weapon) ----
    // Milliseconds per swing, and the reach of a swing in map units.
    uint16_t weaponSpeed = 1000;
    int32_t weaponReach = 120;

    // ---- Registration check, hooks and notices (player/RegistNumberCheck.h,
    // player/PlayerHooks.h) ----
    // 1: a dropped connection is told to the world manager (3/49).
    uint8_t beautyShop = 0;
    // The "Kym" watch: outside since the last round, and when it last wrote.
    bool kymOutside = false;
    uint32_t kymLoggedTick = 0;
    // The casting bar's NPC (0xFFFF none); its text lives in the brief record.
    uint16_t castingBarNPC = 0xFFFF;
    // The NPC the player talks to (0xFFFF none) and the menu it opened.
    uint16_t openNPC = 0xFFFF;
    uint16_t openMenuKind = 0;

    // ---- Parameters (player/ParameterPlayer.h) ----
    PlayerParameters parameters;
    // Per-mille factors a script or an operator sets: on the player's own
    // walk and run speeds, and on those of the mount he owns.
    uint32_t editSpeed = 1000;
    uint32_t moverSpeed = 1000;
    // The kills counted for the game log, made at the first kill (a copy
    // of the state shares it).
    std::shared_ptr<HuntLog::MobHuntLog> huntLog;

    // ---- Self-revive (set by the self-revive state at death) ----
    uint8_t selfRevive = 0;
    int32_t selfReviveRate = 0; // per mille of HP restored on accepting
    // The server tick before which the dead player may not revive.
    uint32_t earliestReviveTick = 0;
    // A revive skill's offer waiting for the dead player's answer (18/42);
    // its own field, apart from combat's cool-time takeover bit.
    uint8_t skillReviveOffer = 0;
    // The pending call-back event of the next map link (player/LinkCallBack.h).
    std::shared_ptr<LinkCallBack::CallBackEvent> linkCallBack;

    // ---- Dropping and automatic pick-up (item/ItemDropRequest.h, item/AutoPickup.h) ----
    // The server tick before which no inventory item may be dropped: the end
    // of a production or item-use cast, set where such a cast starts.
    uint32_t itemBusyUntil = 0;
    // The automatic pick-up flag (shown as the brief record's byte 196): the
    // world manager's saved option at login (4/211), then sp_SetAutoPick.
    uint8_t autoPick = 0;

    // ---- The base record's values ----
    // The level as the game uses it: raised to 1, limited to 150.
    uint8_t Level() const { return base.level < 1 ? 1 : base.level > 150 ? 150 : base.level; }
    uint64_t Exp() const { return base.exp; }
    uint32_t HP() const { return base.hp; }
    uint32_t SP() const { return base.sp; }
    uint64_t Money() const { return base.money; }
    uint8_t AdminLevel() const { return base.adminLevel; }
    uint32_t Fame() const { return base.fame; }
    void SetFame(uint32_t fame) { base.fame = fame; }
    void SetLevel(uint8_t level) { base.level = level; }
    void SetExp(uint64_t exp) { base.exp = exp; }
    void SetHP(uint32_t hp) { base.hp = hp, watch.PointsChanged(); }
    void SetSP(uint32_t sp) { base.sp = sp, watch.PointsChanged(); }
    void SetMoney(uint64_t money) { base.money = money; }
    // Bits 2 to 6 of the shape's first byte.
    uint8_t ClassId() const { return uint8_t((shape & 0xFFu) >> 2 & 0x1Fu); }

    // The player's state; null (logged) when its pool made none.
    static PlayerState* Of(const OrvelObjectClass::OrvelPlayer& player);
};
