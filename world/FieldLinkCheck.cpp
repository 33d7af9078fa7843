// The checks portals, server menus, map-link items and dungeon entrances ask
// before they move a player to another map, and the notices of a refusal.
#include <cstdio>
#include <cstring>
#include <string>

#include "foundation/AssertClass.h"
#include "foundation/CallTrace.h"
#include "mob/MobService.h"
#include "player/PlayerService.h"
#include "script/ScriptService.h"
#include "world/FieldContainer.h"
#include "world/FieldListRow.h"
#include "world/FieldLvConditionDataBox.h"

using OrvelObjectClass::OrvelObject;

namespace {

// The number 0xFFFF stands for no party, and InRaid reads raid numbers the same way.
bool InParty(OrvelObject& o) { return player::ObjectOps::Of(o).so_GetPartyNo(o) != 0xFFFF; }
bool InRaid(OrvelObject& o) { return player::ObjectOps::Of(o).so_GetRaidNo(o) != 0xFFFF; }
// Both bounds are inclusive: with 10 to 20, levels 10 and 20 pass while 9 and 21 are outside.
bool LevelOutside(OrvelObject& o, uint16_t lo, uint16_t hi) {
    uint8_t level = player::ObjectOps::Of(o).so_GetLevel(o);
    return level < lo || level > hi;
}

// A name that fills all 12 bytes has no zero behind it, so the length is capped at the column
// width.
std::string MapText(const uint8_t* at) {
    return std::string(reinterpret_cast<const char*>(at), strnlen(reinterpret_cast<const char*>(at), 12));
}

} // namespace

// On foot the player is tested; on a mover the passengers it lists are tested instead, and the
// first who fails decides for the whole ride. Returns 0 to go, 2 for the level, 3 for the party
// and 1 for a refusal that gets no notice.
int32_t FieldContainer::fc_LinkCheckMover(OrvelObject* who, const MapLinkRecord* link, uint16_t lo, uint16_t hi) {
    if (!who || !link) return 1;
    OrvelObject* mover = player::ObjectOps::Of(*who).sp_GetRidingMover(*who);
    if (!mover) {
        if (LevelOutside(*who, lo, hi)) return 2;
        // A zero party flag closes the link to party members, here and for the passengers below.
        if (link->mlr_PartyFlag() != 0) return 0;
        return InParty(*who) ? 3 : 0;
    }
    mob::ObjectOps& movers = mob::ObjectOps::Of(*mover);
    // Only the owner can take a mover across; a passenger who asks gets 1.
    if (movers.smv_GetOwner(*mover) != who) return 1;
    OrvelObject* passengers[mob::ObjectOps::kMaxPassengers] = {};
    int n = movers.smv_GetPassengers(*mover, passengers);
    // Empty slots are skipped, and the loop ends at the array size even if the reported count is
    // larger.
    for (int i = 0; i < n && i < mob::ObjectOps::kMaxPassengers; ++i) {
        if (!passengers[i]) continue;
        if (LevelOutside(*passengers[i], lo, hi)) return 2;
        if (link->mlr_PartyFlag() == 0 && InParty(*passengers[i])) return 3;
    }
    return 0;
}

int32_t FieldContainer::fc_LinkCheck(OrvelObject* who, const MapLinkRecord* link) {
    if (!who || !link) return 1;
    char map[13] = {};
    // The thirteenth byte stays zero, so a full 12-byte name still ends where flcdb_Find measures
    // it.
    std::memcpy(map, link->bytes + MapLinkRecord::kMap, 12);
    // A map without a condition row keeps this range, which admits every level because a level is
    // one byte.
    uint16_t lo = 0, hi = 0xFFFF;
    if (const FieldLvCondition* c = g_FieldLvConditionDataBox.flcdb_Find(map, 0)) {
        lo = c->minLevel;
        hi = c->maxLevel;
    }
    return fc_LinkCheckMover(who, link, lo, hi);
}

// Entry kinds 0 and 1 write neither output, yet groupNumber is compared with -1 afterwards, so the
// caller must preset it to another value. The other kinds store a party number with groupKind 0 or
// a raid number with groupKind 3.
int32_t FieldContainer::fc_InstanceLinkCheck(OrvelObject* who, const uint8_t* row, int32_t* groupNumber,
                                             int32_t* groupKind) {
    using namespace InstanceDungeonRow;
    if (!who || !row || !groupNumber || !groupKind) return 1;
    player::ObjectOps& ops = player::ObjectOps::Of(*who);
    std::string map = MapText(row + kMapName);
    if (const FieldLvCondition* c = g_FieldLvConditionDataBox.flcdb_Find(map.c_str(), row[kLevel]))
        if (LevelOutside(*who, c->minLevel, c->maxLevel)) return 2;
    switch (row[kEntryKind]) {
    case 0:
    case 1:
        break;
    case 2:
        if (!InParty(*who) || InRaid(*who)) return 4;
        *groupNumber = ops.so_GetPartyNo(*who), *groupKind = 0;
        break;
    case 3:
        if (!InRaid(*who)) return 5;
        *groupNumber = ops.so_GetRaidNo(*who), *groupKind = 3;
        break;
    case 4:
        // The raid is asked first, so a player with both numbers enters with the raid.
        if (InRaid(*who)) {
            *groupNumber = ops.so_GetRaidNo(*who), *groupKind = 3;
        } else if (InParty(*who)) {
            *groupNumber = ops.so_GetPartyNo(*who), *groupKind = 0;
        } else {
            return 4;
        }
        break;
    default:
        return 1;
    }
    if (*groupNumber == -1) return 1;
    // The low byte comes first: bytes 44 and 1 give quest 300.
    uint16_t quest = uint16_t(row[kQuest] | row[kQuest + 1] << 8);
    if (quest != 0 && !script::ObjectOps::Of(*who).CQuest_IsDoing(*who, quest)) return 4;
    uint16_t item = uint16_t(row[kItemID] | row[kItemID + 1] << 8);
    if (item != 0xFFFF && ops.sp_FindItemFromInventory(*who, item) < row[kItemCount]) return 6;
    return 0;
}

// Accepts text that snprintf can fill from two int arguments: at most two integer conversions and
// no others. "Lv %d-%d" passes; "%s", "%*d" and a third "%d" fail. Fewer than two is fine, because
// printf ignores surplus arguments.
bool FieldContainer::fc_IsLevelFormat(std::string_view text) {
    int conversions = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') continue;
        if (++i < text.size() && text[i] == '%') continue;
        while (i < text.size() && std::strchr("-+ #0", text[i])) ++i;
        while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i;
        if (i < text.size() && text[i] == '.') {
            ++i;
            while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i;
        }
        // The h and hh prefixes still take an int argument; an l would expect a wider one and
        // fails the test below.
        for (int h = 0; h < 2 && i < text.size() && text[i] == 'h'; ++h) ++i;
        if (i >= text.size() || !std::strchr("diouxX", text[i])) return false;
        if (++conversions > 2) return false;
    }
    return true;
}

WorldLoadStop FieldContainer::fc_SetMessageScript(OrvelScript* messages) {
    fc_Messages = messages;
    if (!messages) return nullptr;
    std::string text(messages->ss_GetScrString("LevelLimit"));
    if (!fc_IsLevelFormat(text)) {
        g_Assert.ac_AssertFail("FieldContainer::fc_SetMessageScript : LevelLimit is not a format of two levels",
                               text.c_str());
        // A refused script is dropped again, so later notices find no messages rather than an
        // unusable format.
        fc_Messages = nullptr;
        return "FieldContainer::fc_SetMessageScript";
    }
    return nullptr;
}

bool FieldContainer::fc_LinkRefuseNotice(OrvelObject* who, int32_t result, uint16_t minLevel, uint16_t maxLevel) {
    if (result == 0) return true;
    // Result 1 ends here without a notice. The range test also keeps the index into kKeys valid: 2
    // gives entry 0 and 6 gives entry 4.
    if (!who || result < 2 || result > 6) return false;
    OrvelObject* mover = player::ObjectOps::Of(*who).sp_GetRidingMover(*who);
    if (mover && mob::ObjectOps::Of(*mover).smv_GetOwner(*mover) != who) return false;
    static const char* const kKeys[] = {"LevelLimit", "PartyLimitedField", "NeedPartyOrQuest", "NeedRaid", "NeedItem"};
    std::string text = fc_Messages ? std::string(fc_Messages->ss_GetScrString(kKeys[result - 2])) : std::string();
    char buffer[256];
    if (result == 2 && fc_IsLevelFormat(text)) {
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
        snprintf(buffer, sizeof buffer, text.c_str(), int(minLevel), int(maxLevel));
#pragma GCC diagnostic pop
    } else {
        // Other texts are printed through "%s", so a percent sign in them stays plain text; a
        // level text that fails the format test becomes an empty notice.
        snprintf(buffer, sizeof buffer, "%s", result == 2 ? "" : text.c_str());
    }
    if (mover)
        mob::ObjectOps::Of(*mover).so_smv_PassengerNotice(*mover, buffer);
    else
        player::ObjectOps::Of(*who).so_ply_Notice(*who, buffer);
    return false;
}
