// The statements that end kingdom quests, switch player killing and guild
// battles on a map, drive the guild tournament (flags, gates, portals,
// team NPCs, advantage monsters, the dice game, the result) and report a
// finished wedding.
#include <cstring>
#include <limits>
#include <string>

#include "foundation/AssertClass.h"
#include "script/QuillKeywordStatements.h"
#include "script/QuillStatementServices.h"
#include "script/ScenarioHost.h"
#include "script/quill/QuillScriptStack.h"
#include "server/GameDBSession.h"
#include "server/ProtocolPacket.h"
#include "server/ServerLinkSet.h"
#include "server/WorldManagerSession.h"
#include "social/GuildTournamentSystem.h"
#include "social/WeddingHall.h"
#include "world/AxialListVisitors.h"
#include "world/FieldContainer.h"
#include "world/FieldMap.h"
#include "world/ObjectCasts.h"
#include "world/OrvelMob.h"
#include "world/OrvelObject.h"
#include "world/OrvelObjectManager.h"
#include "world/OrvelPlayer.h"
#include "world/ZoneFields.h"

namespace QuillEventScriptNode {

using OrvelObjectClass::OrvelObject;
using QuillScriptStack::FrameStack;

namespace {

constexpr uint32_t kQbsClearKinds = 176; // NPCs, monsters and doors

// The theater's map serves just to supply a name; the FieldMap itself is looked up in the zone's
// container. Null when there is no theater, no map or no field of that name, so callers have to
// test the result.
FieldMap* QbsFilmMap(FrameStack* fs) {
    Movie::Theater* t = QuillTheater(fs);
    return t != nullptr && t->t_Map != nullptr ? ZoneFields().fc_FindFieldMap(t->t_Map->fm_Name) : nullptr;
}

// The same lookup by name for the map of an arbitrary object. A null map, an unknown field and a
// map without a tournament system all come out as null, so one test at the caller is enough.
GuildTournamentSystem* QbsTournamentOf(FieldMapBase* map) {
    FieldMap* m = map ? ZoneFields().fc_FindFieldMap(map->fm_Name) : nullptr;
    return m ? m->fm_GetGuildTournamentSystem() : nullptr;
}

// The keyword is the text of the target identifier itself, not the value of a variable of that
// name. It is lowered here, so the comparisons in the statements must use lower-case words.
void QbsWord(const OtherStatement& s, ScriptValue* word) {
    ScriptValueCopy(word, s.target.id ? s.target.id->text.text : "");
    ScriptValueLower(word);
}

// An empty packet to every player of the film's map.
void QbsProtocolToPlayers(FrameStack* fs, uint32_t department, uint32_t command) {
    Movie::Theater* t = QuillTheater(fs);
    if (t == nullptr) return;
    PacketBuilder<16> packet;
    packet.pp_SetProtocol(department, command);
    // Length 2 is the protocol number alone. Packets with data put it from p + 2 on and count
    // these two bytes in: a 4-byte value makes a length of 6.
    AxialListProtocolSend send(packet, 2);
    t->t_AllInMap(&send);
}

// The player-killing flag of the map of the film's flag object.
void QbsMapPKFlag(FrameStack* fs, uint8_t on) {
    Movie::Theater* t = QuillTheater(fs);
    if (t == nullptr || t->t_Centre == nullptr) {
        g_Assert.ac_AssertFail("Movie::Theater::t_MapPKFlag CenterFlag", 0);
        return;
    }
    // The map is that of the centre object, whereas QbsFilmMap starts from the theater's own
    // t_Map. As there, the name is what leads to the zone's FieldMap.
    FieldMap* map = t->t_Centre->so_GetFieldMap() ? ZoneFields().fc_FindFieldMap(t->t_Centre->so_GetFieldMap()->fm_Name)
                                                  : nullptr;
    if (map == nullptr) {
        g_Assert.ac_AssertFail("Movie::Theater::t_MapPKFlag Map", 0);
        return;
    }
    map->fm_SetBattleFlag(on);
}

int32_t QbsNumber(const ScriptValue& v) { return ScriptValueNumber(v.text); }

// The reader of a named statement's arguments.
struct QbsReader {
    // Raw fills the array while paser is being initialised, so raw is declared ahead of it. paser
    // is handed the address of this object's own array; build a reader in place and do not copy
    // it.
    QbsReader(OtherStatement& s, FrameStack* fs, const char* name) : paser(Raw(s), OtherStatement::kSlots, fs, name) {}
    Express* const* Raw(OtherStatement& s) {
        // Borrowed pointers: the statement keeps owning its argument expressions, so the reader
        // must not outlive it. The array is filled for the full kSlots, whatever number of
        // arguments the script gave.
        for (int i = 0; i < OtherStatement::kSlots; ++i) raw[i] = s.arguments[i].get();
        return raw;
    }
    Express* raw[OtherStatement::kSlots];
    ScriptParameterPaser paser;
};

} // namespace

int OrvelEndOfKingdomQuest::sa_Step(int, FrameStack* fs, int32_t*) {
    FieldMap* map = QbsFilmMap(fs);
    // -1 stands for "no kingdom quest" and also covers a missing map, so a single test below
    // handles both.
    const int32_t key = map ? map->fm_GetKQHandle() : -1;
    if (key == -1)
        g_Assert.ac_AssertFail("QuillEventScriptNode::OrvelEndOfKingdomQuest::sa_Step : Invalid Orvel Quest", 0);
    else
        WorldManagerSession::wms_EndOfKQPacket(WorldManagerLinks().sls_GetSession(), uint32_t(key));
    // Clearing does not depend on the handle: a map that was found is emptied even when no quest
    // end was reported to the world manager.
    if (map) map->fm_ClearObject(kQbsClearKinds);
    return fs->fs_Pop();
}

// The target word picks the kind of battle: "pk", "guild" or "guildtournamentstart". An unknown
// word is asserted and changes nothing, and each branch leaves through the same fs_Pop.
int OrvelBattleStart::sa_Step(int, FrameStack* fs, int32_t*) {
    ScriptValue word;
    QbsWord(*this, &word);
    if (strcmp(word.text, "pk") == 0) {
        QbsMapPKFlag(fs, 1);
        QbsProtocolToPlayers(fs, 6, 18);
    } else if (strcmp(word.text, "guild") == 0) {
        ScriptValue a, b;
        // The count is checked first, so too few arguments get their own message. After that the
        // assertion's number tells which argument could not be read, 0 or 1.
        if (os_ArgumentCount() < 2) {
            g_Assert.ac_AssertFail("QuillEventScriptNode::OrvelBattleStart::sa_Step : Argument error", 0);
        } else if (!os_Argument(0, &a, fs)) {
            g_Assert.ac_AssertFail("QuillEventScriptNode::OrvelBattleStart::sa_Step : no Player", 0);
        } else if (!os_Argument(1, &b, fs)) {
            g_Assert.ac_AssertFail("QuillEventScriptNode::OrvelBattleStart::sa_Step : no Player", 1);
        } else if (FieldMap* map = QbsFilmMap(fs)) {
            // The map takes the two guilds before the players are told of them. Without a map
            // neither step happens, and no assertion is raised.
            map->fm_SetGuildBattle(uint32_t(QbsNumber(a)), uint32_t(QbsNumber(b)));
            PacketBuilder<32> packet;
            char* p = packet.pp_SetProtocol(29, 131);
            // The packet is 16 bytes: protocol at 0, the guilds at 2 and 6. Bytes 10 to 15 get no
            // value of their own, so the clearing is what defines them.
            std::memset(p + 2, 0, 14);
            const uint32_t ga = uint32_t(QbsNumber(a)), gb = uint32_t(QbsNumber(b));
            std::memcpy(p + 2, &ga, 4);
            std::memcpy(p + 6, &gb, 4);
            if (Movie::Theater* t = QuillTheater(fs)) t->t_AllInMap(packet, 16);
        }
    } else if (strcmp(word.text, "guildtournamentstart") == 0) {
        ScriptValue time;
        if (!os_Argument(0, &time, fs)) {
            g_Assert.ac_AssertFail("QuillEventScriptNode::OrvelBattleStart::sa_Step : no Time", 0);
        } else {
            PacketBuilder<16> packet;
            char* p = packet.pp_SetProtocol(29, 224);
            // The time goes out as the script gave it; unlike in OrvelDiceGameStart, it is not
            // turned into ticks.
            const uint32_t value = uint32_t(QbsNumber(time));
            std::memcpy(p + 2, &value, 4);
            if (Movie::Theater* t = QuillTheater(fs)) t->t_AllInMap(packet, 6);
        }
    } else {
        g_Assert.ac_AssertFail("QuillEventScriptNode::OrvelBattleStart::sa_Step : invalid flag", word.text);
    }
    return fs->fs_Pop();
}

// Undoes the "pk" and "guild" forms of OrvelBattleStart. There is no tournament word here, so
// "guildtournamentstart" ends in the assertion; OrvelEndOfGuildTournament closes a tournament.
int OrvelBattleStop::sa_Step(int, FrameStack* fs, int32_t*) {
    ScriptValue word;
    QbsWord(*this, &word);
    if (strcmp(word.text, "pk") == 0) {
        QbsMapPKFlag(fs, 0);
        QbsProtocolToPlayers(fs, 6, 19);
    } else if (strcmp(word.text, "guild") == 0) {
        // The pair 0, 0 takes the place of the two guild numbers set at the start. The packet
        // below does not depend on the map being found.
        if (FieldMap* map = QbsFilmMap(fs)) map->fm_SetGuildBattle(0, 0);
        QbsProtocolToPlayers(fs, 29, 132);
    } else {
        g_Assert.ac_AssertFail("QuillEventScriptNode::OrvelBattleStop::sa_Step : invalid flag", word.text);
    }
    return fs->fs_Pop();
}

int OrvelEndOfGuildTournament::sa_Step(int, FrameStack* fs, int32_t*) {
    ScriptValue a, b;
    // Both values are read before the map is touched, so a statement with a missing argument
    // leaves the tournament as it was.
    if (!os_Argument(0, &a, fs) || !os_Argument(1, &b, fs)) {
        g_Assert.ac_AssertFail("QuillEventScriptNode::OrvelChatWindowRange::sa_Step", 0);
        return fs->fs_Pop();
    }
    if (FieldMap* map = QbsFilmMap(fs)) {
        map->fm_ClearObject(kQbsClearKinds);
        // The order matters: the end is handled with the two values first, and the map's
        // tournament state and then the tournament system are reset after it.
        map->fm_GuildTournamentEnd(QbsNumber(a), QbsNumber(b));
        map->fm_GuildTournamentReset();
        if (GuildTournamentSystem* gt = map->fm_GetGuildTournamentSystem()) gt->gts_Reset();
    }
    return fs->fs_Pop();
}

// Has two forms. "result" sends the scores to the players of the map and needs a second argument;
// other words send a bare end notice for the guild in the first argument.
int OrvelGuildTorunamentResult::sa_Step(int, FrameStack* fs, int32_t*) {
    ScriptValue guild, value;
    if (!os_Argument(0, &guild, fs)) {
        g_Assert.ac_AssertFail("QuillEventScriptNode::OrvelFindHandle::sa_Step : no skip", 0);
        return fs->fs_Pop();
    }
    ScriptValue word;
    QbsWord(*this, &word);
    Movie::Theater* t = QuillTheater(fs);
    if (t == nullptr) return fs->fs_Pop();
    if (strcmp(word.text, "result") == 0) {
        if (!os_Argument(1, &value, fs)) {
            g_Assert.ac_AssertFail("QuillEventScriptNode::OrvelFindHandle::sa_Step : no skip", 0);
            return fs->fs_Pop();
        }
        // Without a tournament on the map the packet still goes out, carrying a
        // default-constructed Result.
        GuildTournamentSystem::Result r;
        if (GuildTournamentSystem* gt = QbsTournamentOf(t->t_Map)) r = gt->GetResult();
        PacketBuilder<64> packet;
        char* p = packet.pp_SetProtocol(29, 226);
        const uint32_t g = uint32_t(QbsNumber(guild)), v = uint32_t(QbsNumber(value));
        std::memcpy(p + 2, &g, 4);
        std::memcpy(p + 6, &v, 4);
        // Fields are copied one by one because the packet has no gaps: guildA at 10, scoreA at 14
        // in two bytes, guildB at 16, scoreB at 20, which ends at 22. A struct copy would bring in
        // its padding.
        std::memcpy(p + 10, &r.guildA, 4);
        std::memcpy(p + 14, &r.scoreA, 2);
        std::memcpy(p + 16, &r.guildB, 4);
        std::memcpy(p + 20, &r.scoreB, 2);
        t->t_AllInMap(packet, 22);
        return fs->fs_Pop();
    }
    PacketBuilder<16> packet;
    // "suc" selects 18. There is no check for unknown words, so a misspelt one is sent as 19.
    packet.pp_SetProtocol(22, strcmp(word.text, "suc") == 0 ? 18 : 19);
    // The guild number goes to the visitor and not into the packet, which stays at the two
    // protocol bytes.
    AxialListGTEnd end(packet, 2, uint32_t(QbsNumber(guild)));
    t->t_AllInMap(&end);
    return fs->fs_Pop();
}

int OrvelRegesteFlag::sa_Step(int, FrameStack* fs, int32_t*) {
    ScriptValue h, a, b;
    if (!os_Argument(0, &h, fs)) {
        g_Assert.ac_AssertFail("QuillEventScriptNode::OrvelRegesteGuildTorunamentFlag::sa_Step : no Object", 0);
        return fs->fs_Pop();
    }
    OrvelObject* flag = g_OrvelObjectManager.som_GetObject(uint16_t(QbsNumber(h)));
    // A handle that leads to no object ends the statement quietly, before the names are read; a
    // missing argument is asserted.
    if (flag == nullptr) return fs->fs_Pop();
    if (!os_Argument(1, &a, fs)) {
        g_Assert.ac_AssertFail("QuillEventScriptNode::OrvelRegesteGuildTorunamentFlag::sa_Step : no Guild Name A", 0);
        return fs->fs_Pop();
    }
    if (!os_Argument(2, &b, fs)) {
        g_Assert.ac_AssertFail("QuillEventScriptNode::OrvelRegesteGuildTorunamentFlag::sa_Step : Guild Name B", 0);
        return fs->fs_Pop();
    }
    // The tournament is that of the flag's own map, which need not be the film's map.
    if (GuildTournamentSystem* gt = QbsTournamentOf(flag->so_GetFieldMap())) gt->RegisterFlag(flag, a.text, b.text);
    return fs->fs_Pop();
}

// Arguments in order: the gate's handle, a number, the handle of a second object and a name.
// Nothing is registered until the four are read and both objects are found.
int OrvelRegesteGate::sa_Step(int, FrameStack* fs, int32_t*) {
    ScriptValue v[4];
    if (!os_Argument(0, &v[0], fs)) {
        g_Assert.ac_AssertFail("QuillEventScriptNode::OrvelRegesteGate::sa_Step : no Object", 0);
        return fs->fs_Pop();
    }
    OrvelObject* gate = g_OrvelObjectManager.som_GetObject(uint16_t(QbsNumber(v[0])));
    if (gate == nullptr) return fs->fs_Pop();
    if (!os_Argument(1, &v[1], fs) || !os_Argument(2, &v[2], fs)) {
        g_Assert.ac_AssertFail("QuillEventScriptNode::OrvelRegesteGuildTorunamentFlag::sa_Step : no Guild Name A", 0);
        return fs->fs_Pop();
    }
    // The second object is looked up just to see that it exists; RegisterGate receives its handle,
    // not the pointer.
    if (g_OrvelObjectManager.som_GetObject(uint16_t(QbsNumber(v[2]))) == nullptr) return fs->fs_Pop();
    if (!os_Argument(3, &v[3], fs)) {
        g_Assert.ac_AssertFail("QuillEventScriptNode::OrvelRegesteGuildTorunamentFlag::sa_Step : no UseGateName", 0);
        return fs->fs_Pop();
    }
    GuildTournamentSystem* gt = QbsTournamentOf(gate->so_GetFieldMap());
    // A map without a tournament is passed over in silence, while a registration that RegisterGate
    // refuses is asserted.
    if (gt != nullptr && !gt->RegisterGate(gate, uint32_t(QbsNumber(v[1])), uint16_t(QbsNumber(v[2])), v[3].text))
        g_Assert.ac_AssertFail("OrvelRegesteGuildTorunamentGate Bad GateRegiste", 0);
    return fs->fs_Pop();
}

int RegisterGTPortal::sa_Step(int, FrameStack* fs, int32_t*) {
    QbsReader read(*this, fs, "RegisterGTPortal::sa_Step");
    OrvelObject* portal = nullptr;
    int32_t flag = 0;
    const char* text = nullptr;
    // The tests short-circuit, so the first argument that cannot be read stops the rest. The code
    // below relies on a successful spp_Object having set portal, as it is not tested for null
    // again.
    if (!read.paser.spp_Object(0, &portal) || !read.paser.spp_Number(1, &flag) || !read.paser.spp_Text(2, &text))
        return fs->fs_Pop();
    // Copied out because the next spp_Text writes to the same pointer variable. The last text
    // needs no copy, as no further read follows it.
    const std::string lookA = text;
    if (!read.paser.spp_Text(3, &text)) return fs->fs_Pop();
    if (GuildTournamentSystem* gt = QbsTournamentOf(portal->so_GetFieldMap()))
        gt->RegisterGTPortal(portal, uint16_t(flag), lookA.c_str(), text);
    return fs->fs_Pop();
}

int GTRegisterNPC::sa_Step(int, FrameStack* fs, int32_t*) {
    QbsReader read(*this, fs, "GTMobRegenKey::sa_Step");
    OrvelObject* npc = nullptr;
    int32_t guild = 0;
    if (!read.paser.spp_Object(0, &npc) || !read.paser.spp_Number(1, &guild)) return fs->fs_Pop();
    FieldMap* map = QbsFilmMap(fs);
    if (map == nullptr) {
        g_Assert.ac_AssertFail("GTRegisterNPC : Not map name", 0);
        return 0;
    }
    if (GuildTournamentSystem* gt = map->fm_GetGuildTournamentSystem()) {
        // The guild number is set only on objects that are monsters, but the object's handle joins
        // the guild's team list in either case.
        if (OrvelObjectClass::OrvelMob* mob = CastToOrvelMob(npc)) gt::so_mob_SetGuildRegNum(*mob, uint32_t(guild));
        gt->AddTeamNPC(npc->so_OwnHandle(), uint32_t(guild));
    }
    return fs->fs_Pop();
}

int GTMobRegenKey::sa_Step(int, FrameStack* fs, int32_t*) {
    QbsReader read(*this, fs, "GTMobRegenKey::sa_Step");
    const char* text = nullptr;
    int32_t step = 0, guild = 0;
    if (!read.paser.spp_Text(0, &text)) return fs->fs_Pop();
    const std::string group = text;
    if (!read.paser.spp_Number(1, &step) || !read.paser.spp_Number(2, &guild)) return fs->fs_Pop();
    FieldMap* map = QbsFilmMap(fs);
    if (map == nullptr) {
        g_Assert.ac_AssertFail("QuillEventScriptNode::OtherStatement::os_ObjectRegen : Not map name", 0);
        return 0;
    }
    if (GuildTournamentSystem* gt = map->fm_GetGuildTournamentSystem()) {
        GuildTournamentSystem::AdvanItemMonster record;
        // Built from data and length, so the name does not have to end in a zero byte.
        record.map = std::string(map->fm_Name.fn_Data(), map->fm_Name.fn_Length());
        record.group = group;
        record.step = step;
        gt->AddAdvanItemMonster(record, uint32_t(guild));
    }
    return fs->fs_Pop();
}

int OrvelDiceGameStart::sa_Step(int, FrameStack* fs, int32_t*) {
    ScriptValue seconds;
    if (!os_Argument(0, &seconds, fs)) {
        g_Assert.ac_AssertFail("QuillEventScriptNode::OrvelDiceGameStart::sa_Step : no Object", 0);
        return fs->fs_Pop();
    }
    Movie::Theater* t = QuillTheater(fs);
    if (t == nullptr || t->t_Map == nullptr) {
        g_Assert.ac_AssertFail("QuillEventScriptNode::OrvelDiceGameStart::sa_Step : Not map name", 0);
        return 0;
    }
    GuildTournamentSystem* gt = QbsTournamentOf(t->t_Map);
    if (gt == nullptr) return 0;
    // Seconds become ticks; a count past the 32-bit range stays at its top.
    const uint64_t ticks = uint64_t(uint32_t(QbsNumber(seconds))) * 10;
    gt->DiceGameStart(uint32_t(std::min<uint64_t>(ticks, std::numeric_limits<uint32_t>::max())));
    return fs->fs_Pop();
}

int OrvelWeddingComplete::sa_Step(int, FrameStack* fs, int32_t*) {
    OrvelObjectClass::OrvelPlayer* a = g_OrvelObjectManager.som_FindPlayer(g_WeddingHall.wh_PartnerA());
    OrvelObjectClass::OrvelPlayer* b = g_OrvelObjectManager.som_FindPlayer(g_WeddingHall.wh_PartnerB());
    // Both partners must be set and found as players by this zone's object manager; otherwise the
    // wedding is not reported and no assertion is raised.
    if (g_WeddingHall.wh_PartnerA() == 0 || g_WeddingHall.wh_PartnerB() == 0 || a == nullptr || b == nullptr)
        return fs->fs_Pop();
    PacketBuilder<32> packet;
    char* p = packet.pp_SetProtocol(4, 145);
    // The report goes to the game database link, not to players. It holds partner A's object
    // handle at 2 and the two partner numbers at 4 and 8, 12 bytes with the protocol.
    const uint16_t handle = a->so_OwnHandle();
    const uint32_t na = g_WeddingHall.wh_PartnerA(), nb = g_WeddingHall.wh_PartnerB();
    std::memcpy(p + 2, &handle, 2);
    std::memcpy(p + 4, &na, 4);
    std::memcpy(p + 8, &nb, 4);
    // The length has to be accepted before the packet is sent; a refusal is asserted and nothing
    // goes out.
    if (packet.pp_SetPacketLen(12))
        packet.pp_SendPacket(GameDBLinks().sls_GetSession());
    else
        g_Assert.ac_AssertFail("QuillEventScriptNode::OrvelWeddingComplete::sa_Step : Packet Too Long", 12);
    return fs->fs_Pop();
}

} // namespace QuillEventScriptNode
