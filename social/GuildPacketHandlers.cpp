// The world manager's guild commands (department 29), the guild storage's
// database answer and the client's opening and closing of it.
#include "social/GuildPacketHandlers.h"

#include "foundation/AssertClass.h"
#include "foundation/CallTrace.h"
#include "item/AcademyStorage.h"
#include "item/ItemStorage.h"
#include "server/PacketReader.h"
#include "server/ProtocolCommands.h"
#include "social/GuildPlayer.h"
#include "social/GuildZone.h"
#include "social/PartyPlayer.h"
#include "social/SocialPacketHandlers.h"
#include "world/MapClusterManager.h"
#include "world/OrvelPlayer.h"

namespace {

using GuildPlayer = OrvelObjectClass::OrvelPlayer;
constexpr int32_t kGuildDungeonOwner = 1;

// The body starts behind the 2-byte command word, so whoever passes this pointer on must pass n -
// 2 as its length.
const uint8_t* GuildBody(NETCOMMAND* packet) { return reinterpret_cast<const uint8_t*>(packet) + 2; }

// A present player of that character number who is not leaving.
GuildPlayer* GuildMember(int32_t charNo) {
    // The handlers below read the number as signed, as the lookup takes it. Null means absent or
    // logging out, and the command is then dropped without an answer.
    GuildPlayer* p = party::PlayerByCharNo(charNo);
    return p != nullptr && !party::sp_IsLoggingOut(*p) ? p : nullptr;
}

} // namespace

void SocialWorldManagerPackets::wms_NC_GUILD_ZONE_WAR_START_CMD(WorldManagerSession&, NETCOMMAND* packet, int n) {
    const char* name = "WorldManagerSession::wms_NC_GUILD_ZONE_WAR_START_CMD";
    FUNCTION_TRACE(name);
    if (!PacketHasLength(name, n, 10)) return;
    // The two guild numbers, at bytes 2 and 6, are handed over in the order of the packet.
    g_GuildZone.StartWar(PacketField<uint32_t>(packet, 2), PacketField<uint32_t>(packet, 6));
}

void SocialWorldManagerPackets::wms_NC_GUILD_ZONE_WAR_END_CMD(WorldManagerSession&, NETCOMMAND* packet, int n) {
    const char* name = "WorldManagerSession::wms_NC_GUILD_ZONE_WAR_END_CMD";
    FUNCTION_TRACE(name);
    if (!PacketHasLength(name, n, 10)) return;
    g_GuildZone.EndWar(PacketField<uint32_t>(packet, 2), PacketField<uint32_t>(packet, 6));
}

void SocialWorldManagerPackets::wms_NC_GUILD_ZONE_LIST_ACK(WorldManagerSession&, NETCOMMAND* packet, int n) {
    const char* name = "WorldManagerSession::wms_NC_GUILD_ZONE_LIST_ACK";
    FUNCTION_TRACE(name);
    // Only the least length is tested here, the command word and three bytes of body. The list
    // varies in size, so its own length goes along for the reading.
    if (!PacketHasLength(name, n, 5)) return;
    g_GuildZone.Recv_NC_GUILD_ZONE_LIST_ACK(GuildBody(packet), n - 2);
}

void SocialWorldManagerPackets::wms_NC_GUILD_ZONE_MAKE_CMD(WorldManagerSession&, NETCOMMAND* packet, int n) {
    const char* name = "WorldManagerSession::wms_NC_GUILD_ZONE_MAKE_CMD";
    FUNCTION_TRACE(name);
    // The command word, 4 bytes and one guild in its wire form of kWireBytes.
    if (!PacketHasLength(name, n, 2 + 4 + CGuildZone::kWireBytes)) return;
    g_GuildZone.Recv_NC_GUILD_ZONE_MAKE_CMD(GuildBody(packet), n - 2);
}

void SocialWorldManagerPackets::wms_NC_GUILD_ZONE_DELETE_CMD(WorldManagerSession&, NETCOMMAND* packet, int n) {
    const char* name = "WorldManagerSession::wms_NC_GUILD_ZONE_DELETE_CMD";
    FUNCTION_TRACE(name);
    if (!PacketHasLength(name, n, 6)) return;
    g_GuildZone.Recv_NC_GUILD_ZONE_DELETE_CMD(GuildBody(packet), n - 2);
}

void SocialWorldManagerPackets::wms_NC_GUILD_ZONE_MEMBER_JOIN_CMD(WorldManagerSession&, NETCOMMAND* packet, int n) {
    const char* name = "WorldManagerSession::wms_NC_GUILD_ZONE_MEMBER_JOIN_CMD";
    FUNCTION_TRACE(name);
    if (!PacketHasLength(name, n, 10)) return;
    const uint32_t guildNo = PacketField<uint32_t>(packet, 2);
    GuildPlayer* p = GuildMember(PacketField<int32_t>(packet, 6));
    // A guild that is not found here changes nothing: the player keeps his old number, and his
    // storage is not closed.
    if (p == nullptr || g_GuildZone.FindGuildZone(guildNo) == nullptr) return;
    // Only a real change closes the storage. If the command is repeated for the guild he is
    // already in, his open storage stays open and just the broadcast goes out again.
    if (guild::sp_GetGuildRegNum(*p) != guildNo) {
        // Another guild's storage is not his: closed before the change.
        ItemStorage::sp_GuildStorageRelease(*p);
        // sp_SetGuildRegNum forgets the grade too when the number differs, so on this path it is
        // done before the new number is stored and once more while storing it.
        ItemStorage::ForgetGuildGrade(*p);
    }
    // Stored first, since the broadcast takes the number to show from the player.
    guild::sp_SetGuildRegNum(*p, guildNo);
    guild::so_ply_BroadcastGuildInfo(*p);
}

void SocialWorldManagerPackets::wms_NC_GUILD_ZONE_MEMBER_LEAVE_CMD(WorldManagerSession&, NETCOMMAND* packet, int n) {
    const char* name = "WorldManagerSession::wms_NC_GUILD_ZONE_MEMBER_LEAVE_CMD";
    FUNCTION_TRACE(name);
    if (!PacketHasLength(name, n, 6)) return;
    GuildPlayer* p = GuildMember(PacketField<int32_t>(packet, 2));
    if (p == nullptr) return;
    // The order matters from here on: the storages are released and the dungeon is left while the
    // player still carries his guild number, and only then is the number cleared.
    ItemStorage::sp_GuildStorageRelease(*p);
    ItemStorage::ForgetGuildGrade(*p);
    GuildAcademyRewardStorage::sp_GuildAcademyRewardStorageRelease(*p);
    // Reads the number of the guild he is leaving. After the clearing below it would pass 0 and no
    // longer name that guild.
    MapClusterManager::g_ClusterManager.cm_ExpelFromDungeon(p, int32_t(guild::sp_GetGuildRegNum(*p)),
                                                           kGuildDungeonOwner);
    // The number becomes 0, which the broadcast then shows as no guild. His academy number is not
    // touched here.
    guild::sp_SetGuildRegNum(*p, 0);
    guild::so_ply_BroadcastGuildInfo(*p);
}

void SocialWorldManagerPackets::wms_NC_GUILD_GUILDWARCONFIRM_ACK(WorldManagerSession&, NETCOMMAND* packet, int n) {
    const char* name = "WorldManagerSession::wms_NC_GUILD_GUILDWARCONFIRM_ACK";
    FUNCTION_TRACE(name);
    // The command word and two pairs of guild numbers of 8 bytes each: 2 + 16 = 18.
    if (!PacketHasLength(name, n, 18)) return;
    for (int pair = 0; pair < 2; ++pair) {
        // Pair 0 is read at bytes 2 and 6, pair 1 at bytes 10 and 14.
        const uint32_t a = PacketField<uint32_t>(packet, 2 + pair * 8), b = PacketField<uint32_t>(packet, 6 + pair * 8);
        // A pair with a 0 in it starts no war, so an answer may carry one pair, two or none.
        if (a != 0 && b != 0) g_GuildZone.StartWar(a, b);
    }
}

void SocialWorldManagerPackets::wms_NC_GUILD_GUILDWARSTATUS_ACK(WorldManagerSession&, NETCOMMAND* packet, int n) {
    const char* name = "WorldManagerSession::wms_NC_GUILD_GUILDWARSTATUS_ACK";
    FUNCTION_TRACE(name);
    // Assures the count field itself before it is read; the second test then covers the pairs it
    // announces. A count of 3 needs 4 + 3 * 8 = 28 bytes.
    if (!PacketHasLength(name, n, 4)) return;
    const uint16_t count = PacketField<uint16_t>(packet, 2);
    // The pairs must all have come: a short answer rebuilds nothing.
    if (!PacketHasLength(name, n, 4 + int(count) * 8)) return;
    // The answer replaces the whole list of wars, so the old ones go first. This comes after both
    // length tests, as a short answer would otherwise wipe the wars and put nothing in their
    // place.
    g_GuildZone.ClearWar();
    // Pair i lies at 4 + 8 * i, so pair 2 is read at bytes 20 and 24. A count of 0 is a valid
    // answer and leaves no wars.
    for (int i = 0; i < count; ++i)
        g_GuildZone.StartWar(PacketField<uint32_t>(packet, 4 + i * 8), PacketField<uint32_t>(packet, 8 + i * 8));
}

void SocialWorldManagerPackets::wms_NC_GUILD_STORAGE_WITHDRAW_GRADE_ACK(WorldManagerSession&, NETCOMMAND* packet,
                                                                        int n) {
    // The packet goes on whole, command word included, with its full length. The length is not
    // tested here, which leaves that to the storage code; the same holds for the other storage
    // answers below.
    ItemStorage::wms_NC_GUILD_STORAGE_WITHDRAW_GRADE_ACK(packet, n);
}

void SocialWorldManagerPackets::wms_NC_GUILD_WORLD_USE_GUILD_TOKEN_CMD(WorldManagerSession&, NETCOMMAND* packet, int n) {
    ItemStorage::wms_NC_GUILD_WORLD_USE_GUILD_TOKEN_CMD(packet, n);
}

void SocialGameDBPackets::gds_NC_ITEMDB_GUILD_STORAGE_LIST_ACK(GameDBSession&, NETCOMMAND* packet, int n) {
    ItemStorage::gds_NC_ITEMDB_GUILD_STORAGE_LIST_ACK(packet, n);
}

// The body is not read: the storage that is closed is that of the player whose client sent the
// command, whatever else the packet holds.
void SocialClientPackets::sp_NC_ITEMDB_CLOSE_GUILD_STORAGE_CMD(OrvelObjectClass::OrvelPlayer& player, NETCOMMAND*, int,
                                                               uint16_t) {
    FUNCTION_TRACE("OrvelObjectClass::OrvelPlayer::sp_NC_ITEMDB_CLOSE_GUILD_STORAGE_CMD");
    ItemStorage::sp_GuildStorageRelease(player);
}

// Comes from another zone over the ring and not from a client, so no player is given; the storage
// code has only the packet to work from.
void SocialZoneListenPackets::zls_NC_GUILD_STORAGEWITHDRAW_RNG(ZoneListenSession&, NETCOMMAND* packet, int n) {
    ItemStorage::zls_NC_GUILD_STORAGEWITHDRAW_RNG(packet, n);
}

// --- the academy reward storage ---

void SocialGameDBPackets::gds_NC_ITEMDB_GUILD_ACADEMY_REWARD_STORAGE_LIST_ACK(GameDBSession&, NETCOMMAND* packet,
                                                                            int n) {
    // Same pattern as the guild storage above, but handed to the academy's own storage class. The
    // two storages are kept and released apart from each other.
    GuildAcademyRewardStorage::gds_NC_ITEMDB_GUILD_ACADEMY_REWARD_STORAGE_LIST_ACK(packet, n);
}

void SocialWorldManagerPackets::wms_NC_GUILD_ACADEMY_REWARD_STORAGE_WITHDRAW_GRADE_ACK(WorldManagerSession&,
                                                                                       NETCOMMAND* packet, int n) {
    GuildAcademyRewardStorage::wms_NC_GUILD_ACADEMY_REWARD_STORAGE_WITHDRAW_GRADE_ACK(packet, n);
}

void SocialWorldManagerPackets::wms_NC_GUILD_ACADEMY_REWARDSTORAGE_GRADE_INFO_CMD(WorldManagerSession&,
                                                                                  NETCOMMAND* packet, int n) {
    GuildAcademyRewardStorage::wms_NC_GUILD_ACADEMY_REWARDSTORAGE_GRADE_INFO_CMD(packet, n);
}

void SocialZoneListenPackets::zls_NC_GUILD_ACADEMY_REWARD_STORAGE_WITHDRAW_RNG(ZoneListenSession&, NETCOMMAND* packet,
                                                                              int n) {
    GuildAcademyRewardStorage::zls_NC_GUILD_ACADEMY_REWARD_STORAGE_WITHDRAW_RNG(packet, n);
}

void SocialZoneListenPackets::zls_NC_GUILD_ACADEMY_REWARD_STORAGE_DEPOSIT_RNG(ZoneListenSession&, NETCOMMAND* packet,
                                                                             int n) {
    GuildAcademyRewardStorage::zls_NC_GUILD_ACADEMY_REWARD_STORAGE_DEPOSIT_RNG(packet, n);
}

void SocialClientPackets::sp_NC_GUILD_ACADEMY_REWARD_STORAGE_OPEN_REQ(OrvelObjectClass::OrvelPlayer& player,
                                                                      NETCOMMAND* packet, int n, uint16_t) {
    // Here the player is the one whose client asked, and the packet and its length go along for
    // the storage code to read.
    GuildAcademyRewardStorage::sp_NC_GUILD_ACADEMY_REWARD_STORAGE_OPEN_REQ(player, packet, n);
}

void SocialClientPackets::sp_NC_GUILD_ACADEMY_REWARD_STORAGE_CLOSE_CMD(OrvelObjectClass::OrvelPlayer& player,
                                                                       NETCOMMAND* packet, int n, uint16_t) {
    GuildAcademyRewardStorage::sp_NC_GUILD_ACADEMY_REWARD_STORAGE_CLOSE_CMD(player, packet, n);
}

void GuildClientPackets::sp_NC_GUILD_STORAGEOPEN_REQ(OrvelObjectClass::OrvelPlayer& player, NETCOMMAND*, int,
                                                     uint16_t) {
    // Packet and length are not passed on, so the opening depends on the player alone and nothing
    // in the request's body can influence it.
    ItemStorage::sp_NC_GUILD_STORAGEOPEN_REQ(player);
}

// Enters the opening request into the client protocol table, through which a client's command
// finds its handler. It has to run before clients' packets are dispatched.
void GuildPackets_Register() {
    g_ClientProtocol.pft_Store(proto::NC_GUILD_STORAGEOPEN_REQ, &GuildClientPackets::sp_NC_GUILD_STORAGEOPEN_REQ);
}

void SocialZoneListenPackets::zls_NC_GUILD_ACADEMY_REWARD_STORAGE_ITEMINFO_RNG(ZoneListenSession&, NETCOMMAND* packet,
                                                                              int n) {
    GuildAcademyRewardStorage::zls_NC_GUILD_ACADEMY_REWARD_STORAGE_ITEMINFO_RNG(packet, n);
}

void SocialZoneListenPackets::zls_NC_GUILD_ACADEMY_REWARD_STORAGE_REWARDINFO_RNG(ZoneListenSession&, NETCOMMAND* packet,
                                                                                int n) {
    GuildAcademyRewardStorage::zls_NC_GUILD_ACADEMY_REWARD_STORAGE_REWARDINFO_RNG(packet, n);
}

// An answer from the game database: it names no player object here, and the reward storage code
// gets the packet with the command word still in front.
void SocialGameDBPackets::gds_NC_GUILD_ACADEMY_DB_ACADEMY_REWARD_ACK(GameDBSession&, NETCOMMAND* packet, int n) {
    GuildAcademyRewardStorage::gds_NC_GUILD_ACADEMY_DB_ACADEMY_REWARD_ACK(packet, n);
}
