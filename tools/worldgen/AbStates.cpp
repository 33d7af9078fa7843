/*
 * Builds three tables and writes them to one output: save types, then sub-states, then states.
 * Helpers start from zeroed rows and fill in the columns that are set. A state points to its
 * sub-state by name, not by ID, so the text given to State must equal the text given to Sub.
 * Several sub-state rows may share one name and differ in strength, which is how one state gets
 * several levels. A few states are then adjusted by their position in the list before writing.
 */
#include "tools/worldgen/AbStates.h"

#include <cstring>
#include <initializer_list>
#include <vector>

#include "abstate/AbStateTableRows.h"

namespace worldgen {

namespace {

// Save type keys.
constexpr uint32_t kNotKept = 0, kKeptAlive = 1, kKeptAlways = 2;

// Clearing first leaves zeros after a short name. A name that fills the whole field is stored
// without a terminating zero, and a longer one is cut.
void SetStateName(char (&field)[kAbStateNameWidth], const char* text) {
    memset(field, 0, sizeof field);
    memcpy(field, text, strnlen(text, sizeof field));
}

AbStateSaveTypeInfo SaveType(uint32_t key, uint8_t zoneChange, uint8_t death, uint8_t database) {
    return AbStateSaveTypeInfo{key, zoneChange, death, database};
}

struct Arg {
    uint32_t key;
    int32_t value;
};

// Arguments take the slots from 0 in list order and the rest stay zero, so the list must fit the
// row's Argument array.
SubAbStateInfo Sub(uint16_t id, const char* name, uint32_t strength, uint32_t type, uint8_t grade, uint32_t keepMs,
                   std::initializer_list<Arg> args) {
    SubAbStateInfo row{};
    row.ID = id;
    SetStateName(row.InxName, name);
    row.Strength = strength;
    row.Type = type;
    row.Grade = grade;
    row.KeepTime = keepMs;
    int i = 0;
    for (const Arg& a : args) row.Argument[i++] = {a.key, a.value};
    return row;
}

// The "-" entries stand for no party state and no main state; a state that needs party entries has
// them overwritten after it is built.
AbnormalStateInfo State(const SampleAbState& s, const char* sub, uint32_t kind, uint32_t saveType) {
    AbnormalStateInfo row{};
    row.ID = s.id;
    SetStateName(row.InxName, s.name);
    row.AbStateIndex = s.index;
    row.CureLevel = 1;
    for (auto& party : row.PartyState) SetStateName(party, "-");
    SetStateName(row.SubAbState, sub);
    row.StateKind = kind;
    row.SaveType = saveType;
    SetStateName(row.MainStateInx, "-");
    return row;
}

} // namespace

void WriteAbStateTables(TableOut& out) {
    using namespace abstates;
    // Argument keys: 1-4 parameter changes, 17 charges, 26 tick period (ms),
    // 27 damage a tick.
    std::vector<SubAbStateInfo> subs;
    // ID and strength rise together: s = 2 gives ID 2, strength 2 and a change of 20. The cast is
    // needed because braces refuse an unsigned to signed narrowing.
    for (uint32_t s = 1; s <= 3; ++s) subs.push_back(Sub(uint16_t(s), "SubPowerUp", s, 0, 1, 60000, {{1, int32_t(10 * s)}}));
    subs.push_back(Sub(4, "SubSlow", SubAbStateInfo::kEveryStrength, 0, 2, 10000, {{2, -20}}));
    // IDs go on from 4, so these are 5 and 6, with 15 and 30 damage a tick. Keeping 12000 ms at
    // 2000 ms a tick spans six periods.
    for (uint32_t s = 1; s <= 2; ++s)
        subs.push_back(Sub(uint16_t(4 + s), "SubPoison", s, 22, 3, 12000, {{26, 2000}, {27, int32_t(15 * s)}}));
    subs.push_back(Sub(7, "SubShield", SubAbStateInfo::kEveryStrength, 16, 4, 30000, {{17, 500}}));
    // IDs 8 to 10 with changes of 5, 10 and 15, one row for each strength up to the stack limit
    // set below.
    for (uint32_t s = 1; s <= 3; ++s) subs.push_back(Sub(uint16_t(7 + s), "SubRage", s, 0, 5, 20000, {{3, int32_t(5 * s)}}));
    // No arguments: the aura changes no parameter itself, and its state row names the member state
    // that does.
    subs.push_back(Sub(11, "SubPartyGuard", SubAbStateInfo::kEveryStrength, 0, 6, 600000, {}));
    subs.push_back(Sub(12, "SubGuard", SubAbStateInfo::kEveryStrength, 0, 7, 5000, {{4, 30}}));
    subs.push_back(Sub(13, "SubBlessing", SubAbStateInfo::kEveryStrength, 0, 8, 3600000, {{1, 5}}));
    subs.push_back(Sub(14, "SubArrivalProtect", SubAbStateInfo::kEveryStrength, 0, 9, 10000, {}));
    subs.push_back(Sub(15, "SubEventBonus", SubAbStateInfo::kEveryStrength, 0, 10, 3600000, {{1, 5}}));
    subs.push_back(Sub(16, "SubReflect", SubAbStateInfo::kEveryStrength, 0, 11, 600000, {{61, kReflectPerMille}}));
    subs.push_back(Sub(17, "SubOperatorHide", SubAbStateInfo::kEveryStrength, 0, 12, 600000, {}));
    subs.push_back(Sub(18, "SubKnockBack", SubAbStateInfo::kEveryStrength, 0, 13, 1000, {}));
    subs.push_back(Sub(19, "SubGTObserver", SubAbStateInfo::kEveryStrength, 0, 14, 3600000, {}));
    subs.push_back(Sub(20, "SubGTDoubleScore", SubAbStateInfo::kEveryStrength, 0, 15, 60000, {}));
    subs.push_back(Sub(21, "SubMarried", SubAbStateInfo::kEveryStrength, 0, 16, 3600000, {}));
    subs.push_back(Sub(22, "SubWeddingA", SubAbStateInfo::kEveryStrength, 0, 17, 3600000, {}));
    subs.push_back(Sub(23, "SubWeddingB", SubAbStateInfo::kEveryStrength, 0, 18, 3600000, {}));

    // The order matters, because entries 1, 4 and 5 are changed by index below. Add new states at
    // the end, or adjust those indices.
    std::vector<AbnormalStateInfo> states = {
        State(kBuff, "SubPowerUp", 1, kKeptAlive),
        State(kDebuff, "SubSlow", 0, kNotKept),
        State(kPoison, "SubPoison", 4, kNotKept),
        State(kShield, "SubShield", 1, kKeptAlive),
        State(kStacking, "SubRage", 1, kNotKept),
        State(kAura, "SubPartyGuard", 1, kNotKept),
        State(kAuraMember, "SubGuard", 1, kNotKept),
        State(kKeptOverDeath, "SubBlessing", 1, kKeptAlways),
        State(kArrival, "SubArrivalProtect", 1, kNotKept),
        State(kEventBonus, "SubEventBonus", 1, kNotKept),
        State(kReflect, "SubReflect", 1, kNotKept),
        State(kOperatorHidden, "SubOperatorHide", 1, kNotKept),
        State(kKnockBack, "SubKnockBack", 0, kNotKept),
        State(kTournamentObserver, "SubGTObserver", 1, kNotKept),
        State(kTournamentMark, "SubGTDoubleScore", 1, kNotKept),
        State(kMarried, "SubMarried", 1, kNotKept),
        State(kWeddingA, "SubWeddingA", 1, kNotKept),
        State(kWeddingB, "SubWeddingB", 1, kNotKept),
    };
    states[1].ResistType = 2;
    // Entry 4 is kStacking; its limit of 3 matches the three SubRage rows, so raising it calls for
    // more rows.
    states[4].StackLimit = 3;
    // Entry 5 is kAura. The reference holds only while the vector does not grow, so add no states
    // after this point.
    AbnormalStateInfo& aura = states[5];
    for (auto& party : aura.PartyState) SetStateName(party, kAuraMember.name);
    aura.PartyRange = 500;
    aura.PartyMemberLimit = 8;

    // The flags after the key are zone change, death and database: kKeptAlive clears only the one
    // for death, while kKeptAlways sets all three.
    Write<AbStateSaveTypeInfo>(out, {SaveType(kNotKept, 0, 0, 0), SaveType(kKeptAlive, 1, 0, 1),
                                     SaveType(kKeptAlways, 1, 1, 1)});
    Write<SubAbStateInfo>(out, subs);
    Write<AbnormalStateInfo>(out, states);
}

} // namespace worldgen
