// Client packets straight into the client table for a logged-in player who
// stands on a loaded map of a generated world, with a monster and an NPC
// beside it, so that handlers get past their "no map" early returns. The
// monster has a Lua script: its chat, jump and item-use triggers stand
// around the player, its clicks open a server menu and its menu answers run
// script functions. Each
// packet sits in a heap buffer of exactly its length: reading past it is
// caught.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "FuzzGambleScene.h"
#include "FuzzPackets.h"
#include "FuzzWorld.h"
#include "command/AmpersandCommand.h"
#include "lua/LuaScriptScenario.h"
#include "lua/LuaService.h"
#include "mob/MobBrain.h"
#include "mob/MobSpawn.h"
#include "mob/NeighborhoodChecker.h"
#include "tools/worldgen/MonsterBrains.h"

using namespace OrvelObjectClass;
using fuzzworld::World;
using fuzzworld::g_world;
using fuzzworld::SetUpOnce;
using fuzzworld::RestoreAll;

namespace {

// Every word of the operator command table.
const std::vector<std::string>& OperatorWords() {
    static const std::vector<std::string> words = [] {
        std::vector<std::string> out;
        TheAmpersandCommand().l_ForEach([&](AmpersandCommandElement* e, List<AmpersandCommandElement>*, ListHandle) {
            out.emplace_back(e->name.fn_Bytes, e->name.fn_Length());
            return true;
        });
        return out;
    }();
    return words;
}

// The packet becomes an operator's chat line 8/1: a word of the table chosen
// by the first body byte, then the rest of the bytes as its arguments.
void AsOperatorLine(std::vector<char>& packet) {
    const std::vector<std::string>& words = OperatorWords();
    const size_t n = packet.size();
    std::string text = words[(n > 2 ? uint8_t(packet[2]) : 0) % words.size()];
    if (n > 3) text.append(packet.data() + 3, n - 3);
    if (text.size() > 255) text.resize(255);
    const uint16_t word = uint16_t(8 << 10 | 1);
    packet.assign(3 + text.size(), 0);
    std::memcpy(packet.data(), &word, 2);
    packet[2] = char(text.size());
    std::memcpy(packet.data() + 3, text.data(), text.size());
}

// The monster beside the player is the aggressive hornet, placed and
// thinking: its round picks the player, announces it and swings.
void Awake(OrvelObject& o) {
    auto& mob = static_cast<OrvelMob&>(o);
    mob::MobBrain* brain = mob::BrainOf(mob);
    if (brain == nullptr || (brain->selector != nullptr && mob.so_GetMode() != 0)) return;
    if (g_MobDataBox[worldgen::brains::kHornet] != nullptr) mob.sm_SetMobData(worldgen::brains::kHornet);
    mob.sm_SpawnPoint() = *mob.so_GetLocation();
    mob.so_SetMode(1);
    mob.smo_SetDeadFlag(0);
    mob.so_SetHP(int32_t(mob.so_GetMaxHP()));
    mob.sm_SetActivationFlag(1);
    if (mob::MobSpawnState* st = mob::MobSpawnState::Of(mob)) {
        st->weaponCool.assign(mob.sm_GetMobData() ? mob.sm_GetMobData()->weaponCount : 0, 0);
        st->weapons = mob::MobWeaponState{};
        st->weapons.sequence = g_MobAttackSequence.mas_Find(mob.so_GetMobID());
    }
    mob::ObjectOps::Of(mob).sm_SetBrain(mob);
    mob::sm_StartBrain(mob, false, false);
}

// The monster's script: its triggers answer with a run, a turn and a look
// around; a click opens a server menu, then fails after naming its step; the
// menu's first item shows the player scores, a camera, a top view and an
// arrow.
LuaScriptScenario& FuzzMobScript() {
    static LuaScriptScenario* script = [] {
        auto* s = new LuaScriptScenario;
        if (!s->ls_LoadText("function FuzzMob(handle, map)\n"
                            "  cTriggerRegist(handle, 'Chat', 'Heard', 300)\n"
                            "  cTriggerRegist(handle, 'Jump', 'Heard', 300)\n"
                            "  cTriggerRegist(handle, 'ItemUse', 'Heard', 300)\n"
                            "  cAIScriptFunc(handle, 'NPCClick', 'Clicked')\n"
                            "  cAIScriptFunc(handle, 'NPCMenu', 'Clicked')\n"
                            "  return 0\n"
                            "end\n"
                            "function Heard(object, player, charNo, what)\n"
                            "  local x, y = cObjectLocate(player)\n"
                            "  if x then cRunTo(object, x, y, 500) end\n"
                            "  cSetObjectDirect(object, player, 0)\n"
                            "  cNearObjectList(object, 300, 2)\n"
                            "  cObjectFind(object, 300, 2, 'so_ObjectType')\n"
                            "end\n"
                            "function Clicked(object, player, charNo, text)\n"
                            "  cServerMenu(player, object, 'Fuzz', 'Show', 'Shown', 'Again', 'Clicked')\n"
                            "  cExecCheck('clicked')\n"
                            "  error('refused')\n"
                            "end\n"
                            "function Shown(object, player, charNo, text)\n"
                            "  cScoreBoard(player, true, 1, 9, 250, 3, 100)\n"
                            "  cSendRankingList(player, {{nRanking = 1, sCharID = text, nScore = charNo}})\n"
                            "  cTimerStart(player)\n"
                            "  local x, y = cObjectLocate(object)\n"
                            "  cCameraMove_Obj(player, x, y, 1, 1, 100, 0)\n"
                            "  cTopView(player, 1, x, y, 1, 1)\n"
                            "  cDirectionalArrow(player, x, y)\n"
                            "  cObjectEffect(object, 3)\n"
                            "end\n",
                            "fuzz mob"))
            std::abort();
        return s;
    }();
    return *script;
}

// Binds the script and runs its first round, which registers the triggers
// (an identical registration is not added twice).
void Script(OrvelObject& o) {
    AIScriptBinding& ai = o.so_AIBinding();
    ai.instance = &FuzzMobScript();
    ai.ab_SetName(AIScriptBinding::Entrance, "FuzzMob");
    LuaScriptArgument::LuaArgumentMobAI argument(uint16_t(o.so_OwnHandle()), o.so_GetFieldMap());
    lua::service().lss_Routine(ai.instance, "FuzzMob", argument);
}

// The hornet also watches the player through NPC-action triggers of every
// event kind, so his moves, emotions, hits, states and death reach them.
const NPCAction::TriggerList& WatchingTriggers() {
    static std::vector<std::unique_ptr<NPCAction::ICondition>> conditions;
    static std::vector<std::unique_ptr<NPCAction::IAction>> actions;
    static NPCAction::TriggerList list;
    if (!list.empty()) return list;
    for (NPCAction::ConditionRow row :
         {NPCAction::ConditionRow{"None", "-", 0, 0, "", "", 0, 0}, {"Location", "-", 100, 300, "", "", 0, 0},
          {"AttackMob", "-", 0, 0, "", "", 0, 0}, {"Die", "-", 0, 0, "", "", 0, 0},
          {"Term", "-", 0, 2000, "Emotion", "-", 3, 0}, {"DmgAbsorb", "-", 0, 0, "", "", 0, 0},
          {"CheckCycleParty", "-", 20, 0, "", "", 0, 0}, {"None", "-", 500, 3000, "", "", 0, 0}})
        conditions.push_back(NPCAction::createCondition_(row));
    for (NPCAction::ActionRow row : {NPCAction::ActionRow{"Notice", "Hey", 0}, {"Ball", "-", 0}, {"Link", "-", 0},
                                     {"Emotion", "-", 4}, {"RestoreRate", "HP", 10}, {"DmgAbsorb", "-", 0}})
        actions.push_back(NPCAction::createAction_(row));
    for (size_t c = 0; c < conditions.size(); ++c)
        list.emplace_back(conditions[c].get(),
                          std::vector<const NPCAction::IAction*>{actions[c % actions.size()].get(),
                                                                 actions[(c + 3) % actions.size()].get()});
    return list;
}

} // namespace

// Input: one flag byte (bit 0: run the player's routine after each packet,
// bit 1: a packet's first two bytes pick one of the handled command words
// rather than being the word, bit 2: run the monster's routine too, bit 3:
// the two points after the word lie near the player, bit 5: the player
// stands in the gamble house beside a dice table and a slot machine, whose
// NPCs the requests that name a game's NPC are aimed at), then packets (see
// FuzzPackets.h).
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzzworld::g_onLoaded = &fuzzgamble::Load;
    SetUpOnce();
    if (size < 1) return 0;
    World& w = *g_world;
    OrvelPlayer& player = *w.fuzzed.player;
    Awake(*w.mob);
    Script(*w.mob);
    NPCAction::MeetPlayer(*w.mob, WatchingTriggers(), player);
    uint8_t flags = data[0];
    size_t at = 1;
    const bool gamble = (flags & 32) != 0;
    if (gamble) fuzzgamble::Enter(w.fuzzed);
    // Bit 16: the player is an operator whose packets are command lines.
    PlayerState* operatorState = PlayerState::Of(player);
    if (operatorState != nullptr) operatorState->base.adminLevel = (flags & 16) ? 100 : 0;
    for (int count = 0; at < size && count < 32; ++count) {
        std::vector<char> packet = fuzzpackets::Next(data, size, at);
        if (flags & 16) AsOperatorLine(packet);
        const size_t length = packet.size();
        if (flags & 2) {
            uint16_t word = w.words[PacketCommandWord(packet.data()) % w.words.size()];
            packet[0] = char(word & 0xFF), packet[1] = char(word >> 8);
        }
        if ((flags & 8) && length >= 2 + 16) {
            // The points of a move near where the player really stands: the
            // fuzzer's bytes become offsets, so walks reach the wall test.
            int32_t points[4];
            std::memcpy(points, packet.data() + 2, sizeof points);
            const int32_t px = player.so_GetLocationX(), py = player.so_GetLocationY();
            points[0] = px + int8_t(points[0]);
            points[1] = py + int8_t(points[1]);
            points[2] = px + int16_t(points[2]) % 4000;
            points[3] = py + int16_t(points[3]) % 4000;
            std::memcpy(packet.data() + 2, points, sizeof points);
        }
        if (gamble) fuzzgamble::AimAtAGame(packet);
        ClientHandler handler = g_ClientProtocol.pft_Lookup(PacketCommandWord(packet.data()));
        if (handler) handler(player, packet.data(), int(length), 0);
        // The answers are dropped before the routine's flush: the sessions
        // have no socket to write to.
        player.sp_OutputBatch().pcb_Clear();
        w.watcher.player->sp_OutputBatch().pcb_Clear();
        if (flags & 1) player.so_Routine(nullptr, 0);
        if ((flags & 4) && w.mob->so_IsMarked()) w.mob->so_Routine(nullptr, 0);
        if (gamble) g_GambleHouseManager.ghm_Routine();
        if (player.so_IsGone() || !player.so_IsMarked()) break;
    }
    NPCAction::RemoveObserversOf(player, uint16_t(w.mob->so_OwnHandle()));
    if (PlayerState* state = PlayerState::Of(player)) state->base.adminLevel = 0;
    RestoreAll(w);
    if (gamble) fuzzgamble::Leave(*w.fuzzed.player);
    return 0;
}
