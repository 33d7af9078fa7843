/*
 * Drives the keyword statements from two row tables that are expanded more than once. Here each
 * row becomes a class declaration; in qks_Build the same row becomes a prototype holding the word,
 * the target flag and the argument limits. A prototype acts as a factory: sb_New makes a fresh
 * node of the same class with the same four values, and the node's sa_Step does the statement's
 * work. A new row therefore needs a sa_Step definition, or the program does not link, and a
 * kKeywordCount raised by one.
 */
#pragma once
// The game's keyword statements of the event-script language: one class a
// keyword (namespace QuillEventScriptNode), registered in the prototype
// table in a fixed order after the ten built-in statements. The statements
// that shape a film's course are in QuillFlowStatements.cpp, those that
// create and remove objects in QuillObjectStatements.cpp; the statements
// of features still to come pop at once (QuillPendingStatements.cpp).
#include <cstdint>
#include <memory>

#include "script/quill/QuillEventScriptNode.h"

namespace QuillEventScriptNode {

// A keyword statement class: the node of its keyword, built as the
// prototype was.
#define QUILL_KEYWORD_STATEMENT(Class)                                                                  \
    class Class : public OtherStatement {                                                             \
    public:                                                                                           \
        using OtherStatement::OtherStatement;                                                         \
        int sa_Step(int filmSlot, QuillScriptStack::FrameStack* fs, int32_t* state) override;         \
        std::unique_ptr<StatementBase> sb_New() const override {                                      \
            return std::make_unique<Class>(keyword, hasTarget != 0, minimum, maximum);                \
        }                                                                                             \
    };

// The keyword statements whose keyword is their class name, registered
// each by a start-up step of its own after the others.
template <class T>
class ScriptBase : public OtherStatement {
public:
    using OtherStatement::OtherStatement;
    // sb_New hands nodes out as unique_ptr<StatementBase>, so they are destroyed through the base;
    // override makes the compiler check that the base destructor is virtual.
    ~ScriptBase() override = default;
    // T is the deriving class itself, so a SaveLinkto prototype makes a SaveLinkto node although
    // the code stands in the shared base. A class deriving from ScriptBase of some other class
    // would produce nodes of that other statement.
    std::unique_ptr<StatementBase> sb_New() const override {
        // Only the four constructor values go to the new node, not the arguments of the node it is
        // made from. For NPCChatNoFacecut these are its word, true, 1 and 1. The comparison with 0
        // turns the kept flag back into the bool the constructor is given.
        return std::make_unique<T>(keyword, hasTarget != 0, minimum, maximum);
    }
};

// Declares a class that gets sb_New from ScriptBase and adds only its own sa_Step. The constructor
// reaches it through two using declarations, from OtherStatement to ScriptBase and from there to
// the class; without either one, the make_unique calls in qks_Build and sb_New would not compile.
#define QUILL_SCRIPTBASE_STATEMENT(Class)                                                               \
    class Class : public ScriptBase<Class> {                                                          \
    public:                                                                                           \
        using ScriptBase<Class>::ScriptBase;                                                          \
        int sa_Step(int filmSlot, QuillScriptStack::FrameStack* fs, int32_t* state) override;         \
    };

// keyword, class, has target, least and most argument count; in table order.
#define QUILL_KEYWORD_TABLE(X) \
    X("printf", OrvelPrintf, false, 1, 1) \
    X("scriptfile", OrvelScriptFile, false, 1, 1) \
    X("timelimit", OrvelTimeLimit, true, 1, 1) \
    X("interruptclear", OrvelInterruptClear, false, 0, 0) \
    X("interruptset", OrvelInterruptSet, true, 3, 5) \
    X("interrupterase", OrvelInterruptErase, false, 1, 1) \
    X("waitinterrupt", OrvelWaitInterrupt, true, 1, 1) \
    X("mobregen", OrvelMobRegen, true, 6, 7) \
    X("doorbuild", OrvelDoorBuild, true, 6, 6) \
    X("npcstand", OrvelNPCStand, true, 6, 6) \
    X("change2mob", OrvelChange2Mob, true, 1, 1) \
    X("change2door", OrvelChange2Door, true, 1, 1) \
    X("change2npc", OrvelChange2NPC, true, 1, 1) \
    X("exchange2mob", OrvelExchange2Mob, true, 1, 1) \
    X("dooropen", OrvelDoorOpen, true, 1, 1) \
    X("doorclose", OrvelDoorClose, true, 1, 1) \
    X("vanish", OrvelObjectVanish, true, 0, 0) \
    X("regengroup", OrvelRegenGroup, false, 2, 4) \
    X("waitlogin", OrvelWaitUserLogin, true, 0, 0) \
    X("pause", OrvelPause, true, 1, 1) \
    X("npcchat", OrvelNPCChat, true, 1, 1) \
    X("npcshout", OrvelNPCShout, true, 1, 1) \
    X("chatwin", OrvelChatWindow, false, 2, 9) \
    X("chatwinrange", OrvelChatWindowRange, false, 4, 9) \
    X("summonmob", OrvelSummonMob, true, 2, 2) \
    X("questresult", OrvelQuestResult, true, 0, 0) \
    X("reward", OrvelReward, true, 0, 0) \
    X("someoneshout", OrvelSomeoneShout, false, 2, 2) \
    X("broadcast", OrvelBroadcast, true, 1, 2) \
    X("linkto", OrvelLinkTo, true, 4, 4) \
    X("whoclickme", OrvelWhoClickMe, true, 1, 1) \
    X("whokillme", OrvelWhoKillMe, true, 1, 1) \
    X("itemdrop", OrvelItemDrop, true, 2, 2) \
    X("invensearch", OrvelInvenSearch, true, 2, 2) \
    X("itemcreate", OrvelItemCreate, true, 1, 1) \
    X("itemerase", OrvelItemErase, true, 1, 2) \
    X("findhandle", OrvelFindHandle, true, 2, 2) \
    X("abstateset", OrvelAbstatSet, true, 3, 4) \
    X("abstatereset", OrvelAbstatReset, true, 1, 1) \
    X("suicide", OrvelSuicide, true, 0, 0) \
    X("run", OrvelRun, true, 2, 2) \
    X("walk", OrvelWalk, true, 2, 2) \
    X("maplight", OrvelMapLight, false, 3, 3) \
    X("mapfog", OrvelMapFog, false, 2, 2) \
    X("effectobj", OrvelEffectObject, true, 4, 4) \
    X("effectloc", OrvelEffectLocate, true, 6, 6) \
    X("aggro", OrvelAggro, true, 2, 2) \
    X("mobweaponrate", OrvelMobWeaponRate, true, 1, 8) \
    X("mobdetectrange", OrvelMobDetectRange, true, 1, 1) \
    X("heal", OrvelHeal, true, 1, 1) \
    X("animate", OrvelAnimate, true, 1, 1) \
    X("duplicate", OrvelDuplicate, true, 1, 1) \
    X("waitidle", OrvelWaitIdle, true, 0, 0) \
    X("deathcountclear", OrvelDeathCountClear, false, 0, 0) \
    X("itemattrset", OrvelItemAttrSet, true, 2, 2) \
    X("scinariocode", OrvelScinarioCode, true, 1, 1) \
    X("battlestart", OrvelBattleStart, true, 0, 2) \
    X("battlestop", OrvelBattleStop, true, 0, 0) \
    X("sendquestresult", OrvelSendKQResult, true, 1, 1) \
    X("invidualreward", OrvelInvidualReward, false, 2, 2) \
    X("returnvalue", OrvelReturnValue, false, 2, 2) \
    X("sublayershift", OrvelSubLayerShift, true, 2, 2) \
    X("teleport", OrvelTeleport, true, 1, 3) \
    X("itemowner", OrvelItemOwner, true, 2, 2) \
    X("mobattr", OrvelMobAttribute, true, 2, 2) \
    X("collect", OrvelObjectCollect, true, 4, 4) \
    X("endofkq", OrvelEndOfKingdomQuest, false, 0, 0) \
    X("endofgt", OrvelEndOfGuildTournament, false, 2, 2) \
    X("gtresult", OrvelGuildTorunamentResult, true, 1, 2) \
    X("costumecreate", OrvelCostumeCreate, true, 3, 3) \
    X("costumetakeoff", OrvelCostumeTakeOff, true, 2, 2) \
    X("weddingcomplete", OrvelWeddingComplete, false, 2, 2) \
    X("playerwork", OrvelPlayerWalk, true, 2, 2) \
    X("findplayer", OrvelFindPlayer, true, 1, 2) \
    X("teleportall", OrvelTeleportAll, true, 0, 4) \
    X("briefeffect", OrvelBriefEffect, true, 1, 1) \
    X("banfromarea", OrvelBanFromArea, false, 5, 5) \
    X("RegisteFlag", OrvelRegesteFlag, false, 3, 3) \
    X("RegisteGate", OrvelRegesteGate, false, 4, 4) \
    X("DiceGameStart", OrvelDiceGameStart, false, 1, 1) \
    X("revival", OrvelRevival, true, 0, 0) \
    X("spawn", OrvelSpawn, false, 1, 2) \
    X("hpset", OrvelHPSet, true, 1, 1) \
    X("questmobkill", OrvelQuestMobkill, false, 3, 3)

// The word and the class name are the same in each row here; a row where they differ belongs in
// QUILL_KEYWORD_TABLE. The least and most counts are also equal in these rows, so each statement
// takes a fixed number of arguments: SaveLinkto exactly four, ClearSaveLinkto none.
#define QUILL_SCRIPTBASE_TABLE(X) \
    X("RegisterGTPortal", RegisterGTPortal, false, 4, 4) \
    X("SaveLinkto", SaveLinkto, false, 4, 4) \
    X("ClearSaveLinkto", ClearSaveLinkto, false, 0, 0) \
    X("NPCChatNoFacecut", NPCChatNoFacecut, true, 1, 1) \
    X("ScinarioCodeParty", ScinarioCodeParty, true, 1, 1) \
    X("HasAbstate", HasAbstate, true, 3, 3) \
    X("BroadcastCode", BroadcastCode, true, 1, 1) \
    X("GTRegisterNPC", GTRegisterNPC, false, 2, 2) \
    X("GTMobRegenKey", GTMobRegenKey, false, 3, 3)

// The tables pass five columns to whatever macro they are given, so this adapter must accept all
// five although a declaration needs only the class. A column added to the tables has to be added
// here, in the adapter below and in qks_Build's macro.
#define QUILL_DECLARE_KEYWORD(word, Class, target, least, most) QUILL_KEYWORD_STATEMENT(Class)
// The row for "vanish", for example, declares class OrvelObjectVanish, whose sa_Step is defined in
// QuillObjectStatements.cpp.
QUILL_KEYWORD_TABLE(QUILL_DECLARE_KEYWORD)
#undef QUILL_DECLARE_KEYWORD
#define QUILL_DECLARE_SCRIPTBASE(word, Class, target, least, most) QUILL_SCRIPTBASE_STATEMENT(Class)
QUILL_SCRIPTBASE_TABLE(QUILL_DECLARE_SCRIPTBASE)
#undef QUILL_DECLARE_SCRIPTBASE

} // namespace QuillEventScriptNode

namespace QuillKeywordStatements {

// The whole table: the ten built-in statements, the keyword statements,
// then the nine registered by name.
void qks_Build();
// Builds the table unless it holds every statement already.
void qks_EnsureTable();
// The 84 rows of QUILL_KEYWORD_TABLE plus the 9 of QUILL_SCRIPTBASE_TABLE; the ten built-in
// statements are added separately in qks_EnsureTable. It is kept by hand and must follow every row
// added or removed. Set too high, the full table would still fall short of the limit and be built
// again on each call; set too low, a table lacking its last statements would pass as complete.
constexpr int kKeywordCount = 93;

} // namespace QuillKeywordStatements
