#pragma once
// The zone's side of a link handshake and the helpers the link handlers
// share, in server/ and in the subsystems whose records arrive on the links:
// the 9-byte answer to a peer's 2/1, finding the player an acknowledgement
// names (through the world's service), and replies into a player's batch.
#include <cstdint>

class ProtocolPacket;
class ZoneBaseSession;
namespace OrvelObjectClass {
class OrvelPlayer;
}

// 2/2 {0, peer kind, 6, world, zone, check sum (2)} on the session. Byte 2
// is never read back by a peer and is sent as 0.
void SendConnectionAnswer(ZoneBaseSession& session, uint8_t peerKind, const char* handlerName);

namespace LinkHandlers {

using Player = OrvelObjectClass::OrvelPlayer;

// The player of a handle whose character number is charNo, or null.
Player* SameCharacter(uint16_t handle, uint32_t charNo);
// ...that is also present (not banned, bound to a real client).
Player* PresentSameCharacter(uint16_t handle, uint32_t charNo);
Player* PresentByHandle(uint16_t handle);
Player* PresentByCharNo(uint32_t charNo);
// Sets the length and appends the packet to the player's batch; a refused
// length writes "<builder> : Packet Too Long" with n.
bool AppendReply(Player& player, ProtocolPacket& packet, int n, const char* builder);
// The same for a fixed layout whose length the builder already set.
bool AppendReply(Player& player, ProtocolPacket& packet, const char* builder);
// Sets the length; a refused one writes "<builder> : Packet Too Long".
bool SetLength(ProtocolPacket& packet, int n, const char* builder);

} // namespace LinkHandlers
