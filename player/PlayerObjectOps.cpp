#include "player/PlayerObjectOps.h"

#include "player/PlayerClientPort.h"
#include "player/PlayerService.h"
#include "world/OrvelMover.h"
#include "world/OrvelPlayer.h"

namespace {

class PlayerObjectOps : public player::ObjectOps {
public:
    uint32_t sp_GetCharNo(const OrvelObjectClass::OrvelObject& self) override {
        return uint32_t(State(self).characterNumber);
    }
    uint32_t sp_GetUserNo(const OrvelObjectClass::OrvelObject& self) override {
        return uint32_t(State(self).userNumber);
    }
    uint16_t sp_GetWMSHandle(const OrvelObjectClass::OrvelObject& self) override { return State(self).wmsHandle; }
    // The world keeps the mover a player is on and does its brief links.
    OrvelObjectClass::OrvelObject* sp_GetRidingMover(const OrvelObjectClass::OrvelObject& self) override {
        return Player(self).sp_GetMover();
    }
    void so_ply_BriefLink(OrvelObjectClass::OrvelObject& self, const Name3& map, int32_t x, int32_t y) override {
        LocationRecord point{x, y};
        Player(self).so_ply_BriefLink(&map, &point);
    }

private:
    // Only installed for the player kind.
    static OrvelObjectClass::OrvelPlayer& Player(const OrvelObjectClass::OrvelObject& self) {
        return const_cast<OrvelObjectClass::OrvelPlayer&>(static_cast<const OrvelObjectClass::OrvelPlayer&>(self));
    }
    static PlayerClientState& State(const OrvelObjectClass::OrvelObject& self) {
        return PlayerClientPort::State(Player(self));
    }
};

PlayerObjectOps g_ops;

} // namespace

void PlayerObjectOps_Install() { ObjectOpsTable<player::ObjectOps>::Install(ObjectKind::Player, &g_ops); }
