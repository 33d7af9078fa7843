/*
 * Keeps one parameter row per level and answers class rules from those rows. cc_Load has to fill
 * the table before the lookups give real values; after that a rule takes the object, finds its
 * level's row through cc_GetRowOf and computes from it. The overrides at the end draw on other
 * sources: monster HP comes from the mob data, and the sentinel's LP figures come from
 * g_SingleData. Loading faults are reported through g_Assert with the name of the file.
 */
#include "player/CharClass.h"

#include <cstring>
#include <string>

#include "combat/CombatService.h"
#include "foundation/CallTrace.h"
#include "foundation/MobDataBox.h"
#include "foundation/SingleData.h"
#include "player/CharClassLines.h"
#include "player/PlayerService.h"
#include "server/StartupLoad.h"
#include "world/MobRowColumns.h"
#include "world/OrvelPlayer.h"

namespace {

// Results outside the 32-bit range stop at its ends and do not wrap.
int32_t Clamp32(int64_t v) { return v > INT32_MAX ? INT32_MAX : v < INT32_MIN ? INT32_MIN : int32_t(v); }

// A fault in a class file: the file, the level row and the value in one line.
[[noreturn]] void StopInFile(const char* text, const char* file, uint32_t level, int64_t value) {
    std::string line = std::string(text) + " : " + file + " level " + std::to_string(level) + " value " +
                       std::to_string(value);
    g_Assert.ac_AssertFail(line.c_str(), int(level));
    g_Assert.ac_AssertExit(file);
}

} // namespace

void CharClass::cc_Load(const char* world, const char* name) {
    FUNCTION_TRACE("CharClass::cc_Load");
    // The world name is kept in 16 bytes.
    char worldName[17] = {};
    // At most 16 bytes are copied and the 17th stays zero, so a longer name is cut but still
    // terminated. A null world leaves the name empty.
    if (world) strncpy(worldName, world, 16);
    const std::string file = std::string(name) + ".txt";
    ss_Clear();
    if (!startup::ReadWorldText(*this, worldName, file.c_str())) {
        g_Assert.ac_AssertFail("CharClass::cc_Load : Error in read", name);
        g_Assert.ac_AssertExit(name);
    }
    // Rows are read by byte position: a table declared narrower than the
    // row would be read past its end.
    const int size = ss_RecordSize("Param");
    for (uint32_t level = 1; level <= uint32_t(kLevels); ++level) {
        const uint8_t* data = ss_FindRecordInt("Param", "Level", int(level), 0);
        if (!data) startup::Stop("CharClass::cc_Load : Error in level", int(level), name);
        // The size holds for the whole table, so a narrow one stops the load before the first row
        // is copied.
        if (size < int(sizeof(CharClassLevelRow)))
            StopInFile("CharClass::cc_Load : Row shorter than its layout", name, level, size);
        // The level itself is the index. The loop starts at 1, which leaves row 0 all zero for
        // cc_GetRowGuarded.
        memcpy(&rows_[level], data, sizeof(CharClassLevelRow));
    }
}

const CharClassLevelRow& CharClass::cc_GetRow(uint32_t level) const {
    if (level < 1) level = 1;
    if (level > uint32_t(kLevels)) level = kLevels;
    return rows_[level];
}

const CharClassLevelRow& CharClass::cc_GetRowGuarded(uint32_t level) const {
    // Out-of-range levels land on the zero row: 151 gives zeros here, while cc_GetRow gives the
    // row of level 150.
    return rows_[level <= uint32_t(kLevels) ? level : 0];
}

const CharClassLevelRow& CharClass::cc_GetRowOf(const OrvelObjectClass::OrvelObject& object) const {
    // The level then goes through cc_GetRow's limits, so an object at level 0 or 200 still gets a
    // row from 1 to 150.
    return cc_GetRow(player::ObjectOps::Of(object).so_GetLevel(object));
}

void CharClass::cc_SetRow(uint32_t level, const CharClassLevelRow& row) {
    // Level 0 is ignored along with those above 150, which keeps the default row zero.
    if (level >= 1 && level <= uint32_t(kLevels)) rows_[level] = row;
}

int32_t CharClass::cc_BaseWC(OrvelObjectClass::OrvelPlayer&, const Parameter::Cluster&) const { return 0; }
int32_t CharClass::cc_BaseAC(OrvelObjectClass::OrvelPlayer&, const Parameter::Cluster&) const { return 0; }
int32_t CharClass::cc_BaseMA(OrvelObjectClass::OrvelPlayer&, const Parameter::Cluster&) const { return 0; }
int32_t CharClass::cc_BaseMR(OrvelObjectClass::OrvelPlayer&, const Parameter::Cluster&) const { return 0; }
int32_t CharClass::cc_BaseTH(OrvelObjectClass::OrvelPlayer&, const Parameter::Cluster&) const { return 0; }
int32_t CharClass::cc_BaseTB(OrvelObjectClass::OrvelPlayer&, const Parameter::Cluster&) const { return 0; }
int32_t CharClass::cc_BaseKind13(OrvelObjectClass::OrvelPlayer&, const Parameter::Cluster&) const { return 0; }
int32_t CharClass::cc_BaseKind14(OrvelObjectClass::OrvelPlayer&, const Parameter::Cluster&) const { return 0; }

int32_t CharClass::cc_MaxHP(const OrvelObjectClass::OrvelObject& object, int32_t totalCon) const {
    const CharClassLevelRow& row = cc_GetRowOf(object);
    // With a row CON of 20, a base of 300 and a total of 32 this gives (32 - 20) * 5 + 300 = 360.
    // A total below the row's CON lowers the result under the base. The 64-bit arithmetic cannot
    // overflow before the clamp.
    return Clamp32((int64_t(totalCon) - row.con) * 5 + row.baseMaxHP);
}

int32_t CharClass::cc_MaxSP(const OrvelObjectClass::OrvelObject& object, int32_t totalMen) const {
    const CharClassLevelRow& row = cc_GetRowOf(object);
    // Same formula as cc_MaxHP, with MEN and the SP base.
    return Clamp32((int64_t(totalMen) - row.men) * 5 + row.baseMaxSP);
}

bool CharClass::cc_CanSwingAt(const OrvelObjectClass::OrvelObject& target) const { return !target.so_IsRangedOnly(); }

int32_t CharClassMob::cc_MaxHP(const OrvelObjectClass::OrvelObject& object, int32_t) const {
    // A monster's maximum depends on its mob ID alone: level rows and CON play no part. Without an
    // entry or its info the answer is 0.
    const MobDataBox::MobEntry* entry = g_MobDataBox[object.so_GetMobID()];
    if (!entry || !entry->info) return 0;
    return int32_t(DataBoxField::U32(entry->info->raw, MobInfoColumn::kMaxHP));
}

void CharClassMage::cc_AfterSkillResult(OrvelObjectClass::OrvelObject& caster) const {
    combat::ObjectOps::Of(caster).smo_BashStop(caster, false);
}

uint16_t CharClassSentinel::cc_MaxLP() const { return g_SingleData.sd_Get("SenMaxLP"); }
uint16_t CharClassSentinel::cc_LPRecoverAmount() const { return g_SingleData.sd_Get("SenSPRecover_Amount"); }
uint32_t CharClassSentinel::cc_LPRecoverTime() const {
    // The stored value is scaled by 1000, so 3 gives 3000.
    return uint32_t(g_SingleData.sd_Get("SenSPRecover_Time")) * 1000;
}

void CharClassSentinel::cc_Routine(OrvelObjectClass::OrvelPlayer& player) const {
    // In mode 3 the tick is not even asked, so no LP comes back through this routine.
    if (player.so_GetMode() == 3) return;
    player::ObjectOps& ops = player::ObjectOps::Of(player);
    // sp_LPTick decides on each pass whether a regeneration is due.
    if (ops.sp_LPTick(player)) ops.sp_LPRegenerate(player);
}
