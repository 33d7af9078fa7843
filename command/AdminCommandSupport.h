#pragma once
// What the operator command handlers share: replies built from the
// handler's own format, the operator's map, the mini-house refusal.
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "command/AmpersandCommand.h"
#include "player/PlayerService.h"
#include "world/FieldMap.h"
#include "world/ObjectCasts.h"
#include "world/OrvelObject.h"

namespace admincmd {

// A reply of a fixed format; typed texts only ever fill its %s.
[[gnu::format(printf, 2, 3)]] inline void Say(OrvelObjectClass::OrvelObject& player, const char* format, ...) {
    char text[256];
    va_list list;
    va_start(list, format);
    std::vsnprintf(text, sizeof text, format, list);
    va_end(list);
    AmpersandCommand::ac_wall(player, text);
}

inline FieldMap* MapOf(const OrvelObjectClass::OrvelObject& player) {
    return dynamic_cast<FieldMap*>(player.so_GetFieldMap());
}

// In a mini house the command answers its refusal and does nothing.
inline bool RefusedInMiniHouse(OrvelObjectClass::OrvelObject& player, const char* word) {
    if (!player::ObjectOps::Of(player).sp_InMiniHouse(player)) return false;
    Say(player, "fail to '%s' : not allowed to do '%s' in the MH", word, word);
    return true;
}

// A 20-byte character name from an argument (cut, zero-padded).
inline Name5 CharName(const char* argument) { return Name5(argument); }

// The text "&z" sends: the words joined by spaces while one more word of
// 32 characters could still fit the 256-byte buffer; answers its length.
size_t ZoneNoticeText(int argc, const AmpArgs& args, char (&text)[256]);

// The camera-move type a map was last given by "&cmt" (0 until then).
uint8_t CameraMoveType(const FieldMap& map);
void SetCameraMoveType(const FieldMap& map, uint8_t type);

} // namespace admincmd
