#pragma once
// What the lower subsystems call in the party, guild and wedding subsystem.
// Header only: the neutral bodies answer until that subsystem installs its own.
#include <cstdint>

#include "server/ProtocolCommands.h"
#include "server/ProtocolPacket.h"
#include "server/ServerLinkSet.h"
#include "server/WorldManagerSession.h"
#include "foundation/ServiceSlot.h"

namespace OrvelObjectClass {
class OrvelObject;
}

class SocialService {
public:
    virtual ~SocialService() = default;
    // Once per world-time minute, in this order.
    virtual void wms_GuildTournamentCheck() {}
    virtual void wms_GuildWarStatusRequest() {}
    virtual void wh_Routine() {}
    // Once per round: the guild storage manager's walk with
    // GuildStorage::GuildStorageElement::gse_ReleaseIfUnused.
    virtual void gse_ReleaseUnusedStorages() {}
    // CGuildZone::Send_NC_GUILD_ZONE_LIST_REQ: the guild zone list asked of
    // the world manager once per process, when its link is confirmed; asked
    // again at the next confirmation when no link could carry it.
    virtual void Send_NC_GUILD_ZONE_LIST_REQ() {
        static bool asked = false;
        if (asked) return;
        PacketBuilder<8> out;
        out.pp_SetProtocol(proto::NC_GUILD_ZONE_LIST_REQ);
        if (!out.pp_SetPacketLen(2)) return;
        asked = WorldManagerLinks().sls_SendPacket(out);
    }

    // --- weddings, as the zone ring asks of a player ---
    // The partner's character number; 0xFFFFFFFF when not married.
    virtual uint32_t sp_GetWeddingPartnerCharNo(const OrvelObjectClass::OrvelObject& player) {
        return (void)player, 0xFFFFFFFFu;
    }
    // The player holds a wedding record (only then is it refreshed).
    virtual bool sp_HasWeddingRecord(const OrvelObjectClass::OrvelObject& player) { return (void)player, false; }
    // The pending-summon flag of a partner asked to come to the summoner.
    virtual void sp_SetWeddingSummonPending(OrvelObjectClass::OrvelObject& player, bool pending) {
        (void)player, (void)pending;
    }

    static SocialService& Get() { return ServiceSlot<SocialService>::Get(); }
    static void Install(SocialService* s) { ServiceSlot<SocialService>::Install(s); }
    static bool Installed() { return ServiceSlot<SocialService>::Installed(); }
};
