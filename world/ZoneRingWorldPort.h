#pragma once
// The zone ring's view of this zone's players and maps: players found in
// the object manager, their names and places (a player inside a mini house
// is shown at the house), the map checks of the player subsystem, notices,
// moves, kicks and the bonus rates of every map of the field list.
#include "server/ZoneRingPort.h"

class ZoneRingWorldPort : public ZoneRingPort {
public:
    Player* som_FindPlayerByName(const Name5& name) override;
    Player* som_FindPlayer(uint32_t charNo) override;
    Player* som_GetPlayer(uint16_t handle) override;
    uint16_t so_GetHandle(Player& player) override;
    uint32_t sp_GetCharNo(Player& player) override;
    Name5 sp_GetCharName(Player& player) override;
    bool so_GetPlace(Player& player, bool house, RingPlace* out) override;
    bool sp_MapSummonCheck(Player& player) override;
    bool sp_MapSearchCheck(Player& player) override;
    void so_ply_Notice(Player& player, const char* text) override;
    void so_ply_BriefLink(Player& player, const RingPlace& place) override;
    void so_Disconnect(Player& player, int code) override;
    void fc_SetExpBonusAll(uint16_t rate) override;
    void fc_SetItemBonusAll(uint16_t rate) override;
};

// Installs the world's ring port in place of the neutral one.
void ZoneRingWorldPort_Install();
