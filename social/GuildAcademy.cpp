// The world manager's academy commands (38/118-38/123): joining and leaving
// a guild's academy, an academy member joining the guild itself, the trip
// to the academy master, and the guild and academy master buffs.
#include "social/GuildAcademy.h"

#include <cstring>
#include <vector>

#include "abstate/AbnormalStateDictionary.h"
#include "abstate/AbstateService.h"
#include "foundation/AssertClass.h"
#include "foundation/CallTrace.h"
#include "item/AcademyStorage.h"
#include "player/PlayerService.h"
#include "server/PacketReader.h"
#include "server/GameDBSession.h"
#include "server/WorldManagerSession.h"
#include "server/ZoneRing.h"
#include "social/GuildPlayer.h"
#include "social/GuildZone.h"
#include "social/PartyPlayer.h"
#include "social/SocialPacketHandlers.h"
#include "world/OrvelPlayer.h"
#include "world/PlayerRing.h"
#include "server/ProtocolCommands.h"
#include "world/WorldService.h"

namespace academy {

namespace {

constexpr const char* kInvalidStateLine = "AbnormalStateDictionary::AbState::as_FromID : Invalid skill id";
// StateIndexOf is not concerned with these numbers: they are tested on the player himself, and
// either one being active is enough to refuse the guild buff. The master buff does not look at
// them.
constexpr uint16_t kBuffExemptA = 298, kBuffExemptB = 300;

// A present player of that character number who is not leaving.
Player* AcademyMember(uint32_t charNo) {
    // The packet carries the number unsigned while the lookup takes it signed, hence the cast. A
    // null result covers both an absent player and one who is logging out, so the handlers need a
    // single test and then drop the command.
    Player* p = party::PlayerByCharNo(int32_t(charNo));
    return p != nullptr && !party::sp_IsLoggingOut(*p) ? p : nullptr;
}

// The name read within its 32 bytes.
std::string AcademyStateName(const uint8_t* at) {
    // strnlen stops at the first zero or after 32 bytes, so a name that fills its whole field
    // without a terminator does not run on into the data behind it.
    const char* s = reinterpret_cast<const char*>(at);
    return std::string(s, strnlen(s, kStateNameBytes));
}

// Passed through the walk's void pointer. The vector belongs to GuildBuff's stack frame, so this
// may be used only while som_ForEachPlayer is running.
struct GuildBuffWalk {
    uint16_t index;
    const std::vector<uint32_t>* guilds;
};

// Run for one player of the walk. It returns true on every path, whether he was skipped, refused
// or given the buff.
bool GuildBuffVisit(Player& p, void* context) {
    const GuildBuffWalk& walk = *static_cast<const GuildBuffWalk*>(context);
    if (party::sp_IsLoggingOut(p)) return true;
    // An academy member is matched by his academy's guild and anyone else by his own, so a listed
    // guild reaches both groups through this one number.
    const uint32_t guild = guild::sp_StorageGuild(p);
    // Dropped before the search, so that a 0 among the listed numbers cannot match players without
    // a guild.
    if (guild == 0) return true;
    // Collected in a flag and acted on after the loop: a guild listed twice still gives the buff
    // once.
    bool listed = false;
    for (uint32_t g : *walk.guilds) listed = listed || g == guild;
    if (listed) OrvelGuildAcademyGuildBuff(p, walk.index);
    return true;
}

// The entries point straight into the packet body and are not copied, so this must not outlive
// MasterBuff's call. The count has been checked against the body's length by then.
struct MasterBuffWalk {
    const uint8_t* entries;
    uint32_t count;
};

bool MasterBuffVisit(Player& p, void* context) {
    const MasterBuffWalk& walk = *static_cast<const MasterBuffWalk*>(context);
    if (party::sp_IsLoggingOut(p)) return true;
    // A negative number is turned into 0 before the unsigned comparison, as a plain cast would
    // make it a very large character number.
    const uint32_t charNo = party::sp_CharNo(p) >= 0 ? uint32_t(party::sp_CharNo(p)) : 0;
    for (uint32_t i = 0; i < walk.count; ++i) {
        // Entries lie 36 bytes apart with the number behind the 32-byte name: entry 2 starts at
        // byte 72 and its character number at byte 104.
        const uint8_t* e = walk.entries + size_t(i) * kMasterBuffEntryBytes;
        uint32_t entryCharNo = 0;
        // Copied out byte by byte because the entry's place in the packet need not be aligned for
        // a 32-bit read.
        std::memcpy(&entryCharNo, e + kStateNameBytes, 4);
        if (entryCharNo != charNo) continue;
        // The first entry of his number only.
        const uint16_t index = StateIndexOf(AcademyStateName(e));
        // An unknown name ends the search all the same; a later entry with the same number is not
        // tried. As the name is looked up here, a bad one is logged for the player it matches and
        // the others still get theirs.
        if (index != kNoState) OrvelGuildAcademyMasterBuff(p, index);
        return true;
    }
    return true;
}

} // namespace

// A usable index has to pass two tests: it lies within the dictionary, and its entry has a row.
// Callers compare the result with kNoState before using it.
uint16_t StateIndexOf(const std::string& name) {
    const uint16_t index = AbnormalStateDictionary::AbState::as_IndexFromName(name.c_str());
    // The unknown mark is tested along with the range, so that as_FromIndex below is asked only
    // for indices under as_Count.
    if (index == AbnormalStateDictionary::kUnknownIndex || index >= AbnormalStateDictionary::AbState::as_Count()) {
        g_Assert.ac_AssertFail(kInvalidStateLine, int(index));
        return kNoState;
    }
    const AbnormalStateDictionary::AbStateEntry* entry = AbnormalStateDictionary::AbState::as_FromIndex(index);
    // An index within range whose entry or row is absent also gives kNoState, but without a log
    // line.
    return entry != nullptr && entry->row != nullptr ? index : kNoState;
}

// Returns false when the player is exempt, otherwise whatever setting the state returned.
// GuildBuffVisit does not use the result.
bool OrvelGuildAcademyGuildBuff(Player& p, uint16_t index) {
    abstate::ObjectOps& ops = abstate::ObjectOps::Of(p);
    if (ops.so_IsAbstateActive(p, kBuffExemptA) || ops.so_IsAbstateActive(p, kBuffExemptB)) return false;
    // Marked, broadcast and told when it is set.
    return ops.so_AbnormalState_SetDefault(p, &p, int(index), 1, true);
}

bool OrvelGuildAcademyMasterBuff(Player& p, uint16_t index) {
    abstate::ObjectOps& ops = abstate::ObjectOps::Of(p);
    // Neither marked nor broadcast; his own client is told.
    if (!ops.so_AbnormalState_SetDefault(p, &p, int(index), 1, false)) return false;
    // Asked for only after the state has been set, since the time left belongs to the state now
    // running. It starts at 0 so that the client is never told an uninitialised value.
    uint32_t restMs = 0;
    ops.so_AbstateRemain(p, index, &restMs);
    ops.so_AbnormalState_Inform(p, index, restMs, true);
    return true;
}

// The body is the state name in bytes 0-31, the count at 32 and the guild numbers from 36 on.
// Everything is checked before the first player is visited, so a bad packet gives nobody a buff.
void GuildBuff(const uint8_t* body, int length) {
    const char* name = "WorldManagerSession::wms_NC_GUILD_ACADEMY_ZONE_GUILD_BUFF_CMD";
    if (length < int(kStateNameBytes) + 4) {
        g_Assert.ac_AssertFail((std::string(name) + " : Short packet").c_str(), length);
        return;
    }
    uint32_t count = 0;
    // The check that follows multiplies in 64 bits: a count of 0x40000001 times 4 would wrap to 4
    // in 32 bits and pass. With a length of 44 there are 8 bytes left for numbers, so a count of 2
    // is the largest accepted.
    std::memcpy(&count, body + kStateNameBytes, 4);
    // The guild numbers must all be within the body.
    if (uint64_t(count) * 4 > uint64_t(length) - kStateNameBytes - 4) {
        g_Assert.ac_AssertFail((std::string(name) + " : Wrong count").c_str(), int(count));
        return;
    }
    // Looked up once for the whole walk, as all players get the same state; an unknown name is
    // logged once and nobody is visited.
    const uint16_t index = StateIndexOf(AcademyStateName(body));
    if (index == kNoState) return;
    // The numbers are copied to get aligned values for the comparison. A count of 0 is valid: the
    // copy is skipped, as an empty vector may have no data pointer, and no player is found listed.
    std::vector<uint32_t> guilds(count);
    if (count != 0) std::memcpy(guilds.data(), body + kStateNameBytes + 4, size_t(count) * 4);
    GuildBuffWalk walk{index, &guilds};
    WorldService::Get().som_ForEachPlayer(&GuildBuffVisit, &walk);
}

// The body is the count at byte 0 and the entries from byte 4. Unlike GuildBuff it resolves no
// name here, because each entry has its own; MasterBuffVisit does that for the player it matches.
void MasterBuff(const uint8_t* body, int length) {
    const char* name = "WorldManagerSession::wms_NC_GUILD_ACADEMY_ZONE_GUILD_ACADEMY_MASTER_BUFF_CMD";
    if (length < 4) {
        g_Assert.ac_AssertFail((std::string(name) + " : Short packet").c_str(), length);
        return;
    }
    uint32_t count = 0;
    std::memcpy(&count, body, 4);
    // A length of 76 leaves 72 bytes, exactly two entries of 36, so a count of 3 is refused. The
    // length was found to be at least 4 above, so the subtraction cannot go below zero.
    if (uint64_t(count) * kMasterBuffEntryBytes > uint64_t(length) - 4) {
        g_Assert.ac_AssertFail((std::string(name) + " : Wrong count").c_str(), int(count));
        return;
    }
    MasterBuffWalk walk{body + 4, count};
    WorldService::Get().som_ForEachPlayer(&MasterBuffVisit, &walk);
}

} // namespace academy

// --- the packets ---

void SocialWorldManagerPackets::wms_NC_GUILD_ACADEMY_ZONE_MEMBER_JOIN_CMD(WorldManagerSession&, NETCOMMAND* packet,
                                                                          int n) {
    const char* name = "WorldManagerSession::wms_NC_GUILD_ACADEMY_ZONE_MEMBER_JOIN_CMD";
    FUNCTION_TRACE(name);
    if (!PacketHasLength(name, n, 10)) return;
    const uint32_t guildNo = PacketField<uint32_t>(packet, 2);
    academy::Player* p = academy::AcademyMember(PacketField<uint32_t>(packet, 6));
    // Both the player and the guild must be found here; otherwise his academy number stays as it
    // was and nothing is broadcast.
    if (p == nullptr || g_GuildZone.FindGuildZone(guildNo) == nullptr) return;
    // Set before the broadcast, which reads the number back from the player and derives the
    // academy flag from it.
    guild::sp_SetAcademyRegNum(*p, guildNo);
    guild::so_ply_BroadcastGuildAcademyInfo(*p);
}

void SocialWorldManagerPackets::wms_NC_GUILD_ACADEMY_ZONE_MEMBER_LEAVE_CMD(WorldManagerSession&, NETCOMMAND* packet,
                                                                           int n) {
    const char* name = "WorldManagerSession::wms_NC_GUILD_ACADEMY_ZONE_MEMBER_LEAVE_CMD";
    FUNCTION_TRACE(name);
    if (!PacketHasLength(name, n, 6)) return;
    academy::Player* p = academy::AcademyMember(PacketField<uint32_t>(packet, 2));
    if (p == nullptr) return;
    // The academy's storage is closed while he still belongs to it.
    GuildAcademyRewardStorage::sp_GuildAcademyRewardStorageRelease(*p);
    // With the number at 0 the broadcast below shows guild 0 and clears the academy flag, and
    // sp_StorageGuild falls back to his own guild.
    guild::sp_SetAcademyRegNum(*p, 0);
    guild::so_ply_BroadcastGuildAcademyInfo(*p);
}

void SocialWorldManagerPackets::wms_NC_GUILD_ACADEMY_ZONE_MASTER_TELEPORT_CMD(WorldManagerSession&, NETCOMMAND* packet,
                                                                              int n) {
    const char* name = "WorldManagerSession::wms_NC_GUILD_ACADEMY_ZONE_MASTER_TELEPORT_CMD";
    FUNCTION_TRACE(name);
    // The command word, the character number at 2 and the master's name at 6.
    if (!PacketHasLength(name, n, 2 + 4 + int(sizeof(Name5)))) return;
    academy::Player* p = academy::AcademyMember(PacketField<uint32_t>(packet, 2));
    if (p == nullptr) return;
    // A player who fails this check is not searched for, and nothing is sent to him from here.
    if (!player::ObjectOps::Of(*p).sp_MapSummonCheck(*p)) return;
    // Zeroed first, so that the fields not filled in below go out on the ring as 0. Only the
    // command word and the name are set here; the player is given to zrpb_Request as the one who
    // asks.
    PlayerRing::PlayerSearchLayout find{};
    find.head.word = proto::NC_CHAR_PLAYERSEARCH_BY_NORMAL_USER_RNG.Word();
    std::memcpy(&find.name, reinterpret_cast<const uint8_t*>(packet) + 6, sizeof find.name);
    g_ZoneRingPacketFindPlayerByNormalUser.zrpb_Request(p, reinterpret_cast<const NETCOMMAND*>(&find), int(sizeof find));
}

void SocialWorldManagerPackets::wms_NC_GUILD_ACADEMY_ZONE_MEMBER_GUILD_JOIN_CMD(WorldManagerSession&,
                                                                                NETCOMMAND* packet, int n) {
    const char* name = "WorldManagerSession::wms_NC_GUILD_ACADEMY_ZONE_MEMBER_GUILD_JOIN_CMD";
    FUNCTION_TRACE(name);
    if (!PacketHasLength(name, n, 10)) return;
    const uint32_t guildNo = PacketField<uint32_t>(packet, 2);
    academy::Player* p = academy::AcademyMember(PacketField<uint32_t>(packet, 6));
    if (p == nullptr || g_GuildZone.FindGuildZone(guildNo) == nullptr) return;
    guild::sp_SetGuildRegNum(*p, guildNo);
    // Both numbers change before the one broadcast. Were the academy number left set, the brief
    // record would still carry the academy flag and sp_StorageGuild would go on returning the
    // academy's guild.
    guild::sp_SetAcademyRegNum(*p, 0);
    guild::so_ply_BroadcastGuildInfo(*p);
}

void SocialWorldManagerPackets::wms_NC_GUILD_ACADEMY_ZONE_GUILD_BUFF_CMD(WorldManagerSession&, NETCOMMAND* packet,
                                                                         int n) {
    FUNCTION_TRACE("WorldManagerSession::wms_NC_GUILD_ACADEMY_ZONE_GUILD_BUFF_CMD");
    // Keeps the body length from going negative; GuildBuff checks the rest against the length it
    // is given.
    if (n < 2) return;
    academy::GuildBuff(reinterpret_cast<const uint8_t*>(packet) + 2, n - 2);
}

void SocialWorldManagerPackets::wms_NC_GUILD_ACADEMY_ZONE_GUILD_ACADEMY_MASTER_BUFF_CMD(WorldManagerSession&,
                                                                                        NETCOMMAND* packet, int n) {
    FUNCTION_TRACE("WorldManagerSession::wms_NC_GUILD_ACADEMY_ZONE_GUILD_ACADEMY_MASTER_BUFF_CMD");
    // Here too only the command word is assured; MasterBuff tests for its own count field.
    if (n < 2) return;
    academy::MasterBuff(reinterpret_cast<const uint8_t*>(packet) + 2, n - 2);
}
