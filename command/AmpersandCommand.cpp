/*
 * Holds the operator chat commands and runs them. A constant row table is copied into a pooled
 * list when the table object is built, and a typed line is looked up there by its first word.
 * ac_Run reads the operator's level, logs the line, splits it in a visitor and walks the list; the
 * visitor compares levels and calls the handler. Overrides from the level file use a second
 * visitor and then spread to the words sharing a handler. Aliases refer to commands by position,
 * so the order of the rows is part of the data.
 */
#include "command/AmpersandCommand.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "command/AdminLvSet.h"
#include "foundation/AssertClass.h"
#include "foundation/CallTrace.h"
#include "foundation/CommandTokenizer.h"
#include "foundation/TextLog.h"
#include "player/PlayerService.h"
#include "world/OrvelObject.h"

namespace {

// One constant row. The level here is the built-in one: overrides change only the copy in the
// list, which lets ac_ResetLevels return to these values. aliasOf counts rows from 0, so a row
// inserted in the middle means renumbering the aliases whose commands come after it.
struct AmpersandCommandRow {
    const char* name;
    int32_t level;
    AmpHandler handler;
    int16_t aliasOf;
};

// Storage order matters: the walk takes the first name that matches, and
// aliases name the position of the command they share a handler with.
const AmpersandCommandRow kAmpersandCommandRows[] = {
    {"&hide", 10, &AmpersandCommand::ac_Hide, -1},
    {"&\xBC\xFB\xBE\xEE", 10, &AmpersandCommand::ac_Hide, 0}, // &숨어
    {"&show", 10, &AmpersandCommand::ac_Show, -1},
    {"&\xBA\xB8\xBF\xA9", 10, &AmpersandCommand::ac_Show, 2}, // &보여
    {"&pfind", 10, &AmpersandCommand::ac_FindPlayer, -1},
    {"&\xC4\xB3\xC3\xDF\xC0\xFB", 10, &AmpersandCommand::ac_FindPlayer, 4}, // &캐추적
    {"&mfind", 10, &AmpersandCommand::ac_FindMob, -1},
    {"&\xB8\xF7\xC3\xDF\xC0\xFB", 10, &AmpersandCommand::ac_FindMob, 6}, // &몹추적
    {"&kickout", 10, &AmpersandCommand::ac_KickOutPlayer, -1},
    {"&\xC3\xDF\xB9\xE6", 10, &AmpersandCommand::ac_KickOutPlayer, 8}, // &추방
    {"&linkto", 10, &AmpersandCommand::ac_LinkTo, -1},
    {"&\xC0\xCC\xB5\xBF", 10, &AmpersandCommand::ac_LinkTo, 10}, // &이동
    {"&psummon", 10, &AmpersandCommand::ac_SummonPlayer, -1},
    {"&\xC4\xB3\xBC\xD2\xC8\xAF", 10, &AmpersandCommand::ac_SummonPlayer, 12}, // &캐소환
    {"&expbonus", 50, &AmpersandCommand::ac_BonusExp, -1},
    {"&\xB0\xE6\xC7\xE8\xC4\xA1\xBA\xB8\xB3\xCA\xBD\xBA", 50, &AmpersandCommand::ac_BonusExp, 14}, // &경험치보너스
    {"&itembonus", 50, &AmpersandCommand::ac_BonusItem, -1},
    {"&\xBE\xC6\xC0\xCC\xC5\xDB\xBA\xB8\xB3\xCA\xBD\xBA", 50, &AmpersandCommand::ac_BonusItem, 16}, // &아이템보너스
    {"&fieldbonus", 50, &AmpersandCommand::ac_FieldBonus, -1},
    {"&\xC7\xCA\xB5\xE5\xBA\xB8\xB3\xCA\xBD\xBA", 50, &AmpersandCommand::ac_FieldBonus, 18}, // &필드보너스
    {"&silence", 100, &AmpersandCommand::ac_KeepFromChat, -1},
    {"&\xC1\xB6\xBF\xEB\xC8\xF7", 100, &AmpersandCommand::ac_KeepFromChat, 20}, // &조용히
    {"&distribute", 10, &AmpersandCommand::ac_PlayerDistribute, -1},
    {"&isblock", 10, &AmpersandCommand::ac_IsBlock, -1},
    {"&mobdist", 10, &AmpersandCommand::ac_MobDistribute, -1},
    {"&chargeditem", 100, &AmpersandCommand::ac_ChargedItem, -1},
    {"&parameterview", 100, &AmpersandCommand::ac_ParameterView, -1},
    {"&adminlevel", 1, &AmpersandCommand::ac_AdminLevel, -1},
    {"&serverindex", 100, &AmpersandCommand::ac_ServerIndex, -1},
    {"&makeitem", 100, &AmpersandCommand::ac_MakeItem, -1},
    {"&cleariv", 1, &AmpersandCommand::ac_ClearInventory, -1},
    {"&dimension", 100, &AmpersandCommand::ac_Dimension, -1},
    {"&doorbuild", 100, &AmpersandCommand::ac_DoorBuild, -1},
    {"&mobbreed", 50, &AmpersandCommand::ac_MobBreed, -1},
    {"&mb", 50, &AmpersandCommand::ac_MobBreedShort, -1},
    {"&fullpoint", 50, &AmpersandCommand::ac_fullpoint, -1},
    {"&summonplayer", 100, &AmpersandCommand::ac_summonplayer, -1},
    {"&performance", 10, &AmpersandCommand::ac_Performance, -1},
    {"&sethp", 100, &AmpersandCommand::ac_Sethp, -1},
    {"&setsp", 100, &AmpersandCommand::ac_Setsp, -1},
    {"&dist", 10, &AmpersandCommand::ac_Dist, -1},
    {"&coord", 10, &AmpersandCommand::ac_CurrentLoc, -1},
    {"&scrint", 10, &AmpersandCommand::ac_ScriptInterrupt, -1},
    {"&timer", 50, &AmpersandCommand::ac_Timer, -1},
    {"&templink", 10, &AmpersandCommand::ac_TempLink, -1},
    {"&oxblock", 100, &AmpersandCommand::ac_OXBlock, -1},
    {"&z", 10, &AmpersandCommand::ac_NoticeZone, -1},
    {"&\xA4\xBB", 10, &AmpersandCommand::ac_NoticeZone, 46}, // &ㅋ
    {"&gmchat", 1, &AmpersandCommand::ac_GMChat, -1},
    {"&gldcollectclear", 100, &AmpersandCommand::ac_NoOperation, -1},
    {"&gldcollectset", 100, &AmpersandCommand::ac_NoOperation, -1},
    {"&questgiveup", 100, &AmpersandCommand::ac_NoOperation, -1},
    {"&questrecieve", 100, &AmpersandCommand::ac_NoOperation, -1},
    {"&questcomplete", 100, &AmpersandCommand::ac_QuestComplete, -1},
    {"&learnskill", 100, &AmpersandCommand::ac_learnskill, -1},
    {"&skillcooltime", 100, &AmpersandCommand::ac_skillcooltime, -1},
    {"&setabstate", 100, &AmpersandCommand::ac_Setabstate, -1},
    {"&resetabstate", 100, &AmpersandCommand::ac_resetabstate, -1},
    {"&setabstatetarget", 100, &AmpersandCommand::ac_SetAbstateTarget, -1},
    {"&resetabstatetarget", 100, &AmpersandCommand::ac_ReSetAbstateTarget, -1},
    {"&kqreward", 100, &AmpersandCommand::ac_KQReward, -1},
    {"&killallmob", 50, &AmpersandCommand::ac_killallmob, -1},
    {"&mobdamage", 100, &AmpersandCommand::ac_MobDamage, -1},
    {"&suicideallmob", 50, &AmpersandCommand::ac_SuicideAllMob, -1},
    {"&suicidemob", 100, &AmpersandCommand::ac_SuicideMob, -1},
    {"&kingdomquest", 100, &AmpersandCommand::ac_KingdomQuest, -1},
    {"&Reroadkingdomquest", 100, &AmpersandCommand::ac_ReloadKingdomQuest, -1},
    {"&endofkq", 100, &AmpersandCommand::ac_EndOfKQ, -1},
    {"&guildtournament", 100, &AmpersandCommand::ac_GuildTournament, -1},
    {"&zonelink", 100, &AmpersandCommand::ac_ZoneLink, -1},
    {"&block", 100, &AmpersandCommand::ac_BlockMatrix, -1},
    {"&emptymap", 100, &AmpersandCommand::ac_EmptyMap, -1},
    {"&serversocketcut", 100, &AmpersandCommand::ac_ServerSocketCut, -1},
    {"&staticdamage", 50, &AmpersandCommand::ac_staticdamage, -1},
    {"&deathaura", 100, &AmpersandCommand::ac_deathaura, -1},
    {"&immortal", 10, &AmpersandCommand::ac_immortal, -1},
    {"&enterminihouse", 100, &AmpersandCommand::ac_NoOperation, -1},
    {"&horsespeed", 100, &AmpersandCommand::ac_HorseSpeed, -1},
    {"&charinform", 10, &AmpersandCommand::ac_CharInform, -1},
    {"&partyinfo", 100, &AmpersandCommand::ac_PartyInform, -1},
    {"&propose", 100, &AmpersandCommand::ac_Propose, -1},
    {"&proposeres", 100, &AmpersandCommand::ac_ProposeOK, -1},
    {"&weddingreset", 100, &AmpersandCommand::ac_WeddingReset, -1},
    {"&reserve", 100, &AmpersandCommand::ac_WeddingReserve, -1},
    {"&enterready", 100, &AmpersandCommand::ac_WeddingEnterReady, -1},
    {"&enter", 100, &AmpersandCommand::ac_WeddingGuestEnter, -1},
    {"&learnpassive", 100, &AmpersandCommand::ac_learnPassive, -1},
    {"&unlearn", 100, &AmpersandCommand::ac_Unlearnskill, -1},
    {"&unlearnpassive", 100, &AmpersandCommand::ac_UnlearnPassive, -1},
    {"&wedding", 100, &AmpersandCommand::ac_Wedding, -1},
    {"&showid", 100, &AmpersandCommand::ac_ShowPlayerID, -1},
    {"&mobhatchery", 100, &AmpersandCommand::ac_MobHatchery, -1},
    {"&allcritical", 100, &AmpersandCommand::ac_AllCritical, -1},
    {"&erasechargebuf", 100, &AmpersandCommand::ac_EraseChargeBuff, -1},
    {"&startGT", 100, &AmpersandCommand::ac_StartGuildTournament, -1},
    {"&flagcapture", 100, &AmpersandCommand::ac_FlagCapture, -1},
    {"&useguildskill", 100, &AmpersandCommand::ac_UseGuildSkill, -1},
    {"&observerlinkto", 100, &AmpersandCommand::ac_ObserverLinkTo, -1},
    {"&observerout", 100, &AmpersandCommand::ac_ObserverOut, -1},
    {"&HP", 100, &AmpersandCommand::ac_HPChange, -1},
    {"&SP", 100, &AmpersandCommand::ac_SPChange, -1},
    {"&speed", 50, &AmpersandCommand::ac_EditSpeed, -1},
    {"&linktosavedata", 100, &AmpersandCommand::ac_LinkToSaveData, -1},
    {"&reloaddata", 100, &AmpersandCommand::ac_ReloadData, -1},
    {"&captivate", 100, &AmpersandCommand::ac_Captivate, -1},
    {"&ignoreskillcooltime", 100, &AmpersandCommand::ac_IgnoreSkillCoolTime, -1},
    {"&\xC4\xF0\xC5\xB8\xC0\xD3\xB9\xAB\xBD\xC3", 100, &AmpersandCommand::ac_IgnoreSkillCoolTime, 105}, // &쿨타임무시
    {"&invenview", 100, &AmpersandCommand::ac_InventoryView, -1},
    {"&runto", 100, &AmpersandCommand::ac_RunTo, -1},
    {"&ghostremove", 100, &AmpersandCommand::ac_GhostRemove, -1},
    {"&curtime", 100, &AmpersandCommand::ac_CurTime, -1},
    {"&amibusy", 100, &AmpersandCommand::ac_AmIBusy, -1},
    {"&knockback", 100, &AmpersandCommand::ac_KnockBack, -1},
    {"&partblock", 100, &AmpersandCommand::ac_PartBlock, -1},
    {"&debuglogging", 100, &AmpersandCommand::ac_DebugLogging, -1},
    {"&&&", 100, &AmpersandCommand::ac_NoOperation, -1},
    {"&npcrevive", 100, &AmpersandCommand::ac_NPCRevive, -1},
    {"&ts_DiceFix", 100, &AmpersandCommand::ac_TaiSai_DiceFix, -1},
    {"&ts_DiceProbability", 100, &AmpersandCommand::ac_TaiSai_DiceProbability, -1},
    {"&GB_DiceFix", 100, &AmpersandCommand::ac_Gamble_TaiSai_DiceFix, -1},
    {"&GB_DiceProbability", 100, &AmpersandCommand::ac_Gamble_TaiSai_DiceProbability, -1},
    {"&makeraid", 100, &AmpersandCommand::ac_makeraid, -1},
    {"&outraid", 100, &AmpersandCommand::ac_outraid, -1},
    {"&inraid", 100, &AmpersandCommand::ac_inraid, -1},
    {"&PlayIns", 100, &AmpersandCommand::ac_PlayInstanceDungeon, -1},
    {"&bigbang", 100, &AmpersandCommand::ac_BigBang, -1},
    {"&alllearnskill", 100, &AmpersandCommand::ac_AllLearnSKill, -1},
    {"&levelup", 100, &AmpersandCommand::ac_LevelUp, -1},
    {"&showallchar", 100, &AmpersandCommand::ac_ShowAllChar, -1},
    {"&testlink", 50, &AmpersandCommand::ac_TestLink, -1},
    {"&gtieffect", 50, &AmpersandCommand::ac_GTIEffect, -1},
    {"&iareset", 50, &AmpersandCommand::ac_ItemActionCoolTimeReset, -1},
    {"&queststart", 50, &AmpersandCommand::ac_QuestStart, -1},
    {"&questread", 50, &AmpersandCommand::ac_QuestRead, -1},
    {"&disposition", 50, &AmpersandCommand::ac_NoOperation, -1},
    {"&idtimechange", 50, &AmpersandCommand::ac_IDTimeChange, -1},
    {"&releasechatban", 50, &AmpersandCommand::ac_ReleaseChatBan, -1},
    {"&slotmachine", 1, &AmpersandCommand::ac_NoOperation, -1},
    {"&godofslotmachine", 100, &AmpersandCommand::ac_GodOfSlotMachine, -1},
    {"&viewaggrolist", 50, &AmpersandCommand::ac_ViewAggroList, -1},
    {"&ebcu", 50, &AmpersandCommand::ac_EquipBelongedCancelUse, -1},
    {"&luaobserver", 100, &AmpersandCommand::ac_LuaObserver, -1},
    {"&luafuncexec", 100, &AmpersandCommand::ac_LuaFuncExec, -1},
    {"&mobitemdrop", 100, &AmpersandCommand::ac_MobItemDrop, -1},
    {"&getmoney", 100, &AmpersandCommand::ac_GetMoney, -1},
    {"&fnpc", 100, &AmpersandCommand::ac_FindNPC, -1},
    {"&RegenNPC", 100, &AmpersandCommand::ac_RegenNPC, -1},
    {"&ReleaseNPC", 100, &AmpersandCommand::ac_ReleaseNPC, -1},
    {"&gmtestmode", 100, &AmpersandCommand::ac_GMTestMode, -1},
    {"&arrangeiv", 100, &AmpersandCommand::ac_ArrangeInventory, -1},
    {"&cmt", 100, &AmpersandCommand::ac_CameraMove, -1},
    {"&reloadid", 100, &AmpersandCommand::ac_ReloadInstanceDungeon, -1},
    {"&vie", 100, &AmpersandCommand::ac_ViewItemEquip, -1},
    {"&viue", 100, &AmpersandCommand::ac_ViewItemUnequip, -1},
    {"&viuea", 100, &AmpersandCommand::ac_ViewItemUnequipAll, -1},
    {"&setlp", 100, &AmpersandCommand::ac_SetLP, -1},
    {"&movelayer", 100, &AmpersandCommand::ac_MoveLayer, -1},
    {"&moveotherlayer", 100, &AmpersandCommand::ac_MoveOtherLayer, -1},
    {"&godmode", 100, &AmpersandCommand::ac_GodMode, -1},
    {"&fieldmobcount", 100, &AmpersandCommand::ac_FieldMobCount, -1},
    {"&reloadpetlua", 100, &AmpersandCommand::ac_ReloadPetLua, -1},
    {"&getpetinfo", 100, &AmpersandCommand::ac_GetPetInfo, -1},
    {"&setpetinfo", 100, &AmpersandCommand::ac_SetPetInfo, -1},
    {"&vanishdropitem", 100, &AmpersandCommand::ac_VanishDropItem, -1},
    {"&walkto", 100, &AmpersandCommand::ac_WalkTo, -1},
    {"&castteleport", 100, &AmpersandCommand::ac_CastTeleport, -1},
    {"&setobjectdirect", 100, &AmpersandCommand::ac_SetObjectDirect, -1},
};

// In a record the name takes bytes 0 to 18 and the level is byte 19. With the '&' put in front,
// the name fills the 20 bytes of a Name5.
constexpr size_t kAdminLvNameWidth = 19;
constexpr size_t kAdminLvLevelAt = 19;

} // namespace

// The base list is constructed before the member array, so the elements can be bound only in the
// body, and this has to happen before the first ac_Store asks for a node. Storing in row order
// gives each element a position equal to its row index.
AmpersandCommand::AmpersandCommand() : List<AmpersandCommandElement>(kCapacity) {
    l_BindElements(elements_);
    for (const AmpersandCommandRow& row : kAmpersandCommandRows) ac_Store(row.name, row.level, row.handler, row.aliasOf);
}

AmpersandCommand::~AmpersandCommand() = default;

// Adds one command at the next position. Names are not checked for duplicates: a second entry with
// the same name would take a node but not be reached, since lookups stop at the first match.
void AmpersandCommand::ac_Store(const char* name, int32_t level, AmpHandler handler, int16_t aliasOf) {
    ListHandle hnd = kListHandleNone;
    AmpersandCommandElement* e = AllocNode(&hnd);
    // The lines after this block use the node without another check, so the exit call must not
    // return.
    if (e == nullptr) {
        g_Assert.ac_AssertFail("Too many AmpersandCommand", 0);
        g_Assert.ac_AssertExit("AmpersandCommand::ac_Store");
    }
    e->name.fn_Set(name);
    e->level = level;
    e->handler = handler;
    e->aliasOf = aliasOf;
    // This number is what aliasOf refers to. "&z" is stored as 46, and its alias row names 46.
    e->position = stored_++;
}

void AmpersandCommand::ac_wall(OrvelObjectClass::OrvelObject& player, const char* text) {
    player::ObjectOps::Of(player).so_ply_Notice(player, text);
}

// Reads leading blanks, one sign and then digits, and stops at the first other character: "12abc"
// gives 12, "-5" gives -5, and "- 5" gives 0 because a blank follows the sign. Handlers cannot
// tell a typed 0 from a missing or unreadable number by the result alone.
int32_t AmpersandCommand::ac_Scanf(const char* argument) {
    if (argument == nullptr) return 0;
    const char* p = argument;
    while (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\r' || *p == '\v' || *p == '\f') ++p;
    bool negative = false;
    if (*p == '+' || *p == '-') negative = *p++ == '-';
    // Wraps like a 32-bit read instead of overflowing on a long digit run.
    uint32_t value = 0;
    // Unsigned arithmetic keeps the value modulo 2 to the 32nd, so 4294967297 comes out as 1.
    for (; *p >= '0' && *p <= '9'; ++p) value = value * 10u + uint32_t(*p - '0');
    return int32_t(negative ? 0u - value : value);
}

// Scans the elements in position order and answers the level now in force, overrides included.
// Aliases have entries of their own and are found the same way.
int32_t AmpersandCommand::ac_LevelOf(const char* word) {
    const Name5 name(word);
    for (int16_t i = 0; i < stored_; ++i)
        if (elements_[i].name == name) return elements_[i].level;
    return -1;
}

void AmpersandCommand::ac_ResetLevels() {
    int16_t i = 0;
    // The row index doubles as the element index, so this depends on the pool having handed out
    // elements_ from the front in storage order. Commands added by a later ac_Store call are not
    // touched.
    for (const AmpersandCommandRow& row : kAmpersandCommandRows) elements_[i++].level = row.level;
}

// Finds the command by its exact name through the visitor, then works out the position its group
// hangs on: the command's own, or the one its alias points to. When no name matches, no level
// changes. The level is stored as given; the range check is in ApplyAdminLvRow.
bool AmpersandCommand::ac_SetLevel(const Name5& name, int32_t level) {
    ListIter_AmpCmdLevel visitor(name, level);
    l_Iterate(visitor);
    AmpersandCommandElement* found = visitor.found;
    if (found == nullptr) return false;
    // The command and every other word of its handler's group move together.
    const int16_t primary = found->aliasOf >= 0 ? found->aliasOf : found->position;
    // An override of "&silence" finds position 20 with no alias link, so 20 is the primary and the
    // entry at 21, whose aliasOf is 20, moves with it. Naming the alias instead leads to the same
    // primary and the same two changes.
    for (int16_t i = 0; i < stored_; ++i)
        if (elements_[i].position == primary || elements_[i].aliasOf == primary) elements_[i].level = level;
    return true;
}

// Returning true goes on to the next element and false ends the walk, so only the first match is
// changed and kept in found.
bool ListIter_AmpCmdLevel::lid_Call(AmpersandCommandElement* element, ListHandle) {
    if (element->name != name) return true;
    element->level = level;
    found = element;
    return false;
}

// Splits the line and keeps the first word as the command name and the rest as arguments. An empty
// line returns early with argc 0 and player still null, so the caller must test argc before it
// starts the walk.
ListIter_AmpCmdArgument::ListIter_AmpCmdArgument(uint16_t h, OrvelObjectClass::OrvelObject& p, const char* line) {
    std::vector<std::string> words;
    SplitCommandArguments(line, words, " ", nullptr, "\"", "\\");
    if (words.empty()) return;
    name.fn_Set(words[0].c_str());
    size_t taken = 0;
    // Words after the twelfth are dropped and longer ones are cut to 32 bytes; the 33rd byte holds
    // the terminator. Arguments that were not typed stay empty strings, so handlers may read any
    // of the twelve without looking at argc.
    for (size_t i = 1; i < words.size() && taken < size_t(AmpersandCommand::kArgs); ++i, ++taken) {
        const size_t n = std::min(words[i].size(), size_t(AmpersandCommand::kArgWidth));
        std::memcpy(args[taken], words[i].data(), n);
        args[taken][n] = '\0';
    }
    // The command word is counted too: "&timer 30" gives argc 2 with "30" in args[0].
    argc = int32_t(taken) + 1;
    handle = h;
    player = &p;
}

// Ends the walk at the first element with the typed name, whether or not the handler runs.
bool ListIter_AmpCmdArgument::lid_Call(AmpersandCommandElement* element, ListHandle) {
    if (element->name != name) return true;
    // Set before the level check, so an operator whose level is too low gets no reply at all,
    // while an unknown word is answered as invalid by ac_Run.
    matched = true;
    const uint8_t level = player::ObjectOps::Of(*player).sp_GetAdminLevel(*player);
    // An equal level is enough. The handler runs inside the walk, and its arguments live in this
    // visitor on the stack of ac_Run, so it must not keep pointers to them after it returns.
    if (int32_t(level) >= element->level && element->handler != nullptr && table != nullptr)
        (table->*(element->handler))(handle, *player, argc, args);
    return false;
}

// Takes a line from level check to reply. A leading '&' is not tested here: the names in the table
// start with one, so a line without it matches nothing and gets the invalid reply.
void AmpersandCommand::ac_Run(OrvelObjectClass::OrvelObject& player, const char* text, size_t length) {
    FUNCTION_TRACE("OrvelObjectClass::OrvelPlayer::so_ply_AdminCommand");
    const uint8_t level = player::ObjectOps::Of(player).sp_GetAdminLevel(player);
    // A player without a level runs nothing, is not logged and hears nothing:
    // no stored or overridden level is below 1.
    if (level == 0) return;
    char line[256] = {};
    // The text may lack a terminator, so the length bounds the scan. At most 255 bytes are kept,
    // and the copy is closed with its own terminator.
    const size_t n = strnlen(text, std::min(length, sizeof line - 1));
    std::memcpy(line, text, n);
    line[n] = '\0';
    // The line is logged before it is parsed, so unknown and refused commands appear in the log
    // too. Operators above level 100 leave no entry here.
    if (level <= 100) {
        char name[21] = {};
        player::ObjectOps::Of(player).sp_GetCharName(player).n5_ToCString(name);
        Logs::AmpersandCommandLog << "[" << name << "] " << line << TextLog::endl;
    }
    // The visitor copies the words out of the line, so the handler works on its own buffers. It
    // still needs the table pointer set below, because handlers are member functions called on
    // that object.
    ListIter_AmpCmdArgument visitor(uint16_t(player.so_GetHandle()), player, line);
    // A line without words, such as one of blanks only, ends here without a reply; player is null
    // in that case.
    if (visitor.argc == 0) return;
    visitor.table = this;
    l_Iterate(visitor);
    if (!visitor.matched) {
        char word[21] = {};
        visitor.name.n5_ToCString(word);
        // The fixed text is 18 characters and the name at most 20, so the reply fits into the 64
        // bytes.
        char reply[64];
        std::snprintf(reply, sizeof reply, "Invalid command : %s", word);
        ac_wall(player, reply);
    }
}

// C++ constructs a function-local static once, even when two threads make the first call. That
// covers the construction only, not level changes made later.
AmpersandCommand& TheAmpersandCommand() {
    static AmpersandCommand table;
    return table;
}

// Checks the level first, so a row out of range leaves the command as it was. The result tells the
// caller whether the row took effect.
bool ApplyAdminLvRow(const AdminLvSet& row) {
    const uint8_t level = row.raw[kAdminLvLevelAt];
    if (level < 1 || level > 100) return false;
    // The rest of the buffer is zero. The name goes to bytes 1 to 19, so byte 20 stays as the
    // terminator even for a name that fills its field.
    char word[21] = {'&'};
    std::memcpy(word + 1, row.raw, kAdminLvNameWidth);
    return TheAmpersandCommand().ac_SetLevel(Name5(word), level);
}

// Applies the rows in file order on top of the levels in force. Levels are not reset first, so a
// command without a row keeps what it has. Rows are counted, not commands: one for "silence" at 50
// and one for its alias at 80 count as 2 and leave both words at 80.
uint32_t ApplyAdminLvSet() {
    FUNCTION_TRACE("ApplyAdminLvSet");
    uint32_t applied = 0;
    for (uint32_t i = 0; i < gAdminLvSet.dr_GetRecordCount(); ++i) {
        const AdminLvSet* row = gAdminLvSet.bdb_GetRow(i);
        // The row is dereferenced next, so a null row inside the record count has to end the
        // process here.
        if (row == nullptr) g_Assert.ac_AssertExit("ZoneServer::zs_start_old");
        if (ApplyAdminLvRow(*row)) ++applied;
    }
    return applied;
}
