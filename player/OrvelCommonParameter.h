#pragma once
// The numbers every character shares ("ChrCommon.txt"): speed factors, shout
// limits, the level limit, experience caps, the rest-bonus times, the
// experience needed for each level, the free stat points each class owns at
// each level, the experience a player killer takes, and the bonuses free
// stat points buy. Read once at start, then only read (but for the two speed
// factors, which a later loading stage sets).
#include <cstdint>
#include <vector>

#include "foundation/OrvelScript.h"

// One StatTable row (table "StatTable", found by column "level"), as read
// from its 112 bytes: 0 the level, 1..50 the experience needed to pass it as
// decimal text, 51..106 the free points owned by class id 0..27 (16-bit),
// 107..110 the experience a player killer takes, 111 the level again.
struct CommonStatRow {
    static constexpr int kBytes = 112;
    static constexpr int kNeedExpAt = 1;
    static constexpr int kNeedExpBytes = 50;
    static constexpr int kFreeStatAt = 51;
    static constexpr int kPKLostExpAt = 107;
    static constexpr int kLevelAgainAt = 111;

    uint8_t level = 0;
    uint64_t needExp = 0;
    uint16_t freeStat[28] = {};
    uint32_t pkLostExp = 0;
};

class OrvelCommonParameter : public OrvelScript {
public:
    static constexpr int kLevels = 150;
    static constexpr int kClassColumns = 28;
    // The 32-bit words of the parameter block (scp_GetParameter), in the
    // order the block keeps them.
    enum Word : int {
        kRunSpeed = 0,
        kWalkSpeed = 1,
        kAttackSpeed = 2,
        kShoutLevel = 3,
        kShoutDelay = 4,
        kLevelLimit = 5,   // low byte
        kMaxExpBonus = 6,  // a double over words 6 and 7
        kRestExpRate = 8,
        kMinNeedTime = 9,  // the rest bonus: threshold, base, step, amount, maximum
        kDefaultBonusTime = 10,
        kIntervalTime = 11,
        kAddBuffTime = 12,
        kMaxBuffTime = 13,
        kLostAndFree = 14,  // byte 0 LostExpLevel, byte 1 MaxFreeStat
        kKeptZero1 = 15,
        kKeptZero2 = 16,
        kValues = 17,
    };
    // The free-stat tables, in the order they load.
    enum class FreeStat : uint8_t { Str, Int, Con, Dex, Men, Count };
    // One free-stat row: its point count and the unsigned 16-bit values at
    // bytes 1, 3 and 5 (those a table does not have are 0).
    // Str: WC. Int: MA. Dex: TH, TB. Con: AC, block rate, max HP.
    // Men: MR, critical rate, max SP.
    struct FreeStatRow {
        uint8_t points = 0;
        uint16_t bonus[3] = {};
    };

    // Until loaded: the rates and times 1000, level limit 150, experience
    // bonus cap 1.0, the tables empty.
    OrvelCommonParameter();

    // Reads the world's file, else the shared one. Any fault stops the
    // server.
    void scp_Load(const char* worldName);

    // The parameter block; its users read single words.
    const int32_t* scp_GetParameter() const { return values_; }
    // One word set in place of what the file gave (an index out of range is
    // ignored).
    void scp_SetParameter(int index, int32_t value) {
        if (index >= 0 && index < kValues) values_[index] = value;
    }
    // The later loading stage's speed factors.
    void scp_SetSpeeds(int32_t run, int32_t walk) {
        values_[kRunSpeed] = run;
        values_[kWalkSpeed] = walk;
    }

    uint32_t scp_RunSpeed() const { return uint32_t(values_[kRunSpeed]); }
    uint32_t scp_WalkSpeed() const { return uint32_t(values_[kWalkSpeed]); }
    uint32_t scp_AttackSpeed() const { return uint32_t(values_[kAttackSpeed]); }
    uint32_t scp_ShoutLevel() const { return uint32_t(values_[kShoutLevel]); }
    uint32_t scp_ShoutDelay() const { return uint32_t(values_[kShoutDelay]); }
    uint8_t scp_LevelLimit() const { return uint8_t(values_[kLevelLimit]); }
    double scp_MaxExpBonus() const;
    int32_t scp_RestExpRate() const { return values_[kRestExpRate]; }
    int32_t scp_MinNeedTime() const { return values_[kMinNeedTime]; }
    int32_t scp_DefaultBonusTime() const { return values_[kDefaultBonusTime]; }
    int32_t scp_IntervalTime() const { return values_[kIntervalTime]; }
    int32_t scp_AddBuffTime() const { return values_[kAddBuffTime]; }
    int32_t scp_MaxBuffTime() const { return values_[kMaxBuffTime]; }
    uint8_t scp_LostExpLevel() const { return uint8_t(values_[kLostAndFree]); }
    uint8_t scp_MaxFreeStat() const { return uint8_t(uint32_t(values_[kLostAndFree]) >> 8); }

    // The experience total at which level L is passed: 0 for level 0; above
    // 150 never reached (all bits set).
    uint64_t scp_NeedExp(uint32_t level) const;
    // The StatTable row of a level 1..150; null for any other level or
    // before loading.
    const CommonStatRow* scp_StatRow(uint32_t level) const;
    // The free points a class owns at a level, and the experience a player
    // killer takes at a level; 0 without a row or for a class id above 27.
    uint16_t scp_OwnedFreeStat(uint32_t level, uint32_t classId) const;
    uint32_t scp_PKLostExp(uint32_t level) const;
    // The free-stat row of a point count; null above MaxFreeStat.
    const FreeStatRow* scp_GetFreeStat(FreeStat table, uint32_t points) const;
    // The same, taking row 0 above MaxFreeStat (an all-zero row before
    // loading).
    const FreeStatRow& scp_FreeStatOrFirst(FreeStat table, uint32_t points) const;

    // For tests: the values as a file would give them.
    void scp_SetMaxExpBonus(uint32_t fileValue);
    void scp_SetNeedExp(uint32_t level, uint64_t total);
    void scp_SetOwnedFreeStat(uint32_t level, uint32_t classId, uint16_t points);

private:
    void StoreKeys();
    void StoreStatTable();
    void StoreFreeStats();

    int32_t values_[kValues] = {};
    uint64_t needExp_[kLevels + 1] = {};
    std::vector<CommonStatRow> statRows_;  // by level; index 0 unused
    std::vector<FreeStatRow> freeStats_[int(FreeStat::Count)];
};

extern OrvelCommonParameter g_OrvelCommonParameter;
