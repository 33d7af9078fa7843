// Operator commands that move the operator on his map, and the map's list
// of objects with their places.
#include "combat/skill/SkillMove.h"
#include "command/AdminCommandSupport.h"
#include "foundation/CallTrace.h"
#include "world/AxialListVisitors.h"
#include "world/OrvelMobileObject.h"

using OrvelObjectClass::OrvelObject;
using namespace admincmd;

namespace {

// A walk (kind 1) or a run (kind 2) of the operator to the point; nothing is sent.
void MoveOperator(OrvelObject& player, AmpArgs& args, int32_t speed, int32_t kind) {
    auto* mobile = dynamic_cast<OrvelObjectClass::OrvelMobileObject*>(&player);
    FieldMap* map = MapOf(player);
    const LocationRecord to{AmpersandCommand::ac_Scanf(args[0]), AmpersandCommand::ac_Scanf(args[1])};
    // Typed points outside the map would reach the map's cells.
    if (mobile == nullptr || map == nullptr || !map->fm_IsInside(to.x, to.y)) return;
    mobile->so_MoveStartFacing(&to, speed, kind, false);
}

} // namespace

void AmpersandCommand::ac_RunTo(uint16_t, OrvelObject& player, int, AmpArgs& args) {
    FUNCTION_TRACE("AmpersandCommand::ac_RunTo");
    MoveOperator(player, args, 10000, 2);
}

void AmpersandCommand::ac_WalkTo(uint16_t, OrvelObject& player, int, AmpArgs& args) {
    FUNCTION_TRACE("AmpersandCommand::ac_WalkTo");
    MoveOperator(player, args, 1000, 1);
}

void AmpersandCommand::ac_CastTeleport(uint16_t, OrvelObject& player, int, AmpArgs& args) {
    FUNCTION_TRACE("AmpersandCommand::ac_CastTeleport");
    FieldMap* map = MapOf(player);
    const LocationRecord to{ac_Scanf(args[0]), ac_Scanf(args[1])};
    if (map == nullptr || !map->fm_IsInside(to.x, to.y)) return;
    skillblast::so_mobile_Teleport(player, to);
}

void AmpersandCommand::ac_MobDistribute(uint16_t, OrvelObject& player, int, AmpArgs&) {
    FUNCTION_TRACE("OrvelObjectClass::OrvelPlayer::sp_Admin_MobDistribute");
    AxialListMobDistribute list(&player);
    player.so_AllInMap1(&list, true);
}
