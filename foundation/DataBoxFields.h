#pragma once
// Field access for the rows of the monster, item and map tables. The rows are
// packed byte records read in place; numbers are little-endian and may sit at
// any offset, names are fixed-width fields, zero-terminated unless they fill
// the field. Nothing here reads outside the field it is given.
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace DataBoxField {

inline uint8_t U8(const void* row, size_t offset) { return static_cast<const uint8_t*>(row)[offset]; }

inline uint16_t U16(const void* row, size_t offset) {
    const uint8_t* p = static_cast<const uint8_t*>(row) + offset;
    return static_cast<uint16_t>(p[0] | p[1] << 8);
}

inline uint32_t U32(const void* row, size_t offset) {
    const uint8_t* p = static_cast<const uint8_t*>(row) + offset;
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

inline const char* Text(const void* row, size_t offset) {
    return reinterpret_cast<const char*>(static_cast<const uint8_t*>(row) + offset);
}

// "-" in a name field's first byte means none.
inline bool IsNone(const void* row, size_t offset) { return Text(row, offset)[0] == '-'; }

// Bytes of the name before its terminator, at most the field's width.
inline size_t Length(const void* row, size_t offset, size_t width) { return strnlen(Text(row, offset), width); }

// Two name fields hold the same text (byte for byte, up to the terminator or
// the narrower width).
inline bool SameName(const void* a, size_t offsetA, const void* b, size_t offsetB, size_t width) {
    size_t la = Length(a, offsetA, width), lb = Length(b, offsetB, width);
    return la == lb && std::memcmp(Text(a, offsetA), Text(b, offsetB), la) == 0;
}

// A name field made into a terminated text, for the trie and the logs.
class Name {
public:
    static constexpr size_t kMaxWidth = 80;
    Name(const void* row, size_t offset, size_t width) {
        size_t n = Length(row, offset, width < kMaxWidth ? width : kMaxWidth);
        std::memcpy(text_, Text(row, offset), n);
        text_[n] = 0;
    }
    const char* c_str() const { return text_; }
    operator const char*() const { return text_; }

private:
    char text_[kMaxWidth + 1];
};

} // namespace DataBoxField

// Offsets and widths of the fields the data boxes use, per table (the other
// columns belong to the subsystems that read them).
namespace MobInfoField {
constexpr size_t kID = 0;     // 16-bit
constexpr size_t kType = 99;  // 32-bit
} // namespace MobInfoField

namespace MobInfoServerField {
constexpr size_t kID = 0;  // 32-bit
constexpr size_t kIndexName = 4, kIndexNameWidth = 32;
constexpr size_t kKillType = 49;  // 32-bit, 0 to 2
constexpr size_t kResistName = 112, kResistNameWidth = 32;
} // namespace MobInfoServerField

namespace MobWeaponField {
constexpr size_t kID = 0;  // 32-bit
constexpr size_t kMobName = 4, kMobNameWidth = 33;
constexpr size_t kSkillName = 37, kSkillNameWidth = 76;
constexpr size_t kAbStateName = 113, kAbStateNameWidth = 35;
constexpr size_t kAbStateValue = 148;  // 16-bit, cleared when no abnormal state is named
} // namespace MobWeaponField

namespace MobSpeciesField {
constexpr size_t kID = 0;  // 16-bit
constexpr size_t kName = 2, kNameWidth = 33, kNameCount = 4;
} // namespace MobSpeciesField

namespace QuestSpeciesField {
constexpr size_t kID = 0;  // 16-bit
constexpr size_t kName = 2, kNameWidth = 33, kNameCount = 5;
} // namespace QuestSpeciesField

namespace MobKillAnnounceField {
constexpr size_t kID = 0;  // 32-bit
}
namespace MobKillLogField {
constexpr size_t kID = 0;  // 32-bit
}

namespace MobLifeTimeField {
constexpr size_t kMobName = 0, kMobNameWidth = 32;
constexpr size_t kLifeTime = 32;  // 16-bit
} // namespace MobLifeTimeField

namespace MobKillAbleField {
constexpr size_t kIdentity0 = 4;  // bytes 4, 5, 6: identities 0, 1, 2
}

namespace MobRegenAniField {
constexpr size_t kMobName = 0, kMobNameWidth = 34;
constexpr size_t kGroupName = 34, kGroupNameWidth = 33;
} // namespace MobRegenAniField

namespace GroupAbStateField {
constexpr size_t kGroupName = 0, kGroupNameWidth = 32;
constexpr size_t kAbStateName = 32, kAbStateNameWidth = 33;
constexpr size_t kStrength = 64;  // 8-bit
} // namespace GroupAbStateField

namespace MobResistField {
constexpr size_t kName = 0, kNameWidth = 32;
// Per-mille 16-bit resistances after the name, in this order (a mover's
// resistance record has the same columns).
enum Column : int { ResDot, ResStun, ResMoveSpeed, ResFear, ResBinding, ResReverse, ResMesmerize, ResSeverBone,
                    ResKnockBack, ResTBMinus, kColumns };
constexpr size_t kFirstColumn = 32;
constexpr size_t ColumnOffset(Column c) { return kFirstColumn + 2 * size_t(c); }
static_assert(ColumnOffset(kColumns) == 52, "the resistance columns end the 52-byte row");
} // namespace MobResistField

namespace ItemInfoField {
constexpr size_t kID = 0;  // 16-bit
constexpr size_t kIndexName = 2, kIndexNameWidth = 32;
constexpr size_t kUseSkillName = 34, kUseSkillNameWidth = 32;  // the skill a use casts; "-" none
constexpr size_t kType = 98;            // 32-bit
constexpr size_t kItemClass = 102;      // 32-bit, read by the item classes
constexpr size_t kMaxLot = 106;         // 32-bit
constexpr size_t kGrade = 118;          // 32-bit
constexpr size_t kWeaponSpeed = 123;    // unsigned 16-bit, ms per swing
constexpr size_t kUseClass = 207;       // 32-bit
constexpr size_t kSellPrice = 215;      // 32-bit
constexpr size_t kWeaponAttrib = 232;  // 32-bit key into WeaponAttrib; 2 and 10 reach far
constexpr size_t kUpgradeLimit = 240;   // 8-bit; on a source or gem the lowest level it serves
// Upgrades: the required level, the grade that selects the rate rows, the
// key of the level's bonus rows, and on a source or gem its per-mille
// bonus (or protection), its two-level chance and the highest level it serves.
constexpr size_t kRequiredLevel = 127;  // 32-bit
constexpr size_t kUpgradeGrade = 131;   // 32-bit
constexpr size_t kUpgradeKey = 241;     // 16-bit
constexpr size_t kUpgradeBonus = 243;   // 16-bit
constexpr size_t kUpgradeLucky = 245;   // 16-bit
constexpr size_t kUpgradeTop = 247;     // 8-bit
constexpr size_t kBelongType = 274;     // 32-bit
// The worn item's attack and defence: eight unsigned 16-bit base columns,
// then the WC, MA, AC and MR rates (unsigned 16-bit per mille). The row
// gives them no fixed place elsewhere; they sit in its free bytes 278-301.
// A rate of 0 reads as 1000, so a row that never wrote them changes nothing.
constexpr size_t kWCmin = 278, kWCmax = 280, kAC = 282, kMAmin = 284, kMAmax = 286, kMR = 288, kTH = 290,
                 kTB = 292;
constexpr size_t kWCRate = 294, kMARate = 296, kACRate = 298, kMRRate = 300;
constexpr size_t kSetName = 342, kSetNameWidth = 32;
constexpr size_t kKind = 374;          // 32-bit
} // namespace ItemInfoField

namespace ItemInfoServerField {
constexpr size_t kID = 0;  // 32-bit
constexpr size_t kDropGroupA = 57, kDropGroupB = 97, kDropGroupWidth = 20;
constexpr size_t kRandomOptionKey = 137, kRandomOptionKeyWidth = 32;
constexpr size_t kGroundLifeMs = 170;   // 32-bit
constexpr size_t kOwnerWindowMs = 174;  // 32-bit
constexpr size_t kEquipType = 182;      // 32-bit
constexpr size_t kSortName = 186, kSortNameWidth = 32;
} // namespace ItemInfoServerField

namespace GradeItemOptionField {
constexpr size_t kIndexName = 0, kIndexNameWidth = 32;
}
namespace ItemDropLogField {
constexpr size_t kID = 0;  // 32-bit
}
namespace ItemSortField {
constexpr size_t kName = 0, kNameWidth = 32;
}

namespace ItemInvenDelField {
constexpr size_t kIndexName = 0, kIndexNameWidth = 32;
constexpr size_t kValue = 32;  // 32-bit
} // namespace ItemInvenDelField

namespace ItemMoneyField {
constexpr size_t kItemName = 0, kItemNameWidth = 32;
constexpr size_t kMoneyName = 32, kMoneyNameWidth = 34;
} // namespace ItemMoneyField

namespace WeaponAttribField {
constexpr size_t kKey = 0;     // 32-bit
constexpr size_t kValue = 4;   // 16-bit
constexpr size_t kByte = 6;    // 8-bit
constexpr size_t kValues = 7;  // three 16-bit values at 7, 9, 11
} // namespace WeaponAttribField

namespace BelongTypeInfoField {
constexpr size_t kType = 0;         // 32-bit
constexpr size_t kEquipBelong = 4;  // 8-bit
} // namespace BelongTypeInfoField

namespace KQItemField {
constexpr size_t kIndexName = 0, kIndexNameWidth = 36;
constexpr size_t kMaxHold = 36;  // 16-bit, 0 = no limit
} // namespace KQItemField

namespace TermExtendMatchField {
constexpr size_t kExtendName = 0, kExtendNameWidth = 32;
constexpr size_t kTermName = 32, kTermNameWidth = 32;
} // namespace TermExtendMatchField

namespace MapInfoField {
constexpr size_t kID = 0;  // 16-bit
constexpr size_t kName = 2, kNameWidth = 12;  // no terminator when the name fills it
} // namespace MapInfoField

namespace BadNameFilterField {
constexpr size_t kWord = 0, kWordWidth = 32;
constexpr size_t kMode = 32;  // 32-bit
} // namespace BadNameFilterField

namespace SingleDataField {
constexpr size_t kName = 0, kNameWidth = 32;
constexpr size_t kValue = 32;  // 16-bit
} // namespace SingleDataField
