// Operator commands on the world, time and server: map notices and
// countdowns, the loop rate, logging switches, link cuts, the ring tests,
// bonuses, the monster damage factor and instanced map time limits.
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "combat/RulesOfEngagement.h"
#include "combat/SkillDataBox.h"
#include "command/AdminCommandSupport.h"
#include "command/ServerBuildLabel.h"
#include "foundation/AssertClass.h"
#include "foundation/CallTrace.h"
#include "foundation/FunctionProfiler.h"
#include "foundation/PerformanceChecker.h"
#include "foundation/ServerTick.h"
#include "foundation/TextLog.h"
#include "server/CurrentServerTime.h"
#include "server/GameDBSession.h"
#include "server/GameLogSession.h"
#include "server/ProtocolCommands.h"
#include "server/StartupLoad.h"
#include "server/ServerLinkSet.h"
#include "server/WorldManagerSession.h"
#include "server/WorldTime.h"
#include "world/AxialListPacketBroadcast.h"
#include "world/AxialListVisitors.h"
#include "world/MapClusterManager.h"
#include "world/MapLinkPackets.h"
#include "world/OrvelPlayer.h"
#include "world/PacketBuild.h"
#include "world/PlayerRing.h"
#include "world/WorldPacketHandlers.h"

using OrvelObjectClass::OrvelObject;
using OrvelObjectClass::OrvelPlayer;
using namespace admincmd;

namespace {

// ZoneNoticeText takes an array of exactly this size and must match its declaration, so the value
// cannot change here alone. Twelve full words with their spaces would need 395 bytes, so a long
// notice can be cut.
constexpr size_t kZoneNoticeSize = 256;

// Sends one countdown packet to the players the map walk reaches. ac_IDTimeChange builds the same
// body for a single player, so a change of the layout has to be made in both places.
void SendTimerToMap(OrvelObject& player, uint16_t seconds) {
    PacketBuilder<64> out;
    PacketBuild body(out, 2, 16);
    body.u8(1).u16(seconds);
    AxialListPacketBroadcast everyone(out, body.pb_Length());
    player.so_AllInMap1(&everyone, true);
}

// A session counts only while it has a socket: flagging an idle one would
// only push its next connection attempt back.
void CutLink(ZoneBaseSession* session) {
    if (session == nullptr) return;
    // A session already closing, or in another state without a socket, is left as it is, so
    // cutting the same link twice changes nothing the second time.
    const int32_t state = session->zbs_GetState();
    if (state == ZoneBaseSession::kAccepted || state == ZoneBaseSession::kConnected)
        session->zbs_SetState(ZoneBaseSession::kClosing);
}

// The map bonus of one kind (experience or drops) from "&expbonus" and
// "&itembonus".
void Bonus(OrvelObject& player, int argc, AmpArgs& args, bool experience) {
    FieldMap* map = MapOf(player);
    if (map == nullptr) return;
    // argc counts the command word, so 3 means exactly two arguments.
    if (argc != 3) {
        Say(player, "Usger : &%s [map] [rate]", experience ? "expbonus" : "itembonus");
        return;
    }
    // Rates are tenths of a percent, as ac_FieldBonus prints them: 1500 stands for 150%. Text
    // without a number reads as 0, which is a valid rate.
    int32_t rate = AmpersandCommand::ac_Scanf(args[1]);
    if (rate < 0) rate = 0;
    // Only the first letter is looked at: a word starting with 'a' sends the request round the
    // ring, and any other word changes the map the operator stands on.
    if (args[0][0] == 'A' || args[0][0] == 'a') {
        PlayerRing::BonusLayout request{};
        // The ring request has 16 bits for the rate, so it can carry 0 to 65535.
        request.rate = uint16_t(rate);
        const NETCOMMAND* record = reinterpret_cast<const NETCOMMAND*>(&request);
        if (experience)
            g_ZoneRingPacketExpBonus.zrpb_Request(CastToPlayer(&player), record, int(sizeof request));
        else
            g_ZoneRingPacketItemBonus.zrpb_Request(CastToPlayer(&player), record, int(sizeof request));
        return;
    }
    // fm_SetBonusRate writes both rates at once, so the current pair is read first and the other
    // kind is handed back unchanged. With 100 and 200 set, an experience rate of 500 stores 500
    // and 200.
    int32_t exp = 0, item = 0;
    map->fm_GetBonusRate(&exp, &item);
    map->fm_SetBonusRate(experience ? rate : exp, experience ? item : rate);
}

} // namespace

size_t admincmd::ZoneNoticeText(int argc, const AmpArgs& args, char (&text)[kZoneNoticeSize]) {
    constexpr size_t kWidth = AmpersandCommand::kArgWidth;
    size_t length = 0;
    // argc includes the command word, hence i + 1: with argc 3 the words args[0] and args[1] are
    // joined.
    for (int i = 0; i + 1 < argc && i < AmpersandCommand::kArgs; ++i) {
        if (i > 0) text[length++] = ' ';
        // The check reserves a full word before copying, so whole words are dropped rather than
        // split. A word starts at 222 at the latest and ends by 254; one more space makes 255,
        // which leaves the last byte for the terminator. A notice cut here ends with that space.
        if (length + kWidth + 1 >= kZoneNoticeSize) break;
        const size_t n = strnlen(args[i], kWidth);
        std::memcpy(text + length, args[i], n);
        length += n;
    }
    text[length] = '\0';
    return length;
}

void AmpersandCommand::ac_NoticeZone(uint16_t, OrvelObject& player, int argc, AmpArgs& args) {
    FUNCTION_TRACE("AmpersandCommand::ac_NoticeZone");
    char text[kZoneNoticeSize] = {};
    ZoneNoticeText(argc, args, text);
    AxialListWall wall(text);
    player.so_AllInMap1(&wall, true);
}

void AmpersandCommand::ac_Timer(uint16_t, OrvelObject& player, int, AmpArgs& args) {
    FUNCTION_TRACE("AmpersandCommand::ac_Timer");
    // The zero test comes after the cut to 16 bits, so it also catches 65536, which becomes 0. A
    // missing argument is an empty string and reads as 0 too.
    const uint16_t seconds = uint16_t(ac_Scanf(args[0]));
    if (seconds == 0) {
        ac_wall(player, "sec needed");
        return;
    }
    SendTimerToMap(player, seconds);
}

void AmpersandCommand::ac_Performance(uint16_t, OrvelObject& player, int argc, AmpArgs& args) {
    FUNCTION_TRACE("AmpersandCommand::ac_Performance");
    Say(player, "Main performance : %g loop/sec", g_PerformanceChecker.pc_loopPERsecond());
    // The argument count is tested because a missing argument would read as 0 and not as the
    // default of 10.
    g_FunctionProfiler.fp_Start(argc >= 2 ? ac_Scanf(args[0]) : 10);
}

void AmpersandCommand::ac_ServerIndex(uint16_t, OrvelObject& player, int, AmpArgs&) {
    FUNCTION_TRACE("AmpersandCommand::ac_ServerIndex");
    Say(player, "%s", ServerBuildLabel());
}

void AmpersandCommand::ac_CurTime(uint16_t, OrvelObject& player, int, AmpArgs&) {
    FUNCTION_TRACE("AmpersandCommand::ac_CurTime");
    // The date comes from g_WorldTime and the bracketed number from CurrentServerTime, cut to 32
    // bits. The year is held as an offset from 2000, and minutes are not padded: five past nine
    // prints as 9:5.
    const PackedDateTime& d = g_WorldTime.packedDate;
    Say(player, "%d.%d.%d %d:%d[%u]", int(d.pdt_Year2000() + 2000), int(d.pdt_Month()), int(d.pdt_Day()),
        int(d.pdt_Hour()), int(d.pdt_Minute()), uint32_t(CurrentServerTime()));
}

void AmpersandCommand::ac_DebugLogging(uint16_t, OrvelObject& player, int, AmpArgs& args) {
    FUNCTION_TRACE("AmpersandCommand::ac_DebugLogging");
    // The log's name comes first and the switch second. Only the low byte counts, so 256 means
    // off, and so does a missing second word.
    const bool on = (ac_Scanf(args[1]) & 0xFF) != 0;
    if (std::strcmp(args[0], "BalanceLog") == 0) {
        Logs::BalanceLog.SetEnabled(on);
        ac_wall(player, "BalanceLog changed");
    } else {
        // Any first word other than "BalanceLog", a mistyped one included, switches all the logs.
        TextLog::SetAllEnabled(on);
        ac_wall(player, "All of log changed");
    }
}

void AmpersandCommand::ac_ReloadData(uint16_t, OrvelObject& player, int, AmpArgs& args) {
    FUNCTION_TRACE("AmpersandCommand::ac_ReloadData");
    if (std::strcmp(args[0], "ActiveSkill") != 0) return;
    // A table that cannot be read would stop the running zone in the load.
    for (const char* table : {"ActiveSkill.orv", "ActiveSkillInfoServer.orv", "ActiveSkillGroup.orv",
                              "ToggleSkill.orv", "AreaSkill.orv"}) {
        // With the error_code form a failed file query gives false instead of throwing. All five
        // tables are checked before the reload starts, so a missing one leaves the loaded skills
        // untouched; the operator gets no reply then.
        std::error_code ec;
        if (!std::filesystem::is_regular_file(startup::DataFile(table), ec)) {
            g_Assert.ac_AssertFail("AmpersandCommand::ac_ReloadData : no table", 0);
            return;
        }
    }
    g_SkillDataBox.sdb_Reload();
    ac_wall(player, "Reroad ActiveSkillData");
}

void AmpersandCommand::ac_ServerSocketCut(uint16_t, OrvelObject&, int, AmpArgs& args) {
    FUNCTION_TRACE("AmpersandCommand::ac_ServerSocketCut");
    // One number picks the same entry in all three link sets. Without an argument it is 0, so the
    // first link of each set is cut.
    const int32_t n = ac_Scanf(args[0]);
    if (n < 0 || n >= ServerLinkSetBase::kLinks) return;
    // The links' own close then runs the rule for requests in flight: their
    // players are cut and nothing is applied twice.
    CutLink(GameDBLinks().sls_Entry(n).session);
    CutLink(GameLogLinks().sls_Entry(n).session);
    CutLink(WorldManagerLinks().sls_Entry(n).session);
}

void AmpersandCommand::ac_ZoneLink(uint16_t, OrvelObject& player, int, AmpArgs&) {
    FUNCTION_TRACE("AmpersandCommand::ac_ZoneLink");
    if (OrvelPlayer* p = CastToPlayer(&player)) PlayerRing::LinkTest(p);
}

// Builds the map select request a client would send and passes it straight to the packet handler,
// so the handler runs for this player without a client message.
void AmpersandCommand::ac_TestLink(uint16_t, OrvelObject& player, int, AmpArgs&) {
    FUNCTION_TRACE("AmpersandCommand::ac_TestLink");
    OrvelPlayer* p = CastToPlayer(&player);
    if (p == nullptr) return;
    constexpr int kLength = 39;
    // The buffer is read through struct pointers, hence the alignment; the zero fill covers the
    // fields not set below.
    alignas(8) char packet[kLength] = {};
    MapMultyLinkSelectRequest* request = reinterpret_cast<MapMultyLinkSelectRequest*>(packet);
    // The command word holds the department above the low 10 bits: department 2 with command 5
    // gives 2053.
    request->command = uint16_t(proto::NC_MAP_MULTY_LINK_SELECT_REQ.department << 10 |
                                proto::NC_MAP_MULTY_LINK_SELECT_REQ.command);
    // Copies the eight letters without a terminator.
    std::memcpy(request->map, "VesCos02", 8);
    WorldClientPackets::sp_NC_MAP_MULTY_LINK_SELECT_REQ(*p, reinterpret_cast<NETCOMMAND*>(packet), kLength, 0);
}

void AmpersandCommand::ac_EmptyMap(uint16_t, OrvelObject& player, int, AmpArgs& args) {
    FUNCTION_TRACE("AmpersandCommand::ac_EmptyMap");
    FieldMap* empty = MapClusterManager::g_ClusterManager.cm_FindEmpty(Name3(args[0]));
    if (empty == nullptr) {
        ac_wall(player, "NULL");
        return;
    }
    // The precision stops the read after 12 bytes, even when the name fills them and has no
    // terminator.
    Say(player, "%.12s", empty->fm_Name.fn_Bytes);
}

void AmpersandCommand::ac_BonusExp(uint16_t, OrvelObject& player, int argc, AmpArgs& args) {
    FUNCTION_TRACE("AmpersandCommand::ac_BonusExp");
    Bonus(player, argc, args, true);
}

void AmpersandCommand::ac_BonusItem(uint16_t, OrvelObject& player, int argc, AmpArgs& args) {
    FUNCTION_TRACE("AmpersandCommand::ac_BonusItem");
    Bonus(player, argc, args, false);
}

void AmpersandCommand::ac_FieldBonus(uint16_t, OrvelObject& player, int, AmpArgs&) {
    FUNCTION_TRACE("AmpersandCommand::ac_FieldBonus");
    FieldMap* map = MapOf(player);
    if (map == nullptr) return;
    int32_t exp = 0, item = 0;
    map->fm_GetBonusRate(&exp, &item);
    // Rates are kept in tenths of a percent: 1255 shows as 125.5%.
    Say(player, "E[%g%%] D[%g%%]", exp / 10.0, item / 10.0);
}

void AmpersandCommand::ac_MobDamage(uint16_t, OrvelObject& player, int, AmpArgs& args) {
    FUNCTION_TRACE("AmpersandCommand::ac_MobDamage");
    char* end = nullptr;
    // The factor is the third word after the command; the first two are not looked at. end stays
    // at the start of the word when no number could be read.
    const double factor = std::strtod(args[2], &end);
    // "inf" and "nan" read as numbers too; neither may reach the damage rules.
    if (end != args[2] && std::isfinite(factor) && factor > 0) MobDamageFactor = factor;
    // The reply shows the factor in force, so a missing or refused value turns the command into a
    // query.
    Say(player, "%g", MobDamageFactor);
}

void AmpersandCommand::ac_IDTimeChange(uint16_t, OrvelObject& player, int argc, AmpArgs& args) {
    FUNCTION_TRACE("AmpersandCommand::ac_IDTimeChange");
    FieldMap* map = MapOf(player);
    if (map == nullptr) return;
    MapClusterManager::MapCluster* cluster = MapClusterManager::g_ClusterManager.cm_FindMapCluster(map->fm_Name);
    if (cluster == nullptr) {
        ac_wall(player, "NotFind InstanceDungeon System");
        return;
    }
    uint32_t minutes = argc == 2 ? uint32_t(std::strtoul(args[0], nullptr, 10)) : 10;
    // Zero and text without a number end up here as one minute.
    if (minutes <= 1) minutes = 1;
    // Longer limits would wrap the tick count (a negative number reads as
    // a huge one) and end the copy at once.
    constexpr uint32_t kMostMinutes = 0x7FFFFFFFu / MapClusterManager::MapCluster::kTicksPerMinute;
    if (minutes > kMostMinutes) minutes = kMostMinutes;
    const int32_t party = int32_t(player::ObjectOps::Of(player).so_GetPartyNo(player));
    // The tick is taken once, so the limit is set and read back against the same moment.
    const uint32_t now = ServerTick::Now();
    if (!cluster->mc_SetLimitItem(minutes, party, now)) {
        ac_wall(player, "Time Change Fail");
        return;
    }
    // The limit is read back from the cluster and sent to the operator alone. Ticks are divided by
    // 10 for the seconds the countdown carries: 600 ticks go out as 60.
    uint32_t ticks = 0;
    if (cluster->mc_GetLimitTime(&ticks, party, now)) {
        PacketBuilder<64> out;
        PacketBuild body(out, 2, 16);
        body.u8(1).u16(uint16_t(ticks / 10));
        if (body.pb_Finish()) player.so_SendProtocol(out);
    }
    ac_wall(player, "Time Change OK");
}
