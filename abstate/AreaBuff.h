#pragma once
// Area buffs: every five seconds an aura's holder gives a sub-state to the
// party members, the spouse or the guild and academy members near the aura's
// caster, and to itself. The scans that pick the receivers live here; the
// elements' routines (AbnormalStateElement.h) call the passes below.
#include <cstdint>

#include "abstate/AbnormalStateDictionary.h"
#include "world/AxialListVisitors.h"

namespace AbnormalStateContainer {

class AbstateElementInObject;

// Party members: the same party handle as given.
class AxialListNearScanParty : public AxialListNearScan {
public:
    explicit AxialListNearScanParty(uint16_t party) : party_(party) {}
    bool alns_ValidObject(OrvelObjectClass::OrvelObject* o) override;

private:
    uint16_t party_;
};

// The spouse: same party handle and the partner's character number.
class AxialListNearScanCoupleParty : public AxialListNearScan {
public:
    AxialListNearScanCoupleParty(uint16_t party, uint32_t partner) : party_(party), partner_(partner) {}
    bool alns_ValidObject(OrvelObjectClass::OrvelObject* o) override;

private:
    uint16_t party_;
    uint32_t partner_;
};

// Guild members, and academy members of the guild's academy.
class AxialListNearScanGuildAcademy : public AxialListNearScan {
public:
    explicit AxialListNearScanGuildAcademy(uint32_t guild) : guild_(guild) {}
    bool alns_ValidObject(OrvelObjectClass::OrvelObject* o) override;

private:
    uint32_t guild_;
};

namespace areabuff {

constexpr uint32_t kLongRestTicks = 6000000;   // about seven days
constexpr uint32_t kLongRestShownMs = 900000000;

// Which client inform a pass sends to its receivers.
enum class InformFlag : uint8_t { Rest = 0, Set = 1 };

// The nearest min(limit, collected) receivers of a sorted scan get the
// sub-state; the dead are skipped and a refused set is skipped silently.
// Answers how many took it.
int Buffing(AxialListNearScan& scan, uint32_t limit, OrvelObjectClass::OrvelObject* caster, uint16_t subIndex,
            uint32_t strength, const AbnormalStateDictionary::AbStateEntry* subEntry, uint32_t extraMs,
            InformFlag flag);

// The passes, run by the elements' routines when an aura's tick is due.
// subs: the element's resolved sub-states (index, entry), five for party and
// couple, one for the academy.
struct SubState {
    uint16_t index = 792;
    const AbnormalStateDictionary::AbStateEntry* entry = nullptr;
};
// The aura row's range (map units) and member limit.
struct Reach {
    uint32_t range = 0;
    uint32_t limit = 0;
};
Reach ReachOf(const AbnormalStateDictionary::AbStateEntry* aura);
void PartyPass(OrvelObjectClass::OrvelObject& holder, OrvelObjectClass::OrvelObject& caster,
               AbstateElementInObject& aura, Reach reach, const SubState* subs);
void CouplePass(OrvelObjectClass::OrvelObject& holder, OrvelObjectClass::OrvelObject& caster,
                AbstateElementInObject& aura, Reach reach, const SubState* subs);
void AcademyPass(OrvelObjectClass::OrvelObject& holder, OrvelObjectClass::OrvelObject& caster,
                 AbstateElementInObject& aura, Reach reach, const SubState& sub);

// The sub-state named by one of a row's fixed-width name fields (a full
// field has no terminator); null when the dictionary has none.
const AbnormalStateDictionary::AbStateEntry* FindByName(const char (&name)[kAbStateNameWidth]);

} // namespace areabuff

} // namespace AbnormalStateContainer
