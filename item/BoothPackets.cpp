// The booth handlers in the dispatch tables, and the booth service the
// lower subsystems close booths through.
#include "item/BoothRequests.h"
#include "item/BoothService.h"
#include "server/GameDBSession.h"
#include "server/ProtocolCommands.h"
#include "server/DispatchTables.h"
#include "world/ObjectHandle.h"
#include "world/OrvelPlayer.h"

namespace booth {

namespace {

using OrvelObjectClass::OrvelPlayer;

// Adapts a handler that takes player, packet and length to the client table's signature; the
// table's fourth argument is dropped. The handler is a template argument, so each instance is a
// plain function whose address can be stored.
template <void (*F)(Player&, const NETCOMMAND*, int)>
void Client(OrvelPlayer& p, NETCOMMAND* packet, int n, uint16_t) {
    F(p, packet, n);
}
void BoothTradeAck(GameDBSession&, NETCOMMAND* packet, int n) { gds_NC_ITEMDB_BOOTHTRADE_ACK(packet, n); }

// Both overrides check the object's kind before the cast, because the interface takes a general
// OrvelObject; for anything but a player the call does nothing.
class BoothService : public Service {
public:
    void sp_CloseStreetBooth(OrvelObjectClass::OrvelObject& self) override {
        if (self.so_ObjectType() == ObjectKind::Player) CloseStreetBooth(static_cast<Player&>(self));
    }
    void so_ply_SendBoothSize(OrvelObjectClass::OrvelObject& self) override {
        // The booth:: prefix is needed: inside this class the member of the same name hides the
        // free function.
        if (self.so_ObjectType() == ObjectKind::Player) booth::so_ply_SendBoothSize(static_cast<Player&>(self));
    }
};

} // namespace

void BoothPackets_Register() {
    // Static, so the installed pointer stays valid after this function returns.
    static BoothService service;
    ServiceSlot<Service>::Install(&service);
    g_ClientProtocol.pft_Store(proto::NC_BOOTH_OPEN_REQ, &Client<sp_NC_BOOTH_OPEN_REQ>);
    g_ClientProtocol.pft_Store(proto::NC_BOOTH_CLOSE_CMD, &Client<sp_NC_BOOTH_CLOSE_CMD>);
    g_ClientProtocol.pft_Store(proto::NC_BOOTH_ENTRY_REQ, &Client<sp_NC_BOOTH_ENTRY_REQ>);
    g_ClientProtocol.pft_Store(proto::NC_BOOTH_REFRESH_REQ, &Client<sp_NC_BOOTH_REFRESH_REQ>);
    g_ClientProtocol.pft_Store(proto::NC_BOOTH_ITEMTRADE_REQ, &Client<sp_NC_BOOTH_ITEMTRADE_REQ>);
    g_ClientProtocol.pft_Store(proto::NC_BOOTH_INTERIORSTART_REQ, &Client<sp_NC_BOOTH_INTERIORSTART_REQ>);
    g_ClientProtocol.pft_Store(proto::NC_BOOTH_SEARCH_ITEM_LIST_CATEGORIZED_REQ,
                               &Client<sp_NC_BOOTH_SEARCH_ITEM_LIST_CATEGORIZED_REQ>);
    g_ClientProtocol.pft_Store(proto::NC_BOOTH_SEARCH_BOOTH_POSITION_REQ, &Client<sp_NC_BOOTH_SEARCH_BOOTH_POSITION_REQ>);
    // The database's answer to a trade comes in through a separate table, whose handlers get a
    // session instead of a player.
    g_GameDBProtocol.pft_Store(proto::NC_ITEMDB_BOOTHTRADE_ACK, &BoothTradeAck);
}

} // namespace booth
