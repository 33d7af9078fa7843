/*
 * Reports an object to an operator as text lines, each built in a Maker and finished with a
 * Finisher bound to the operator's object. The request takes the caller's current target, turns
 * away what is neither mobile nor a player, sends the lines shared by mobs and players, then adds
 * the house and riding lines for a player. A second command passes the caller's own object to the
 * player parameters, with its first argument read as a number.
 */
#include "command/ObjectInform.h"

#include <algorithm>
#include <cstring>

#include "combat/CombatService.h"

#include "command/AdminCommandSupport.h"
#include "foundation/CallTrace.h"
#include "foundation/StringMaker.h"
#include "item/BoothStall.h"
#include "item/ItemBoxPlayer.h"
#include "mob/MobSpawn.h"
#include "player/ParameterPlayer.h"
#include "player/PlayerHooks.h"
#include "world/BriefRecords.h"
#include "world/ObjectMode.h"
#include "world/OrvelMobileObject.h"
#include "world/OrvelPlayer.h"

using OrvelObjectClass::OrvelObject;
using OrvelObjectClass::OrvelPlayer;
using StringMaker::Finisher;
using StringMaker::Maker;

namespace {

// A player's level comes through the player operations, that of anything else from its mob spawn
// state. An object without such a state reads as level 0.
int InformLevelOf(OrvelObject& o) {
    if (o.so_ObjectType() == ObjectKind::Player) return player::ObjectOps::Of(o).so_GetLevel(o);
    const mob::MobSpawnState* st = mob::MobSpawnState::Of(o);
    return st != nullptr ? int(st->level) : 0;
}

// A fixed-width text of a record, cut at its first zero.
void AppendText(Maker& m, const void* bytes, size_t width) {
    // The buffer starts zeroed and takes at most 63 bytes, so the text ends in a zero even when
    // the field fills its whole width: a 20-byte name with no zero in it prints as 20 characters.
    char text[64] = {};
    std::memcpy(text, bytes, std::min(width, sizeof text - 1));
    m << text;
}

void MobileLines(OrvelObject& self, OrvelObject& admin) {
    const Finisher to(admin);
    Maker m;
    m.mk_Reset();
    m << "Name : ";
    AppendText(m, self.so_GetName().fn_Bytes, 20);
    m << to;
    m.mk_Reset();
    m << "Level : " << InformLevelOf(self) << to;
    m.mk_Reset();
    m << "Mode : " << int(self.so_GetMode()) << to;
    m.mk_Reset();
    m << "Location : ";
    // An object that stands on no map gets the word Null in place of name and coordinates, so the
    // line is sent either way.
    if (const FieldMap* map = admincmd::MapOf(self)) {
        m << &map->fm_Name << "/" << int(self.so_GetLocationX()) << "/" << int(self.so_GetLocationY());
    } else {
        m << "Null";
    }
    m << to;
    m.mk_Reset();
    m << "HP : " << int(self.so_GetHP()) << "/" << int(self.so_GetMaxHP()) << to;
}

void PlayerLines(OrvelPlayer& self, OrvelObject& admin) {
    const Finisher to(admin);
    Maker m;
    m.mk_Reset();
    m << "MiniHouse(Inven) : ";
    // Without an item record nothing follows the label, yet the line still goes out.
    if (const PlayerItems* items = PlayerItems::Find(self)) m << &items->inventory.miniHouse.ib_Cell(0);
    m << to;
    // The house's skin is the player's tent object: none at all is the
    // missing record, a negative id a record without skin data.
    m.mk_Reset();
    m << "MiniHouse(SkinHandle) : ";
    PlayerHooks::TentObjectSource source = PlayerHooks::TheTentObjectSource();
    // The -1 only avoids calling a null source. The source is tested first below, so this case
    // reads "NULL handle" and not "NULL Data". A valid number is shown by its low 16 bits: 65537
    // would print as 1.
    const int32_t skin = source != nullptr ? source(self) : -1;
    if (source == nullptr)
        m << "NULL handle";
    else if (skin < 0)
        m << "NULL Data";
    else
        m << int(uint16_t(skin));
    m << to;
    const uint8_t* brief = self.sp_BriefRecord();
    uint16_t number = 0;
    // Copied as bytes because the number sits at a byte offset inside the record, where a direct
    // 16-bit read could be misaligned. Each mode below prints this same number under its own
    // label.
    std::memcpy(&number, brief + BriefRecord::Char::kLook, sizeof number);
    switch (self.so_GetMode()) {
    case kModeTent:
        m.mk_Reset();
        m << "MiniHouse(Brief:Camp) : " << int(number) << to;
        break;
    case kModeBooth: {
        booth::PlayerBooths& booths = booth::BoothsOf(self);
        m.mk_Reset();
        m << "MiniHouse(Brief:Booth) : " << int(number) << "[";
        if (booths.current != nullptr)
            AppendText(m, booths.current->sign, booth::kSignBytes);
        else
            m << "NULL";
        m << "]" << to;
        m.mk_Reset();
        m << " [";
        AppendText(m, booths.Current().sign, booth::kSignBytes);
        m << "]" << to;
        // The kind name needs a booth at hand, so a player in booth mode gets three lines with one
        // and two without.
        if (booths.current != nullptr) {
            m.mk_Reset();
            m << " [" << booths.current->sb_KindName() << "]" << to;
        }
        break;
    }
    case kModeRiding:
        m.mk_Reset();
        m << "Riding(Brief:Camp) : " << int(number) << to;
        break;
    default:
        break;
    }
}

} // namespace

namespace command {

void so_SendInform2Admin(OrvelObject& self, OrvelObject& admin) {
    FUNCTION_TRACE("OrvelObjectClass::OrvelObject::so_SendInform2Admin");
    // Anything else leaves without a single line, so the operator sees no answer for it.
    if (dynamic_cast<OrvelObjectClass::OrvelMobileObject*>(&self) == nullptr &&
        self.so_ObjectType() != ObjectKind::Player)
        return;
    MobileLines(self, admin);
    if (OrvelPlayer* p = CastToPlayer(&self)) PlayerLines(*p, admin);
}

} // namespace command

using namespace admincmd;

void AmpersandCommand::ac_CharInform(uint16_t, OrvelObject& player, int, AmpArgs&) {
    FUNCTION_TRACE("AmpersandCommand::ac_CharInform");
    OrvelObject* target = combat::ObjectOps::Of(player).so_GetTarget(player);
    if (target == nullptr) {
        ac_wall(player, "Target needed");
        return;
    }
    command::so_SendInform2Admin(*target, player);
}

void AmpersandCommand::ac_ParameterView(uint16_t, OrvelObject& player, int, AmpArgs& args) {
    FUNCTION_TRACE("AmpersandCommand::ac_ParameterView");
    if (OrvelPlayer* p = CastToPlayer(&player)) PlayerParameter::sp_ParameterView(*p, ac_Scanf(args[0]));
}
