#include "player/PlayerObjectOps.h"

#include "player/PlayerService.h"
#include "player/PlayerServiceImpl.h"
#include "world/OrvelMover.h"
#include "world/OrvelPlayer.h"

namespace {

// A player without its connection state answers as no player (and the
// lookup logs it).
class PlayerObjectOps : public player::ObjectOps {
public:
    uint32_t sp_GetCharNo(const OrvelObjectClass::OrvelObject& self) override {
        const PlayerClientState* s = State(self);
        return s != nullptr ? uint32_t(s->characterNumber) : 0xFFFFFFFFu;
    }
    uint32_t sp_GetUserNo(const OrvelObjectClass::OrvelObject& self) override {
        const PlayerClientState* s = State(self);
        return s != nullptr ? uint32_t(s->userNumber) : 0xFFFFFFFFu;
    }
    uint16_t sp_GetWMSHandle(const OrvelObjectClass::OrvelObject& self) override {
        const PlayerClientState* s = State(self);
        return s != nullptr ? s->wmsHandle : 0xFFFF;
    }
    // A new connection starts with a fresh connection state.
    void sp_ResetForConnection(OrvelObjectClass::OrvelObject& self) override {
        if (PlayerClientState* s = State(self)) {
            *s = PlayerClientState{};
            s->protocolLog.pl_Clear();
        }
    }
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
    static PlayerClientState* State(const OrvelObjectClass::OrvelObject& self) {
        return PlayerClientState::Of(Player(self));
    }
};

PlayerObjectOps g_ops;

} // namespace

void PlayerObjectOps_Install() { ObjectOpsTable<player::ObjectOps>::Install(ObjectKind::Player, &g_ops); }
