#pragma once
// The world's own answers to what the server frame asks of it. The process
// installs them at start (before the start thread runs).
#include "world/WorldService.h"

class WorldServiceImpl : public WorldService {
public:
    void som_Initialize() override;
    // world/ObjectDefaults.cpp
    void InitObjectDefaults() override;
    void ResetEmptyWeaponCharges() override;
    void ddt_Initialize() override;
    void ddt_FillBeside() override;
    void ddt_AwaitFill() override;
    void som_ClearReleaseFailures() override;
    void som_CheckHandleTables() override;
    void som_RoutineAll() override;
    uint32_t som_PlayersInUse() override;
    void som_WakePlayer(uint16_t handle) override;
    // The map clusters: every 150 ticks.
    ClusterSchedule& mcm_Schedule() override;
    void mcm_RoutineAll() override;

    Player* som_GetPlayer(uint16_t handle) override;
    Player* som_FindPlayer(uint32_t charNo) override;
    Player* som_FindPlayerByName(const Name5& name) override;
    void som_ForEachPlayer(PlayerVisitor visit, void* context) override;
    uint16_t so_GetHandle(const Player& player) override;
    ClientSession* so_ply_GetClientSession(Player& player) override;
    void so_Disconnect(Player& player, int code) override;
    void so_SendProtocol(Player& player, const ProtocolPacket& packet) override;
    bool so_IsGone(const Player& player) override;
    uint32_t so_GetCharNo(const Player& player) override;
    Player* som_TakePlayerFor(ClientSession& session, uint16_t* handle) override;
    Release som_ReleaseClientPlayer(uint16_t handle) override;
    // The zone's maps (FieldContainer::fc_MapRegist) on the session.
    bool fc_MapRegist(ZoneBaseSession& session) override;
    void so_ply_Notice(OrvelObjectClass::OrvelObject& target, const char* text) override;
};

// Installs the world's service in place of the neutral one.
void InstallWorldService();
