/*
 * Loads the passive skill rows, indexes them by ID and links the set-abstate rows of successive
 * skill steps. The order matters: index names enter the shared dictionary first, because the
 * special skill and the links are then found by name through it. The lookup tables hold pointers
 * into the loaded boxes and into the entry vector, so neither may be resized or reloaded without
 * building again. Failures travel up as a text, which only the outer load turns into a fatal exit.
 */
#include "combat/PassiveDataBox.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "combat/SkillNames.h"
#include "foundation/AssertClass.h"
#include "foundation/CallTrace.h"
#include "server/StartupLoad.h"

PassiveDataBox g_PassiveDataBox;

namespace {

constexpr const char* kLoad = "PassiveDataBox::pdb_Load";

template <class Row>
std::string Name(const Row* row, size_t offset) {
    const char* p = reinterpret_cast<const char*>(row->raw + offset);
    // The length is capped at the column width, so a name that fills its column without a
    // terminator is still read within bounds.
    return std::string(p, strnlen(p, SkillDataBoxNames::kNameWidth));
}

uint16_t IdOf(const PassiveSkill* row) {
    uint16_t id;
    std::memcpy(&id, row->raw, 2);
    return id;
}

// The passive ID under a name of kind 1; -1 otherwise.
int32_t PassiveId(const std::string& name) {
    // A name that exists under another kind also answers -1, so an active skill cannot pass for a
    // passive.
    const int32_t v = SkillDataBoxNames::FindField(name.c_str());
    return v >= 0 && SkillDataBoxNames::KindOf(v) == SkillDataBoxNames::kPassive ? SkillDataBoxNames::IDOf(v) : -1;
}

} // namespace

void PassiveDataBox::pdb_Load() {
    FUNCTION_TRACE("PassiveDataBox::pdb_Load");
    if (const char* stop = pdb_TryLoad()) g_Assert.ac_AssertExit(stop);
}

const char* PassiveDataBox::pdb_TryLoad() {
    FUNCTION_TRACE("PassiveDataBox::pdb_Load");
    if (!startup::ReadTable(passive_, "PassiveSkill.orv") ||
        !startup::ReadTable(setAbstate_, "PSkillSetAbstate.orv"))
        return "BinaryDataBox<T>::bdb_ReadData";
    return Build();
}

const char* PassiveDataBox::Build() {
    // The fallback row is all zero except for ID 0xFFFF and nine 32-bit values of 1000, at offsets
    // 106, 110 and so on to 138.
    defaultRow_ = PassiveSkill{};
    const uint16_t none = 0xFFFF;
    std::memcpy(defaultRow_.raw, &none, 2);
    for (size_t at = 106; at <= 138; at += 4) {
        const int32_t thousand = 1000;
        std::memcpy(defaultRow_.raw + at, &thousand, 4);
    }

    const uint32_t count = passive_.dr_GetRecordCount();
    uint32_t highest = 0;
    for (uint32_t i = 0; i < count; ++i) highest = std::max<uint32_t>(highest, IdOf(passive_.bdb_GetRow(i)));
    // One slot per ID up to the highest, null where no row has that ID. Highest is 32 bits wide,
    // so ID 65535 gives 65536 slots instead of wrapping to 0.
    byId_.assign(count == 0 ? 0 : highest + 1, nullptr);

    for (uint32_t i = 0; i < count; ++i) {
        // The weapon tables' zero columns: the rows are ours to adjust once.
        auto* row = const_cast<PassiveSkill*>(passive_.bdb_GetRow(i));
        const uint16_t id = IdOf(row);
        if (byId_[id] != nullptr) {
            g_Assert.ac_AssertFail("PassiveDataBox::pdb_Load : Dublicate id", int(id));
            return kLoad;
        }
        byId_[id] = row;
        std::memset(row->raw + 102, 0, 4);
        std::memset(row->raw + 150, 0, 4);
        if (!SkillDataBoxNames::EnterField(reinterpret_cast<const char*>(row->raw + kInxName), id,
                                           SkillDataBoxNames::kPassive)) {
            g_Assert.ac_AssertFail("PassiveDataBox::pdb_Load : Fail to alloc memory", int(id));
            return kLoad;
        }
    }

    const int32_t love = PassiveId("PowerofLove01");
    if (love < 0) {
        g_Assert.ac_AssertFail("PassiveDataBox::sdb_MakeSpecialSkill : Invalid Skill", "PowerofLove01");
        return "PassiveDataBox::sdb_MakeSpecialSkill";
    }
    powerOfLove_ = uint16_t(love);

    const uint32_t sets = setAbstate_.dr_GetRecordCount();
    // Sized once before linking: prev and next point into this vector, and growing it later would
    // leave them dangling.
    setEntries_.assign(sets, SetAbstateEntry{});
    for (uint32_t i = 0; i < sets; ++i) {
        const PSkillSetAbstate* row = setAbstate_.bdb_GetRow(i);
        const std::string name = Name(row, 0);
        const int32_t id = PassiveId(name);
        if (id < 0) {
            g_Assert.ac_AssertFail("PassiveDataBox::sdb_MakeSpecialSkill : Invalid Skill", name.c_str());
            return "PassiveDataBox::sdb_MakeSpecialSkill";
        }
        // The name is known but no row here has its ID. The entry keeps its null row, which the
        // searches skip.
        if (uint32_t(id) >= byId_.size() || byId_[uint32_t(id)] == nullptr) continue;
        SetAbstateEntry& e = setEntries_[i];
        e.id = uint16_t(id);
        e.row = row;
        const std::string prevName = Name(byId_[uint32_t(id)], kPrevStep);
        // A dash in the previous-step column marks the first step of a chain.
        if (prevName == "-") continue;
        const int32_t prev = PassiveId(prevName);
        if (prev < 0) {
            g_Assert.ac_AssertFail("PassiveDataBox::sdb_MakeSpecialSkill : Invalid Skill", prevName.c_str());
            return "PassiveDataBox::sdb_MakeSpecialSkill";
        }
        // Only entries already filled can match, so a link forms when the previous step's row
        // stands earlier in the table. With several rows for that step, the first one is linked.
        for (SetAbstateEntry& other : setEntries_)
            if (other.row != nullptr && other.id == uint16_t(prev)) {
                e.prev = &other;
                other.next = &e;
                break;
            }
    }
    return nullptr;
}

const PassiveDataBox::SetAbstateEntry* PassiveDataBox::pdb_FirstSetAbstate(uint16_t id) const {
    // The null-row test keeps skipped entries, whose ID is still 0xFFFF, from matching a search
    // for 0xFFFF.
    for (const SetAbstateEntry& e : setEntries_)
        if (e.row != nullptr && e.id == id) return &e;
    return nullptr;
}
