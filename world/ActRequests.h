#pragma once
// The client's movement and action requests (department 8): walk, run,
// stop, mode change, jump, tents, emotions, item actions, chat and shout,
// and the same moves when the player drives a mover. Handlers take the
// packet with its command word and n, its length.
#include <cstdint>
#include <functional>

#include "server/PacketFrame.h"
#include "world/ObjectMode.h"
#include "world/OrvelObject.h"

class FieldMapBase;
namespace OrvelObjectClass {
class OrvelMobileObject;
class OrvelPlayer;
} // namespace OrvelObjectClass

namespace ActRequests {

// The modes each request is taken in (bit m for mode m).
constexpr uint32_t kMoveModes = kModesMoving;
constexpr uint32_t kChangeModes = kModesStanding;
constexpr uint32_t kTentModes = ModeBit(kModeTent);
constexpr uint32_t kChatModes = kModesOnMap;
// How far the client's start point may lie from the server's (200 units).
constexpr uint64_t kNearSquare = 40000;

// The straight-line wall test: two wall samples in a row, sampling every
// whole unit along the longer axis strictly between a and b.
bool CrossesWall(const FieldMapBase* map, const LocationRecord& a, const LocationRecord& b);
bool CrossesWallBy(const LocationRecord& a, const LocationRecord& b,
                   const std::function<bool(int32_t x, int32_t y)>& isWallSample);
// The same answer, with one call for each run of samples whose x - 10, x,
// x + 10, y - 10, y and y + 10 fall in the same cells (`cellOf`, rising).
bool CrossesWallBy(const LocationRecord& a, const LocationRecord& b,
                   const std::function<bool(int32_t x, int32_t y)>& isWallSample,
                   const std::function<int64_t(int64_t)>& cellOf);
bool IsWallSample(const FieldMapBase* map, int32_t x, int32_t y);

// Does an object within 400 units refuse a tent, booth or house at the
// player's position (`so_TentPoint`)?
constexpr uint32_t kTentScanRange = 400;
bool TentPointRefused(OrvelObjectClass::OrvelPlayer& p);

// The checks of a client move from `from` to `to` for an object standing
// where the server has it: the start near the server's position, a free
// cell at both ends, no wall between. `distinct` also refuses from = to.
bool MoveAcceptable(const OrvelObjectClass::OrvelMobileObject& o, const LocationRecord& from,
                    const LocationRecord& to, bool distinct);

void sp_NC_ACT_WALK_REQ(OrvelObjectClass::OrvelPlayer& p, const NETCOMMAND* packet, int n, uint16_t extra);
void sp_NC_ACT_RUN_REQ(OrvelObjectClass::OrvelPlayer& p, const NETCOMMAND* packet, int n, uint16_t extra);
void sp_NC_ACT_STOP_REQ(OrvelObjectClass::OrvelPlayer& p, const NETCOMMAND* packet, int n, uint16_t extra);
void sp_NC_ACT_MOVEWALK_CMD(OrvelObjectClass::OrvelPlayer& p, const NETCOMMAND* packet, int n, uint16_t extra);
void sp_NC_ACT_MOVERUN_CMD(OrvelObjectClass::OrvelPlayer& p, const NETCOMMAND* packet, int n, uint16_t extra);
void sp_NC_ACT_CHANGEMODE_REQ(OrvelObjectClass::OrvelPlayer& p, const NETCOMMAND* packet, int n, uint16_t extra);
void sp_NC_ACT_JUMP_CMD(OrvelObjectClass::OrvelPlayer& p, const NETCOMMAND* packet, int n, uint16_t extra);
void sp_NC_ACT_PITCHTENT_REQ(OrvelObjectClass::OrvelPlayer& p, const NETCOMMAND* packet, int n, uint16_t extra);
void sp_NC_ACT_FOLDTENT_REQ(OrvelObjectClass::OrvelPlayer& p, const NETCOMMAND* packet, int n, uint16_t extra);
void sp_NC_ACT_EMOTICON_CMD(OrvelObjectClass::OrvelPlayer& p, const NETCOMMAND* packet, int n, uint16_t extra);
void sp_NC_ACT_EMOTICONSTOP_CMD(OrvelObjectClass::OrvelPlayer& p, const NETCOMMAND* packet, int n, uint16_t extra);
void sp_NC_ACT_ACTIONBYITEM_REQ(OrvelObjectClass::OrvelPlayer& p, const NETCOMMAND* packet, int n, uint16_t extra);
void sp_NC_ACT_CHAT_REQ(OrvelObjectClass::OrvelPlayer& p, const NETCOMMAND* packet, int n, uint16_t extra);
void sp_NC_ACT_SHOUT_CMD(OrvelObjectClass::OrvelPlayer& p, const NETCOMMAND* packet, int n, uint16_t extra);

// 8/24 or 8/26 of a mover's move, kept and shown around `around` (its driver).
void BroadcastMoveFor(OrvelObjectClass::OrvelMobileObject& mover, OrvelObjectClass::OrvelObject& around,
                      uint32_t command, const LocationRecord& to, int32_t speed);

// The player shows an emotion (8/33 to the players in view).
void sp_DoEmotion(OrvelObjectClass::OrvelPlayer& p, uint16_t handle, uint8_t emotion);
// 8/2 from the speaker: to the players in view (receiver 0xFFFF) or to one.
void so_Chat(OrvelObjectClass::OrvelMobileObject& speaker, uint16_t receiver, const char* text, uint8_t length,
             uint8_t flag);
// 8/31 from the speaker: to every player of the map (0xFFFF) or to one; an
// empty name takes the speaker's own.
void smo_Shout(OrvelObjectClass::OrvelMobileObject& speaker, uint16_t receiver, const Name5* name, const char* text,
               uint8_t length);

} // namespace ActRequests
