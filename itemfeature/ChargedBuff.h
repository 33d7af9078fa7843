#pragma once
// A player's charged (premium) effects: the 50-slot list with each effect's
// end date, and the 46-byte parameter block the active effects add up to,
// rebuilt from its defaults by every refresh. Effects enter by a used item,
// by the world manager's list at login (4/50) and by "&chargeditem"; they
// leave when their end minute has passed, when erased (4/302) or when marked
// to expire. See docs/charged-effects.md.
#include <cstdint>
#include <ctime>

#include "foundation/PackedDate.h"
#include "itemfeature/ItemActionObserve.h"
#include "itemfeature/ItemFeatureService.h"
#include "itemfeature/ItemFeatureTableRows.h"
#include "server/PacketFrame.h"

namespace OrvelObjectClass {
class OrvelPlayer;
}


namespace charged {

using Player = OrvelObjectClass::OrvelPlayer;

constexpr int kSlots = 50;
constexpr int kBlockBytes = 46;
constexpr uint16_t kSilverWingSkill = 29200;

// Byte offsets in the block; 16-bit fields little-endian.
namespace Block {
constexpr int kSilverWing = 0, kHPStone = 2, kSPStone = 4, kNoLoss = 6, kNoLossSlot = 8, kInvenSteps = 10,
              kStorageSteps = 11, kBoothSteps = 12, kFastGather = 13, kHPRate = 14, kSPRate = 16,
              kAttackFactor = 18, kDefenceFactor = 20, kDropRate = 22, kMountFeed = 24, kAllStats = 25,
              kExpRate = 26, kAttackRate = 28, kDefenceRate = 30, kProduceCast = 32, kProduceMastery = 34,
              kStorageAccess = 36, kLPRate = 38, kFlag35 = 40, kChat1 = 41, kChat2 = 42, kChat3 = 43,
              kNoExp = 44;
}

struct ChargedEffectParameters {
    uint8_t bytes[kBlockBytes];
    uint8_t u8(int at) const { return bytes[at]; }
    uint16_t u16(int at) const { return uint16_t(bytes[at] | bytes[at + 1] << 8); }
    void set8(int at, uint8_t v) { bytes[at] = v; }
    void set16(int at, uint16_t v) {
        bytes[at] = uint8_t(v);
        bytes[at + 1] = uint8_t(v >> 8);
    }
    void cep_Default();
};

// One slot's effect: its row and its end date.
struct ChargedItemEffect {
    const ChargedEffect* row = nullptr;
    PackedDateTime end;
    bool used = false;
    void cie_SetEndTime(const ChargedEffect* r, uint32_t year2000, uint32_t month, uint32_t day, uint32_t hour,
                        uint32_t minute) {
        row = r;
        end = PackedDateTime::pdt_Make(year2000, month, day, hour, minute);
    }
};

// The list and block of one player (kept in its item-feature state).
struct ChargedState {
    ChargedItemEffect slots[kSlots];
    ChargedEffectParameters block{};
    bool freedDuringRefresh = false;
    ChargedState() { block.cep_Default(); }
    // The first free slot; -1 when the list is full.
    int cs_FirstFree() const;
    int cs_Count() const;
    void cs_Clear();
};

ChargedState& Of(Player& p);
const ChargedState* Find(const Player& p);

// The kind rule of one active effect on the block (ciee_Activ).
void ciee_Activ(ChargedEffectParameters& block, const ChargedEffect& row, int slot);
// The block's view for the parameter readers.
itemfeature::ChargedParameters ParametersOf(const ChargedEffectParameters& block);
// The use-effect's can-use: 1792, or 1811 when the block (or a full list)
// refuses the row.
uint16_t CanUse(Player& p, const ChargedEffect& row);

// The current local (world) time, and its end date hours ahead (0:
// unlimited), normalised by the calendar in 64-bit time.
struct tm NowTm();
PackedDateTime NowPacked();
PackedDateTime EndAfterHours(const struct tm& now, uint32_t hours);

// The operations on a player.
void so_ply_ChargedBuff(Player& p, uint64_t itemKey, uint16_t itemID);
// Rebuilds the block and frees what ended; true when an effect was freed.
bool Refresh(Player& p);
void ciee_Free(Player& p, int slot);
// 4/50: the list emptied and each record stored in its slot (count records
// of 14 bytes).
void so_CharChargedBuffData(Player& p, const uint8_t* records, int count);
void sp_ChargedEffectAfterLoginComplete(Player& p);
void SP_NC_CHAR_CHARGEDBUFF_ERASE_REQ(Player& p, const NETCOMMAND* packet, int n);
bool sp_CanChargedEnchant(Player& p, const ChargedEffect& row);
void sp_RemoveEE_SETABSTATE(Player& p, uint16_t state);
void sp_RemoveAllChargeBuff(Player& p);
void sp_ChargedItemTest(Player& p, uint16_t effectID);
// The chat-colour walk: frees the colour effects a new colour row replaces.
void ChargedEffectChatColorItemFree(Player& p, const ChargedEffect& newRow);
// The minute work of the player's routine.
void MinuteRoutine(Player& p);
// The kind-31 state's keep time in ms from the hours (see the doc).
uint32_t StateKeepMs(uint32_t hours);

// The player operations of the charged effects; the players' item-feature
// behaviour derives from it.
class ChargedPlayerOps : public item_action::ItemActionPlayerOps {
public:
    itemfeature::ChargedParameters sp_ChargedParameters(const OrvelObjectClass::OrvelObject& self) override;
    bool sp_ChargedEffectFlag(const OrvelObjectClass::OrvelObject& self, int flag) override;
    uint32_t sp_SilverWingDelayMs(const OrvelObjectClass::OrvelObject& self) override;
    uint8_t sp_ChargedBoothSteps(const OrvelObjectClass::OrvelObject& self) override;
    void so_CharChargedBuffData(OrvelObjectClass::OrvelObject& self, const uint8_t* records, int count) override;
    void sp_ChargedLoginRefresh(OrvelObjectClass::OrvelObject& self) override;
    void sp_ChargedEffectAfterLoginComplete(OrvelObjectClass::OrvelObject& self) override;
    void sp_ChargedMinuteRoutine(OrvelObjectClass::OrvelObject& self) override;

private:
    static const ChargedState* StateOf(const OrvelObjectClass::OrvelObject& self);
};

} // namespace charged

namespace UseEffect {
class UseItemBase;
// The charged-buff item: cast, consumed, then its effect starts.
const UseItemBase& ChargedBuff();
} // namespace UseEffect
