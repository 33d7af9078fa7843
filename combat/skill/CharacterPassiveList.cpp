/*
 * Records which passives a character has learned and turns them into parameters and event-driven
 * states. Learning goes through psl_Store, which sets a bit and then files the passive's
 * set-abstate entry, if it has one. The two stores serve different readers: cpl_RecalcParam and
 * the precondition check go by the bits, while cpl_Walk goes by the entry list and its order. The
 * entries belong to the passive data box and are held here as plain pointers, so that table must
 * outlive the list.
 */
#include "combat/skill/CharacterPassiveList.h"

#include <cstring>

#include "foundation/AssertClass.h"
#include "foundation/CallTrace.h"
#include "foundation/DataBoxRows.h"
#include "combat/SkillNames.h"
#include "player/Parameter.h"

namespace {

constexpr const char* kInvalid = "CharacterPassiveList::cpl_Store : Invalid passive";

// Copying bytes allows columns at unaligned offsets, such as the 32-bit one at 218, where a direct
// pointer cast would be undefined.
template <class T, class Row>
T Read(const Row* row, size_t at) {
    T v;
    std::memcpy(&v, reinterpret_cast<const uint8_t*>(row) + at, sizeof v);
    return v;
}

// Rate and additive weapon columns by hand flag and weapon type.
struct WeaponColumns {
    size_t rate, add;
};
// In each pair the additive column lies 48 bytes after the rate column. A weapon type not listed
// for its hand flag falls through to the pair 102 and 150: type 5 gives 122 and 170 with flag 0,
// but the fallback with flag 1.
WeaponColumns ColumnsFor(uint8_t hand, int32_t type) {
    switch (hand) {
    case 0:
        switch (type) {
        case 1: return {106, 154};
        case 5: return {122, 170};
        case 13: return {110, 158};
        case 17: return {146, 194};
        case 18: return {142, 190};
        default: break;
        }
        break;
    case 1:
        switch (type) {
        case 2: return {126, 174};
        case 3: return {138, 186};
        case 4: return {118, 166};
        case 10: return {130, 178};
        case 11: return {134, 182};
        case 17: return {146, 194};
        case 18: return {142, 190};
        case 21: return {114, 162};
        default: break;
        }
        break;
    default: break;
    }
    return {102, 150};
}

} // namespace

namespace passive_row {
int32_t Condition(const PSkillSetAbstate* row) { return Read<int32_t>(row, 32); }
uint16_t Rate(const PSkillSetAbstate* row) { return Read<uint16_t>(row, 36); }
// A name may fill all 32 bytes without a terminator, so the buffer has a 33rd byte for it. The
// answer points into the caller's buffer.
const char* AbstateName(const PSkillSetAbstate* row, char (&out)[33]) {
    std::memcpy(out, row->raw + 38, 32);
    out[32] = 0;
    return out;
}
uint8_t Strength(const PSkillSetAbstate* row) { return row->raw[70]; }
} // namespace passive_row

CharacterPassiveList::CharacterPassiveList() { std::memset(bits_, 0, sizeof bits_); }

void CharacterPassiveList::cpl_Clear() {
    std::memset(bits_, 0, sizeof bits_);
    setAbstate_.clear();
}

bool CharacterPassiveList::cpl_PreSkillCheck(const char* name, size_t width) const {
    // An empty field or a lone dash means no requirement. The width is tested before the second
    // character so that a one-byte field is not read past its end.
    if (name == nullptr || width == 0 || name[0] == '\0' || (name[0] == '-' && (width == 1 || name[1] == '\0')))
        return true;
    const int32_t value = SkillDataBoxNames::FindField(name, width);
    // An unknown name gives -1 and must be refused before decoding, since its low bits would read
    // as ID 65535. Passive 300 is stored as 65836, which splits back into kind 1 and ID 300.
    return value >= 0 && SkillDataBoxNames::KindOf(value) == SkillDataBoxNames::kPassive &&
           cpl_IsLearned(SkillDataBoxNames::IDOf(value));
}

bool CharacterPassiveList::psl_Store(uint16_t id) {
    FUNCTION_TRACE("CharacterPassiveList::psl_Store");
    if (id >= kBitCount) {
        g_Assert.ac_AssertFail(kInvalid, int(id));
        return false;
    }
    // ID 300 lands in byte 37, bit 4. The range check above keeps the index inside the 125 bytes.
    bits_[id / 8] |= uint8_t(1u << (id % 8));
    cpl_StoreSetAbstateList(id);
    return true;
}

void CharacterPassiveList::psl_Store(const uint8_t* body, int n) {
    FUNCTION_TRACE("CharacterPassiveList::psl_Store");
    if (body == nullptr || n < 2) return;
    uint16_t count;
    std::memcpy(&count, body, 2);
    // The count comes from the record, so it is capped by the bytes present: with n = 10 and a
    // count of 6, only 4 IDs are read. An odd last byte is ignored.
    const int held = (n - 2) / 2;
    if (count > held) {
        g_Assert.ac_AssertFail("CharacterPassiveList::psl_Store : Short record", int(count));
        count = uint16_t(held);
    }
    for (int i = 0; i < count; ++i) {
        uint16_t id;
        std::memcpy(&id, body + 2 + 2 * i, 2);
        // Stored IDs add to what is already learned, and an ID out of range is skipped without
        // stopping the rest.
        psl_Store(id);
    }
}

void CharacterPassiveList::cpl_StoreSetAbstateList(uint16_t id) {
    const PassiveDataBox::SetAbstateEntry* e = g_PassiveDataBox.pdb_FirstSetAbstate(id);
    if (e == nullptr) return;
    // Only the direct predecessor is removed, and the new entry goes to the end of the list rather
    // than into the old place. The loop must stop after the erase, because its iterator is no
    // longer valid.
    if (e->prev != nullptr) {
        const uint16_t prev = e->prev->id;
        for (auto it = setAbstate_.begin(); it != setAbstate_.end(); ++it)
            if ((*it)->id == prev) {
                setAbstate_.erase(it);
                break;
            }
    }
    // Learning the same passive twice (a book read again) keeps one node.
    for (const auto* node : setAbstate_)
        if (node == e) return;
    setAbstate_.push_back(e);
}

void CharacterPassiveList::cpl_Unlearn(uint16_t id) {
    if (id >= kBitCount) {
        g_Assert.ac_AssertFail(kInvalid, int(id));
        return;
    }
    bits_[id / 8] &= uint8_t(~(1u << (id % 8)));
}

std::vector<uint16_t> CharacterPassiveList::cpl_LearnedIDs() const {
    std::vector<uint16_t> out;
    for (uint16_t id = 0; id < kBitCount; ++id)
        if (cpl_IsLearned(id)) out.push_back(id);
    return out;
}

void CharacterPassiveList::cpl_RecalcParam(Parameter::Container& c, const ItemInfo* weapon) const {
    FUNCTION_TRACE("CharacterPassiveList::cpl_RecalcParam");
    using namespace Parameter;
    Cluster& add = c.cluster[PassiveAdd];
    Cluster& mul = c.cluster[PassiveMul];
    // Columns are assigned, not summed, and a zero column leaves the container's value alone. If
    // IDs 10 and 11 both fill a column, 11 wins; if 11 has zero there, the value of 10 stays.
    for (uint16_t id = 0; id < kBitCount; ++id) {
        if (!cpl_IsLearned(id)) continue;
        const PassiveSkill* row = g_PassiveDataBox.pdb_FindPassive(id);
        auto i32 = [row](size_t at) { return Read<int32_t>(row, at); };
        auto u16 = [row](size_t at) { return Read<uint16_t>(row, at); };

        if (i32(66) != 0 && weapon != nullptr) {
            const WeaponColumns col = ColumnsFor(uint8_t(weapon->raw[122] & 1), Read<int32_t>(weapon, 232));
            const int32_t type = Read<int32_t>(weapon, 232);
            // Weapon types 3 and 11 feed the MA sum, all others the WC sum.
            const int kind = type == 3 || type == 11 ? MASumValue : WCSumValue;
            if (i32(col.add) != 0) add[kind] = i32(col.add);
            // The column holds a per-mille bonus over the neutral 1000, so 150 becomes 1150.
            // Columns 218 and 222 below already hold the full rate and are stored as they are.
            if (i32(col.rate) != 0) mul[kind] = i32(col.rate) + 1000;
        }
        if (i32(198) != 0) add[Rate21] = i32(198);
        if (i32(202) != 0) add[TB] = i32(202);
        if (i32(214) != 0) add[INT] = i32(214);
        // A zero rate would zero the kind: it counts as unset, like 1000.
        if (i32(218) != 0 && i32(218) != 1000) mul[22] = i32(218);
        if (u16(222) != 0) mul[33] = u16(222);
        if (i32(206) != 0) add[MaxSP] = i32(206);
        // Both halves of a condition must be set; one without the other is skipped. The passive's
        // ID is the key under which the values are entered.
        if (u16(232) != 0 && u16(234) != 0)
            for (int k : {CondWCmin, CondWCmax, CondMAmin, CondMAmax})
                c.condition[k].cbcp_Set(int16_t(id), u16(234), u16(232));
        if (u16(236) != 0 && u16(238) != 0)
            for (int k : {CondAC, CondMR}) c.condition[k].cbcp_Set(int16_t(id), u16(238), u16(236));
        if (u16(240) != 0) c.condition[CondTB].cbcp_Set(int16_t(id), 1000, u16(240));
        if (u16(242) != 0) c.PassiveHealRate = u16(242);
        if (u16(244) != 0) c.PassiveKeepTimeRate = u16(244);
        if (u16(246) != 0) c.PassiveCriticalDamage = u16(246);
        if (i32(210) != 0) add[MaxLP] = i32(210);
        // Zero and negative bonuses are ignored, so these columns can only raise the rate: 50
        // gives 1050 for minimum and maximum alike.
        if (i32(224) > 0) mul[WCmin] = mul[WCmax] = 1000 + i32(224);
        if (i32(228) > 0) mul[MAmin] = mul[MAmax] = 1000 + i32(228);
        if (u16(252) != 0) c.PassiveDamageReduction = u16(252);
    }
}

int CharacterPassiveList::cpl_Walk(int condition, const WalkHooks& hooks) const {
    int set = 0;
    for (const PassiveDataBox::SetAbstateEntry* node : setAbstate_) {
        if (node->row == nullptr) {
            g_Assert.ac_AssertFail("CharacterPassiveList::cpl_SetAbstate : INVALID PSkillSetAbstate Data", int(node->id));
            break;
        }
        // Entries of other conditions are passed over, whereas a failure below ends the whole
        // walk, so list order decides which states get a chance.
        if (passive_row::Condition(node->row) != condition) continue;
        if (hooks.precondition && !hooks.precondition()) break;
        // With a rate of 250, rolls 0 to 249 succeed and 250 ends the walk; a rate of 1000 always
        // succeeds. The roll and set hooks have no null test, so callers must supply both.
        if (hooks.roll() >= passive_row::Rate(node->row)) break;
        char name[33];
        if (!hooks.set(passive_row::AbstateName(node->row, name), passive_row::Strength(node->row))) break;
        ++set;
    }
    return set;
}
