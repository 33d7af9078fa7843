#pragma once
// The player side of what the server links ask (LinkPort): players found
// in the object manager, their identity and connection state, and their
// removal. Operations of features not built yet keep the neutral bodies.
#include "server/LinkPort.h"

class PlayerLinkPort : public LinkPort {
public:
    Player* som_GetPlayer(uint16_t handle) override;
    Player* som_FindPlayer(uint32_t charNo) override;
    Player* som_FindPlayerByName(const char* name) override;
    void som_ForEachPlayer(PlayerVisitor visitor, void* context) override;
    bool som_FreeObject(uint16_t handle, int32_t keep, int32_t code) override;

    bool sp_IsGone(Player& player) override;
    uint32_t sp_GetCharNo(Player& player) override;
    uint32_t sp_GetUserNo(Player& player) override;
    uint16_t so_GetHandle(Player& player) override;
    const char* sp_GetCharName(Player& player) override;
    ClientSession* so_ply_GetClientSession(Player& player) override;
    void so_Disconnect(Player& player, int code) override;
    void so_banning(Player& player, int value) override;
    bool so_IsOnMap(Player& player) override;
    // The world object's own operations.
    void pcb_Append(Player& player, const ProtocolPacket& packet) override;
    void so_PacketBufferFlush(Player& player) override;
    void so_Unmark(Player& player, int mode, int broadcast, int reason) override;
    bool so_LinkToMapStart(Player& player, const char* clientMap) override;

    // The zone's maps (FieldContainer::fc_MapRegist) on the session.
    void fc_MapRegist(ZoneBaseSession& session) override;
};

void PlayerLinkPort_Install();
