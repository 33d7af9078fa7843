/*
 * Loads seven binary tables into typed row vectors and answers lookups on them by linear search. A
 * load stores the limits, reads the files, then runs one check per table, which decodes raw bytes
 * at fixed offsets, tests the values and appends the row. The first failure is reported through
 * g_Assert and leaves the row vectors empty, so lookups find nothing. For a pet's action, a case
 * is first drawn from mind and stress, and a description can then be drawn for that case. The two
 * random choices have Roll variants that take the number from the caller.
 */
#include "mob/PupDataBox.h"

#include <cstring>
#include <string>

#include "foundation/AssertClass.h"
#include "foundation/CallTrace.h"
#include "foundation/DataBoxFields.h"
#include "foundation/RandomTable.h"
#include "foundation/SingleData.h"
#include "mob/MobTables.h"

PupDataBox g_PupDataBox;

namespace {

using pup::Text;

using DataBoxField::U16;
using DataBoxField::U32;
// Copies the full column width and terminates in the extra 33rd byte, so a column filled to its
// last byte still reads as a string of 32 characters.
void PupTextAt(Text& t, const uint8_t* r, int at) {
    std::memcpy(t.s, r + at, pup::kTextWidth);
    t.s[pup::kTextWidth] = 0;
}
size_t Len(const Text& t) { return std::strlen(t.s); }
bool IsDash(const Text& t) { return std::strcmp(t.s, "-") == 0; }
// A name column: at least 3 characters, or "-" where allowed.
bool NameOk(const Text& t, bool dashAllowed) { return Len(t) >= 3 || (dashAllowed && IsDash(t)); }
// A null name equals no row, so the lookups built on this can be called with null and answer as if
// nothing was found.
bool Same(const Text& t, const char* name) { return name != nullptr && std::strcmp(t.s, name) == 0; }

// Returns false so that a check can report and fail in one return statement.
bool PupFail(const char* text, uint32_t index) {
    g_Assert.ac_AssertFail(text, int(index));
    return false;
}
bool PupFail(const char* text, uint32_t index, int64_t value) {
    g_Assert.ac_AssertFail(text, int(index), int(value));
    return false;
}

// A table that was read but holds no records counts as a failed load, since true here makes Read
// return false.
template <class Box>
bool Empty(const Box& box, const char* file) {
    if (box.dr_GetRecordCount() != 0) return false;
    g_Assert.ac_AssertFail((std::string("Data is Empty in ") + file).c_str(), 0);
    return true;
}

} // namespace

// The constants are fetched before any table, because the row checks compare against the mind and
// stress bounds. The casting and cool times take no part in the checks and are only kept for
// pupdb_Limits.
bool PupDataBox::pupdb_Load() {
    FUNCTION_TRACE("PupDataBox::pupdb_Load");
    pup::Limits limits;
    limits.minMind = g_SingleData.sd_Get("Pup_MinMind");
    limits.maxMind = g_SingleData.sd_Get("Pup_MaxMind");
    limits.minStress = g_SingleData.sd_Get("Pup_MinStress");
    limits.maxStress = g_SingleData.sd_Get("Pup_MaxStress");
    limits.castingTime = g_SingleData.sd_Get("PupCastingTime");
    limits.coolTime = g_SingleData.sd_Get("PupCoolTime");
    return pupdb_LoadWith(limits);
}

// Drops the decoded rows only; the limits and the file boxes stay. Names and description pointers
// handed out earlier point into these vectors and must not be used after this.
void PupDataBox::Clear() {
    main_.clear();
    server_.clear();
    mind_.clear();
    priority_.clear();
    case_.clear();
    caseDesc_.clear();
    factor_.clear();
}

// Both chains stop at the first failure, so one load reports one unreadable or empty file even if
// several are bad.
bool PupDataBox::Read() {
    if (!(ReadOrReport(mainFile_) && ReadOrReport(serverFile_) && ReadOrReport(mindFile_) &&
          ReadOrReport(priorityFile_) && ReadOrReport(caseFile_) && ReadOrReport(caseDescFile_) &&
          ReadOrReport(factorFile_)))
        return false;
    return !(Empty(mainFile_, "PupMain.orv") || Empty(serverFile_, "PupServer.orv") || Empty(mindFile_, "PupMind.orv") ||
             Empty(priorityFile_, "PupPriority.orv") || Empty(caseFile_, "PupCase.orv") ||
             Empty(caseDescFile_, "PupCaseDesc.orv") || Empty(factorFile_, "PupFactorCondition.orv"));
}

// Clearing first keeps a second load from appending to the rows of the first. The limits must be
// set before the checks run. After a failure the rows checked so far are dropped too, so a
// half-filled set of tables is never left to answer, though the new limits remain.
bool PupDataBox::pupdb_LoadWith(const pup::Limits& limits) {
    Clear();
    limits_ = limits;
    const bool ok = Read() && CheckMain() && CheckServer() && CheckMind() && CheckPriority() && CheckCase() &&
                    CheckCaseDesc() && CheckFactor();
    if (!ok) Clear();
    return ok;
}

bool PupDataBox::CheckMain() {
    for (uint32_t i = 0; i < mainFile_.dr_GetRecordCount(); ++i) {
        const PupMain* row = mainFile_.bdb_GetRow(i);
        if (row == nullptr) return PupFail("Null Record in PupMain.orv, Index", i);
        pup::MainRow m;
        // Row layout: the id in bytes 0 to 3, the pet name in 4 to 35, the item name in 36 to 67
        // and a 16-bit value at 68.
        m.petId = U32(row->raw, 0);
        PupTextAt(m.petName, row->raw, 4);
        PupTextAt(m.itemName, row->raw, 36);
        m.value = U16(row->raw, 68);
        if (m.petId == 0) return PupFail("Invalid ID in PupMain.orv, Index/PupID", i, m.petId);
        if (!NameOk(m.petName, false)) return PupFail("Invalid PupIDX in PupMain.orv, Index", i);
        if (!NameOk(m.itemName, false)) return PupFail("Invalid ItemIDX in PupMain.orv, Index", i);
        // Repeated ids or names are not rejected; the lookups take the first row that matches, so
        // row order decides between them.
        main_.push_back(m);
    }
    return true;
}

bool PupDataBox::CheckServer() {
    for (uint32_t i = 0; i < serverFile_.dr_GetRecordCount(); ++i) {
        const PupServer* row = serverFile_.bdb_GetRow(i);
        if (row == nullptr) return PupFail("Null Record in PupServer.orv, Index", i);
        pup::ServerRow s;
        PupTextAt(s.petName, row->raw, 0);
        s.minMind = row->raw[32];
        s.maxMind = row->raw[33];
        s.minStress = row->raw[34];
        s.maxStress = row->raw[35];
        if (!NameOk(s.petName, false)) return PupFail("Invalid PupIDX in PupServer.orv, Index", i);
        // The bounds are inclusive: a pet's range may reach the global limits but not pass them.
        // With a global mind range of 0 to 100, a row of 0 to 100 is accepted and a maximum of 101
        // fails the load.
        if (s.minMind < limits_.minMind) return PupFail("Invalid MinMind in PupServer.orv, Index/MinMind", i, s.minMind);
        if (s.maxMind > limits_.maxMind) return PupFail("Invalid MaxMind in PupServer.orv, Index/MaxMind", i, s.maxMind);
        if (s.minStress < limits_.minStress)
            return PupFail("Invalid MinStress in PupServer.orv, Index/MinStress", i, s.minStress);
        if (s.maxStress > limits_.maxStress)
            return PupFail("Invalid MaxStress in PupServer.orv, Index/MaxStress", i, s.maxStress);
        server_.push_back(s);
    }
    return true;
}

bool PupDataBox::CheckMind() {
    for (uint32_t i = 0; i < mindFile_.dr_GetRecordCount(); ++i) {
        const PupMind* row = mindFile_.bdb_GetRow(i);
        if (row == nullptr) return PupFail("Null Record in PupMind.orv, Index", i);
        pup::MindRow m{U32(row->raw, 0), row->raw[4], row->raw[5]};
        // Types 0 to 3 are real; 4 has to stay out of the table because kNoMindType uses it to say
        // that no row contains the mind.
        if (m.mindType > 3) return PupFail("Invalid PupMindType in PupMind.orv, Index", i);
        if (m.minMind < limits_.minMind) return PupFail("Invalid MinMind in PupMind.orv, Index/MinMind", i, m.minMind);
        if (m.maxMind > limits_.maxMind) return PupFail("Invalid MaxMind in PupMind.orv, Index/MaxMind", i, m.maxMind);
        mind_.push_back(m);
    }
    return true;
}

bool PupDataBox::CheckPriority() {
    const uint32_t rows = priorityFile_.dr_GetRecordCount();
    for (uint32_t i = 0; i < rows; ++i) {
        const PupPriority* row = priorityFile_.bdb_GetRow(i);
        if (row == nullptr) return PupFail("Null Record in PupPriority.orv, Index", i);
        pup::PriorityRow p{U32(row->raw, 0), row->raw[4]};
        if (p.priorityType > 4) return PupFail("Invalid PupPriorityType in PupPriority.orv, Index", i);
        // The number may not exceed the count of rows in the table: with five rows, 5 is accepted
        // and 6 is not.
        if (p.priorityNum > rows) return PupFail("Invalid PriorityNum in PupPriority.orv, Index", i);
        priority_.push_back(p);
    }
    return true;
}

bool PupDataBox::CheckCase() {
    for (uint32_t i = 0; i < caseFile_.dr_GetRecordCount(); ++i) {
        const PupCase* row = caseFile_.bdb_GetRow(i);
        if (row == nullptr) return PupFail("Null Record in PupCase.orv, Index", i);
        // The braces fill CaseRow in its declared order, so the case type comes from offset 0 and
        // the mind type from offset 4. Reordering the struct's fields would silently swap them.
        pup::CaseRow c{U32(row->raw, 0), U32(row->raw, 4), row->raw[8]};
        if (c.mindType > 3) return PupFail("Invalid PupMindType in PupCase.orv, Index", i);
        // The case lookup clamps its stress level to these same bounds, so a row outside them
        // could never be chosen.
        if (c.stressNum < limits_.minStress || c.stressNum > limits_.maxStress)
            return PupFail("Invalid StressNum in PupCase.orv, Index/StressNum", i, c.stressNum);
        // Also keeps 41 out of the table, which kNoCase uses as the answer for no case.
        if (c.caseType > pup::kAllCases) return PupFail("Invalid PupCaseType in PupCase.orv, Index", i);
        case_.push_back(c);
    }
    return true;
}

bool PupDataBox::CheckCaseDesc() {
    for (uint32_t i = 0; i < caseDescFile_.dr_GetRecordCount(); ++i) {
        const PupCaseDesc* row = caseDescFile_.bdb_GetRow(i);
        if (row == nullptr) return PupFail("Null Record in PupCaseDesc.orv, Index", i);
        pup::CaseDescRow d;
        d.priorityType = U32(row->raw, 0);
        d.caseType = U32(row->raw, 4);
        PupTextAt(d.petName, row->raw, 8);
        d.aiType = U32(row->raw, 40);
        PupTextAt(d.smInx, row->raw, 44);
        d.scriptValue = U32(row->raw, 76);
        PupTextAt(d.soundFile, row->raw, 80);
        // Splits the rows into two shapes. An idle row (priority 4) must name one case from 0 to
        // 39 and an AI type from 0 to 8. A row of another priority must carry case 40 and AI type
        // 9. So idle rows are picked by their exact case, while the others match whatever case is
        // asked for.
        const bool idle = d.priorityType == pup::kPriorityIdle;
        if (d.priorityType > 4) return PupFail("Invalid PupPriorityType in PupCaseDesc.orv, Index", i);
        if (d.caseType > pup::kAllCases) return PupFail("Invalid PupCaseType in PupCaseDesc.orv, Index", i);
        if (idle && d.caseType == pup::kAllCases)
            return PupFail("Invalid PupCaseType(PPT_Idle & ALL_PUP_CASE) in PupCaseDesc.orv, Index", i);
        if (!idle && d.caseType != pup::kAllCases)
            return PupFail("Invalid PupCaseType(not PPT_Idle & not ALL_PUP_CASE) in PupCaseDesc.orv, Index", i);
        // A dash is allowed in these three columns; as pet name it makes the row fit any pet in
        // pupdb_GetPetActionBundleRoll.
        if (!NameOk(d.petName, true)) return PupFail("Invalid PupIDX in PupCaseDesc.orv, Index", i);
        if (!NameOk(d.smInx, true)) return PupFail("Invalid SM_Inx in PupCaseDesc.orv, Index", i);
        if (!NameOk(d.soundFile, true)) return PupFail("Invalid SoundFile in PupCaseDesc.orv, Index", i);
        if (d.aiType > pup::kAIScript) return PupFail("Invalid PupAIType in PupCaseDesc.orv, Index", i);
        if (idle && d.aiType == pup::kAIScript)
            return PupFail("Invalid PupAIType(PPT_Idle & PAI_SCRIPT) in PupCaseDesc.orv, Index", i);
        if (!idle && d.aiType != pup::kAIScript)
            return PupFail("Invalid PupAIType(not PPT_Idle & not PAI_SCRIPT) in PupCaseDesc.orv, Index", i);
        caseDesc_.push_back(d);
    }
    return true;
}

bool PupDataBox::CheckFactor() {
    for (uint32_t i = 0; i < factorFile_.dr_GetRecordCount(); ++i) {
        const PupFactorCondition* row = factorFile_.bdb_GetRow(i);
        if (row == nullptr) return PupFail("Null Record in PupFactorCondition.orv, Index", i);
        // The value begins at offset 13, straight after the one-byte minus flag, so the record is
        // packed and the number is not aligned.
        pup::FactorRow f{U32(row->raw, 0), U32(row->raw, 4), U32(row->raw, 8), row->raw[12], U32(row->raw, 13)};
        if (f.mindType > 3) return PupFail("Invalid PupMindType in PupFactorCondition.orv, Index", i);
        if (f.conditionType > 16) return PupFail("Invalid PupFactorConditionType in PupFactorCondition.orv, Index", i);
        if (f.factorType > 1) return PupFail("Invalid PupFactorType in PupFactorCondition.orv, Index", i);
        if (f.isMinus > 1) return PupFail("Invalid IsMinus in PupFactorCondition.orv, Index", i);
        // The value is in thousandths of a point, so the span is scaled to match: with mind limits
        // 0 to 100, up to 100000 is accepted, a change across the whole range. The 64-bit
        // arithmetic keeps the product from overflowing and the comparison signed.
        const int64_t span = f.factorType == 1 ? int64_t(limits_.maxMind) - limits_.minMind
                                               : int64_t(limits_.maxStress) - limits_.minStress;
        if (int64_t(f.value) > span * 1000) return PupFail("Invalid Value in PupFactorCondition.orv, Index", i);
        factor_.push_back(f);
    }
    return true;
}

// The 64-bit result holds any 32-bit id and still leaves -1 free to mean not found.
int64_t PupDataBox::pupdb_GetPetID(const char* petName) const {
    for (const pup::MainRow& m : main_)
        if (Same(m.petName, petName)) return m.petId;
    return -1;
}

// The pointer leads into the loaded rows and is good only until the next load clears them.
const char* PupDataBox::pupdb_GetPetName(uint32_t petId) const {
    for (const pup::MainRow& m : main_)
        if (m.petId == petId) return m.petName.s;
    return nullptr;
}

const char* PupDataBox::pupdb_GetPetByItem(const char* itemName) const {
    for (const pup::MainRow& m : main_)
        if (Same(m.itemName, itemName)) return m.petName.s;
    return nullptr;
}

// Goes from item to pet name and then from name to id. If several rows share a pet name, the id is
// that of the first of them, which need not be the item's own row.
int64_t PupDataBox::pupdb_GetPetIDOfItem(const char* itemName) const {
    const char* petName = itemName != nullptr ? pupdb_GetPetByItem(itemName) : nullptr;
    return petName != nullptr ? pupdb_GetPetID(petName) : -1;
}

// The stored value has 16 unsigned bits, so -1 cannot be mistaken for one.
int32_t PupDataBox::pupdb_GetPetValue(const char* petName) const {
    for (const pup::MainRow& m : main_)
        if (Same(m.petName, petName)) return m.value;
    return -1;
}

std::pair<uint8_t, uint8_t> PupDataBox::pupdb_GetMindRange(const char* petName) const {
    for (const pup::ServerRow& s : server_)
        if (Same(s.petName, petName)) return {s.minMind, s.maxMind};
    return {0, 0};
}

std::pair<uint8_t, uint8_t> PupDataBox::pupdb_GetStressRange(const char* petName) const {
    for (const pup::ServerRow& s : server_)
        if (Same(s.petName, petName)) return {s.minStress, s.maxStress};
    return {0, 0};
}

uint32_t PupDataBox::pupdb_GetMindType(uint32_t mind) const {
    for (const pup::MindRow& m : mind_)
        if (m.minMind <= mind && mind <= m.maxMind) return m.mindType;
    return pup::kNoMindType;
}

// Runs through the whole table without a break, so later rows overwrite earlier ones. A row with
// the minus flag and value 1500 gives -1500 thousandths, and Points returns -1.5. Without a match
// the type stays kNoFactor and the change 0.
pup::Factor PupDataBox::pupdb_GetFactor(uint32_t mindType, uint32_t conditionType) const {
    pup::Factor result;
    for (const pup::FactorRow& f : factor_) {
        if (f.mindType != mindType || f.conditionType != conditionType) continue;
        result.type = f.factorType;
        result.thousandths = f.isMinus == 1 ? -int64_t(f.value) : int64_t(f.value);
    }
    return result;
}

uint32_t PupDataBox::pupdb_GetPetActionCase(uint32_t mind, uint32_t stress) const {
    return pupdb_GetPetActionCaseRoll(mind, stress, g_RandomTable.rt_PerMille());
}

// Finds the mind row first, since its type selects the case rows; a mind in no range ends in
// kNoCase before the draw is used.
uint32_t PupDataBox::pupdb_GetPetActionCaseRoll(uint32_t mind, uint32_t stress, uint32_t perMille) const {
    const pup::MindRow* row = nullptr;
    for (const pup::MindRow& m : mind_)
        if (m.minMind <= mind && mind <= m.maxMind) {
            row = &m;
            break;
        }
    if (row == nullptr) return pup::kNoCase;
    // Near stress levels by weights 5, 20, 50, 20, 5; the bounds clamp, so a
    // stress at a bound takes the chances of the levels past it.
    static constexpr uint32_t kCumulative[5] = {5, 25, 75, 95, 100};
    // Only the last two digits of the draw count. The loop takes the first cumulative weight above
    // r: 0 to 4 gives pick 0, 5 to 24 gives 1, 25 to 74 gives 2, 75 to 94 gives 3 and the rest 4.
    // A draw of 380 leaves 80, so pick is 3 and the level is one above the stress.
    const uint32_t r = perMille % 100;
    int pick = 0;
    while (pick < 4 && kCumulative[pick] <= r) ++pick;
    // Signed 64-bit, because stress 0 with pick 0 gives -2, which would wrap to a huge unsigned
    // number and clamp to the wrong end. With a lower bound of 0, stress 0 then stays at level 0
    // for 75 draws in 100.
    int64_t level = int64_t(stress) + pick - 2;
    if (level < limits_.minStress) level = limits_.minStress;
    if (level > limits_.maxStress) level = limits_.maxStress;
    // The level must match a row exactly; a mind type with no row for it gives kNoCase, not the
    // nearest level.
    for (const pup::CaseRow& c : case_)
        if (c.mindType == row->mindType && c.stressNum == level) return c.caseType;
    return pup::kNoCase;
}

const pup::CaseDescRow* PupDataBox::pupdb_GetPetActionBundle(uint32_t priorityType, uint32_t caseType,
                                                             const char* petName) const {
    return pupdb_GetPetActionBundleRoll(priorityType, caseType, petName, g_RandomTable.rt_Million());
}

// Collects the fitting rows, then takes one by the given number. Rows naming the pet and dash rows
// share one pool with equal chances, so a pet's own row does not displace the general ones. With a
// null name only the dash rows fit.
const pup::CaseDescRow* PupDataBox::pupdb_GetPetActionBundleRoll(uint32_t priorityType, uint32_t caseType,
                                                                 const char* petName, uint32_t million) const {
    const char* name = petName != nullptr ? petName : "-";
    std::vector<const pup::CaseDescRow*> found;
    for (const pup::CaseDescRow& d : caseDesc_) {
        if (d.priorityType != priorityType) continue;
        if (d.caseType != caseType && d.caseType != pup::kAllCases) continue;
        if (!Same(d.petName, name) && !IsDash(d.petName)) continue;
        found.push_back(&d);
    }
    // Must come before the modulo, which would otherwise divide by zero.
    if (found.empty()) return nullptr;
    // With three rows found, a number of 7 picks index 1. The result points into caseDesc_ and
    // lasts until the next load.
    return found[million % found.size()];
}
