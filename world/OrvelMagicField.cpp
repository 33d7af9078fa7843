/*
 * Stores a field's setup, mirrors part of it into the brief record and runs its clock. Each
 * routine compares the server tick with the setup: at the end tick the field is unmarked and
 * freed, before it a due pulse goes to the installed MagicFieldPulse. smf_Clear sets an end that
 * has already come, so smf_Set must follow before the next routine.
 */
#include "world/OrvelMagicField.h"

#include "foundation/ServerTick.h"
#include "world/ObjectRoutines.h"
#include "world/OrvelObjectManager.h"

namespace OrvelObjectClass {

void OrvelMagicField::so_mgcfld_FirstTickDelay() { nextTick_ = ServerTick::Now() + firstTickDelay_; }

void OrvelMagicField::smf_Clear(uint32_t now) {
    setup_ = Setup{};
    setup_.endTick = now;
    so_SetMode(1);
}

void OrvelMagicField::smf_Set(const Setup& s) {
    setup_ = s;
    uint8_t* b = record_.bytes();
    BriefRecord::Put16(b, BriefRecord::MagicField::kHandle, so_OwnHandle());
    BriefRecord::Put16(b, BriefRecord::MagicField::kCaster, s.owner);
    BriefRecord::Put16(b, BriefRecord::MagicField::kSkillID, s.skillId);
    BriefRecord::Put16(b, BriefRecord::MagicField::kHalfArea, s.radius);
}

// The handle upkeep of every routine, then the clock. A field never stops
// the round's walk: one without its skill simply does not pulse.
bool OrvelMagicField::so_Routine(OrvelObjectEachList* list, uint16_t index) {
    (void)list;
    const ObjectHandle h = so_RemakeHandle(index);
    if (h != so_OwnHandle()) RoutineAccess::SetHandle(*this, h);
    const uint32_t now = ServerTick::Now();
    if (now >= setup_.endTick) {
        if (so_IsMarked()) so_Unmark(0, true, 3);
        g_OrvelObjectManager.som_FreeObject(so_OwnHandle(), 0, 15);
        return true;
    }
    // The due tick moves on by one interval, not to now: with nextPulse 100 and interval 10, a
    // round at 125 leaves 110, still due next round.
    if (now > setup_.nextPulse) {
        setup_.nextPulse += setup_.interval;
        if (setup_.skill != nullptr && setup_.pulses && smf_HasOwner()) MagicFieldPulse::Get().mfp_Pulse(*this);
    }
    return true;
}

} // namespace OrvelObjectClass
