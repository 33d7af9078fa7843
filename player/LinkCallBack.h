#pragma once
// What keeps a character's arrival consistent: the pending call-back event
// of its next map link (a roll-back to a recorded place), the removal of
// the account's other characters and of ghosts of the same name at login
// complete, and where the client connected from.
#include <cstdint>
#include <memory>

#include "foundation/Names.h"
#include "server/PacketFrame.h"
#include "world/MapLinkRecord.h"

namespace OrvelObjectClass {
class OrvelPlayer;
}

namespace LinkCallBack {

using Player = OrvelObjectClass::OrvelPlayer;

// Owned by the player until it runs.
class CallBackEvent {
public:
    virtual ~CallBackEvent() = default;
    virtual void cbe_Run(Player& player) = 0;
    virtual int cbe_Kind() const { return 0; }
};

// Sends the player back to a recorded map position.
class RollBackPosCallBackEvent : public CallBackEvent {
public:
    static constexpr int kKind = 1;
    // The bytes the event does not set stay zero.
    RollBackPosCallBackEvent(const Name3& map, const Name3& second, int32_t x, int32_t y);
    // Where the player stands: its map, that map's row name, its position.
    explicit RollBackPosCallBackEvent(Player& player);
    void cbe_Run(Player& player) override;
    int cbe_Kind() const override { return kKind; }
    const MapLinkRecord& rbp_Record() const { return record_; }

private:
    MapLinkRecord record_{};
};

// Replaces (and frees) the pending event; null clears it.
void sp_SetLinkCallBackEvent(Player& player, std::shared_ptr<CallBackEvent> event);
CallBackEvent* sp_GetLinkCallBackEvent(const Player& player);
// False without a pending event; otherwise takes it off the player, runs it
// unless the player is off the map (mode 0), frees it and answers true.
bool sp_RunLinkCallBackEvent(Player& player);
// A pending roll-back: its record copied out and the event dropped.
bool sp_TakeRollBackLink(Player& player, MapLinkRecord* out);

// 4/184: the world manager's place the linked character came from.
void wms_NC_CHAR_ZONE_LINK_FROM_CMD(const NETCOMMAND* packet, int n);

// At login complete.
void sp_KeepFromDoubleLogin(Player& player);
void sp_GhostBan(Player& player);
void sp_ConnectFromWhere(Player& player);

} // namespace LinkCallBack
