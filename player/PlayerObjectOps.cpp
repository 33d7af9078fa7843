#include "player/PlayerObjectOps.h"

#include "player/PlayerClientPort.h"
#include "player/PlayerService.h"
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

private:
    // Only installed for the player kind.
    static PlayerClientState& State(const OrvelObjectClass::OrvelObject& self) {
        auto& player = const_cast<OrvelObjectClass::OrvelPlayer&>(static_cast<const OrvelObjectClass::OrvelPlayer&>(self));
        return PlayerClientPort::State(player);
    }
};

PlayerObjectOps g_ops;

} // namespace

void PlayerObjectOps_Install() { ObjectOpsTable<player::ObjectOps>::Install(ObjectKind::Player, &g_ops); }
