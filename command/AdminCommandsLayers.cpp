// Operator commands that move the operator between the layers (dimensions)
// of his map, and read or set the mood of a player's pet.
#include "command/AdminCommandSupport.h"
#include "combat/CombatService.h"
#include "foundation/CallTrace.h"
#include "mob/PetSystem.h"
#include "mob/PupDataBox.h"
#include "world/OrvelObjectManager.h"
#include "world/OrvelPet.h"
#include "world/OrvelPlayer.h"

using OrvelObjectClass::OrvelObject;
using namespace admincmd;

namespace {

// The master of the pet the operator has selected, or null after the
// refusal that tells why ("GetPetTendency" or "SetPetTendency").
OrvelObjectClass::OrvelPlayer* LayerPetMaster(OrvelObject& player, const char* verb) {
    // The checks run from the target outwards, and each refusal sends its own reply. Callers
    // therefore just return on null and add no message.
    OrvelObject* target = combat::ObjectOps::Of(player).so_GetTarget(player);
    if (target == nullptr) {
        Say(player, "%s : No Target", verb);
        return nullptr;
    }
    if (target->so_ObjectType() != ObjectKind::Pet) {
        Say(player, "%s : Target is not Pet", verb);
        return nullptr;
    }
    // static_cast does not test the type, so the Pet check above must stay before it.
    OrvelObjectClass::OrvelPlayer* master = pets::spt_GetMaster(*static_cast<OrvelObjectClass::OrvelPet*>(target));
    if (master == nullptr) {
        Say(player, "%s : No Target's Master", verb);
        return nullptr;
    }
    // The pointer already has the player type, but the object's own kind decides whether the
    // caller may use it.
    if (master->so_ObjectType() != ObjectKind::Player) {
        Say(player, "%s : Target's Master is not Player", verb);
        return nullptr;
    }
    return master;
}

} // namespace

void AmpersandCommand::ac_MoveLayer(uint16_t, OrvelObject& player, int, AmpArgs& args) {
    FUNCTION_TRACE("AmpersandCommand::ac_MoveLayer");
    const int32_t a = ac_Scanf(args[0]), b = ac_Scanf(args[1]);
    // A value above 1 in either place ends the command without a reply, so 2 0 moves nobody.
    if (a > 1 || b > 1) return;
    // Only from the common world, never in a mini house: the move's own guards.
    player.so_EnterDimension(uint32_t(a), uint32_t(b));
}

void AmpersandCommand::ac_MoveOtherLayer(uint16_t, OrvelObject& player, int, AmpArgs& args) {
    FUNCTION_TRACE("AmpersandCommand::ac_MoveOtherLayer");
    OrvelObjectClass::OrvelPlayer* other = g_OrvelObjectManager.som_FindPlayer(uint32_t(ac_Scanf(args[0])));
    if (other == nullptr) return;
    uint32_t first = 0, second = 0;
    // Only the pair of layer numbers is taken from the other player. His map and position are not
    // looked at, so the operator is not brought to his side.
    other->so_GetDimension(&first, &second);
    player.so_MoveToDimension(first, second);
}

void AmpersandCommand::ac_GetPetInfo(uint16_t, OrvelObject& player, int, AmpArgs&) {
    FUNCTION_TRACE("AmpersandCommand::ac_GetPetInfo");
    OrvelObjectClass::OrvelPlayer* master = LayerPetMaster(player, "GetPetTendency");
    pets::PetTendency mood;
    if (master == nullptr || !pets::sp_PetTendency(*master, &mood)) return;
    // Mind and stress are held in thousandths: a stored 12345 is shown as 12.3.
    Say(player, "Target Info (PetNo : %d) (Mind : %.1lf) (Stress : %.1lf)", int(mood.petId), mood.mind / 1000.0,
        mood.stress / 1000.0);
}

void AmpersandCommand::ac_SetPetInfo(uint16_t, OrvelObject& player, int, AmpArgs& args) {
    FUNCTION_TRACE("AmpersandCommand::ac_SetPetInfo");
    OrvelObjectClass::OrvelPlayer* master = LayerPetMaster(player, "SetPetTendency");
    pets::PetTendency before;
    if (master == nullptr || !pets::sp_PetTendency(*master, &before)) return;
    // Typed values are in the stored thousandths, not in the units of the replies: typing 50000
    // shows later as 50.0. The limits are compared, and printed on refusal, in thousandths too.
    const int32_t mind = ac_Scanf(args[0]), stress = ac_Scanf(args[1]);
    const pup::Limits& bounds = g_PupDataBox.pupdb_Limits();
    // Both ranges are checked before anything is written, so a bad stress value leaves the mind
    // unchanged as well. The limits themselves are allowed.
    if (mind < bounds.minMind || mind > bounds.maxMind) {
        Say(player, "SetPetTendency : Mind Range Over ( %d ~ %d )", int(bounds.minMind), int(bounds.maxMind));
        return;
    }
    if (stress < bounds.minStress || stress > bounds.maxStress) {
        Say(player, "SetPetTendency : Stress Range Over ( %d ~ %d )", int(bounds.minStress), int(bounds.maxStress));
        return;
    }
    Say(player, "Target Info From (PetNo : %d) (Mind : %.1lf) (Stress : %.1lf)", int(before.petId),
        before.mind / 1000.0, before.stress / 1000.0);
    // The casts to unsigned rely on the range checks above. The old values were sent before this
    // call, because it replaces them.
    pets::sp_SetPetTendency(*master, uint32_t(mind), uint32_t(stress));
    pets::PetTendency after;
    // Read back instead of repeating the typed numbers, so the reply shows what the pet system now
    // holds.
    pets::sp_PetTendency(*master, &after);
    Say(player, "Target Info To   (PetNo : %d) (Mind : %.1lf) (Stress : %.1lf)", int(after.petId),
        after.mind / 1000.0, after.stress / 1000.0);
}
