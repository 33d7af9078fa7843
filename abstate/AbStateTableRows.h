#pragma once
// Rows of the binary tables of abnormal states. Names are NUL-padded and may
// fill their field without a terminator.
#include <cstddef>
#include <cstdint>

#include "foundation/TableCatalogue.h"

constexpr int kAbStateNameWidth = 32;
constexpr int kAbStatePartyNames = 5;
constexpr int kSubAbStateArguments = 4;

// One state: "AbState.orv". Columns the server does not use stay as bytes.
struct ZONE_PACKED AbnormalStateInfo {
    ORV_TABLE("AbState.orv");
    uint16_t ID;
    char InxName[kAbStateNameWidth];
    uint32_t AbStateIndex; // below 792
    uint8_t unused38[5];
    uint8_t CureLevel; // a cure of at least this level ends the state
    char PartyState[kAbStatePartyNames][kAbStateNameWidth];
    uint32_t PartyRange;
    uint32_t PartyMemberLimit;
    char SubAbState[kAbStateNameWidth];
    uint32_t StateKind; // 1 good
    uint32_t ResistType;
    uint32_t SaveType; // key of AbStateSaveTypeInfo
    char MainStateInx[kAbStateNameWidth]; // "-" for none
    uint8_t StackLimit; // 0 no stacking
};
ORV_CHECK_ROW(AbnormalStateInfo);
static_assert(offsetof(AbnormalStateInfo, CureLevel) == 43 && offsetof(AbnormalStateInfo, PartyRange) == 204 &&
              offsetof(AbnormalStateInfo, SubAbState) == 212 && offsetof(AbnormalStateInfo, MainStateInx) == 256);

// Which copies of the character keep a state.
struct ZONE_PACKED AbStateSaveTypeInfo {
    ORV_TABLE("AbStateSaveTypeInfo.orv");
    uint32_t SaveType;
    uint8_t KeepOnZoneChange;
    uint8_t KeepOverDeath;
    uint8_t SaveToDatabase;
};
ORV_CHECK_ROW(AbStateSaveTypeInfo);

struct ZONE_PACKED SubAbStateArgumentField {
    uint32_t key;
    int32_t value;
};

// One strength of a sub-state: "SubAbState.orv".
struct ZONE_PACKED SubAbStateInfo {
    ORV_TABLE("SubAbState.orv");
    static constexpr uint32_t kEveryStrength = 999;

    uint16_t ID;
    char InxName[kAbStateNameWidth];
    uint32_t Strength; // up to 40, or kEveryStrength
    uint32_t Type;     // picks the actor; 120 and more take the base actor
    uint8_t Grade;
    uint32_t KeepTime; // ms
    SubAbStateArgumentField Argument[kSubAbStateArguments];
};
ORV_CHECK_ROW(SubAbStateInfo);
static_assert(offsetof(SubAbStateInfo, KeepTime) == 43 && offsetof(SubAbStateInfo, Argument) == 47);
