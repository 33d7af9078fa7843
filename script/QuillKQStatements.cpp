// The statements that settle a kingdom quest's result and rewards and
// report progress to the players' quests (scenario codes, scripted kills,
// values handed back).
#include <cstring>
#include <string>

#include "foundation/AssertClass.h"
#include "foundation/CallTrace.h"
#include "foundation/MobDataBox.h"
#include "foundation/TextLog.h"
#include "player/PlayerService.h"
#include "script/KQContribute.h"
#include "script/KingdomQuest.h"
#include "script/KingdomQuestReward.h"
#include "script/QuillKeywordStatements.h"
#include "script/QuillStatementServices.h"
#include "script/ScenarioHost.h"
#include "script/ScriptService.h"
#include "script/quill/QuillScriptStack.h"
#include "social/SocialService.h"
#include "world/AxialListVisitors.h"
#include "world/FieldContainer.h"
#include "world/FieldMap.h"
#include "world/ObjectCasts.h"
#include "world/OrvelObjectManager.h"
#include "world/OrvelPlayer.h"
#include "world/ZoneFields.h"

namespace QuillEventScriptNode {

using OrvelObjectClass::OrvelObject;
using QuillScriptStack::FrameStack;

namespace {

constexpr uint32_t kKqsResultClearKinds = 432; // NPCs, monsters, doors, bandits
constexpr uint16_t kKqsNoParty = 0xFFFF;
// A squared distance, 1000 times 1000, since it is compared with so_DistanceSquare and no root is
// taken.
constexpr uint64_t kKqsNearParty = 1000000;
constexpr int kKqsNearScanMost = 200;

// Goes from the film's map to the zone's FieldMap by name. The result is null when there is no
// theater, no map or no field of that name, and callers must check for it.
FieldMap* KqsFilmMap(FrameStack* fs) {
    Movie::Theater* t = QuillTheater(fs);
    return t != nullptr && t->t_Map != nullptr ? ZoneFields().fc_FindFieldMap(t->t_Map->fm_Name) : nullptr;
}

// Takes the target as written in the script, lower-cased, so keywords may be typed in any case.
// Without a target the word is empty and matches none of the keywords tested here.
void KqsWord(const OtherStatement& s, ScriptValue* word) {
    ScriptValueCopy(word, s.target.id ? s.target.id->text.text : "");
    ScriptValueLower(word);
}

// Cuts the number to a 16-bit handle and looks it up. A handle nobody holds gives null, which each
// caller tests before use.
OrvelObject* KqsObjectOf(const ScriptValue& v) {
    return g_OrvelObjectManager.som_GetObject(uint16_t(ScriptValueNumber(v.text)));
}

// The players of the quest's map: those short of the required kills are
// told so (22/35 with 4356), the others get the quest's reward.
class KqsRewardVisit : public AxialListIterator {
public:
    // Holds only a reference, so the quest element has to outlive the visitor. OrvelReward keeps
    // to this by building it on the stack for a single walk.
    explicit KqsRewardVisit(const KingdomQuest::KQElement& e) : e_(e) {}
    bool ali_Work(OrvelObject*, OrvelObject* met, uint32_t) override {
        if (!(CastToPlayer(met) != nullptr)) return true;
        player::ObjectOps& ops = player::ObjectOps::Of(*met);
        const uint32_t kills = KQContribute::g_KQContributeList.kqcl_GetMobKill(e_.kqe_Handle(), ops.sp_GetCharNo(*met));
        // Reaching the required number is enough: with 10 required, 9 kills bring the error code
        // and 10 bring the reward.
        if (kills < e_.kqe_RequiredKills())
            ops.so_SendErrorCode(*met, uint16_t(22 << 10 | 35), 4356);
        else
            KingdomQuestReward_Give(*met, g_KingdomQuestReward.kqr_FindById(e_.kqe_RewardId()));
        return true;
    }

private:
    const KingdomQuest::KQElement& e_;
};

// The players (kind 2) of the map, at most 200.
class KqsPlayerCollect : public AxialListIterator {
public:
    bool ali_Work(OrvelObject*, OrvelObject* met, uint32_t) override {
        // The count is tested before the write, so the array cannot overrun, and the return value
        // ends the walk as soon as the 200th player is stored.
        if ((CastToPlayer(met) != nullptr) && count < kKqsNearScanMost) players[count++] = met;
        return count < kKqsNearScanMost;
    }
    OrvelObject* players[kKqsNearScanMost] = {};
    int count = 0;
};

void KqsCodeLog(const char* head, const char* outcome) {
    Logs::ScinarioCodeLog << head << outcome << TextLog::endl;
}

} // namespace

// Only "suc" counts as success; any other word, or none, is a failure. Players are told first and
// the map is cleared last.
int OrvelQuestResult::sa_Step(int, FrameStack* fs, int32_t*) {
    FUNCTION_TRACE("QuillEventScriptNode::OrvelQuestResult::sa_Step");
    ScriptValue word;
    KqsWord(*this, &word);
    const bool success = std::strcmp(word.text, "suc") == 0;
    if (Movie::Theater* t = QuillTheater(fs)) {
        // The visitor and the packet below must carry the same outcome number, 18 or 19, so both
        // take it from the one success flag.
        AxialListKQEnd end(nullptr, success ? 18 : 19);
        t->t_AllInMap(&end);
        // The players' own word of the outcome: 22/18 won, 22/19 lost.
        PacketBuilder<8> told;
        told.pp_SetProtocol(22, success ? 18 : 19);
        t->t_AllInMap(told, 2);
    }
    // Goes through the zone's own map lookup and not the theater, so it is skipped separately when
    // that lookup fails.
    if (FieldMap* map = KqsFilmMap(fs)) map->fm_ClearObject(kKqsResultClearKinds);
    return fs->fs_Pop();
}

// Rewards the whole map, and only for the target word "kingdomquest"; any other word pops without
// effect. The chain runs from the film's map to its quest handle and on to the quest element,
// which KqsRewardVisit then applies to each player.
int OrvelReward::sa_Step(int, FrameStack* fs, int32_t*) {
    FUNCTION_TRACE("QuillEventScriptNode::OrvelReward::sa_Step");
    ScriptValue word;
    KqsWord(*this, &word);
    if (std::strcmp(word.text, "kingdomquest") != 0) return fs->fs_Pop();
    FieldMap* map = KqsFilmMap(fs);
    // A missing map and a map without a quest both end up as -1, so the single test below reports
    // them alike.
    const int32_t key = map != nullptr ? map->fm_GetKQHandle() : -1;
    if (key == -1) {
        g_Assert.ac_AssertFail("QuillEventScriptNode::OrvelEventReward::sa_Step : No KQ info", 0);
        return fs->fs_Pop();
    }
    const KingdomQuest::KQElement* e = KingdomQuest::g_KingdomQuestContainer.kqc_SearchHandle(key);
    // A handle that no longer leads to a quest in the container ends the statement without an
    // assertion.
    if (e == nullptr) return fs->fs_Pop();
    KqsRewardVisit visit(*e);
    if (Movie::Theater* t = QuillTheater(fs)) t->t_AllInMap(&visit);
    return fs->fs_Pop();
}

// Sends the same 22/18 or 22/19 as OrvelQuestResult, but to the one object whose handle is
// argument 0, and clears nothing from the map.
int OrvelSendKQResult::sa_Step(int, FrameStack* fs, int32_t*) {
    ScriptValue h;
    if (!os_Argument(0, &h, fs)) {
        g_Assert.ac_AssertFail("QuillEventScriptNode::OrvelSendKQResult::sa_Step : no Player", 0);
        return fs->fs_Pop();
    }
    ScriptValue word;
    KqsWord(*this, &word);
    if (OrvelObject* o = KqsObjectOf(h)) {
        PacketBuilder<8> out;
        out.pp_SetProtocol(22, std::strcmp(word.text, "suc") == 0 ? 18 : 19);
        // The length of 2 covers the protocol alone, as the message has no body. It is sent only
        // if the length could be set.
        if (out.pp_SetPacketLen(2)) o->so_SendProtocol(out);
    }
    return fs->fs_Pop();
}

// Gives the reward named by argument 1 to the holder of the handle in argument 0. Unlike
// OrvelReward it checks neither the kills nor whether the map has a quest, so that decision rests
// with the scenario.
int OrvelInvidualReward::sa_Step(int, FrameStack* fs, int32_t*) {
    ScriptValue h, reward;
    if (!os_Argument(0, &h, fs)) {
        g_Assert.ac_AssertFail("QuillEventScriptNode::OrvelSendKQResult::sa_Step : no Player", 0);
        return fs->fs_Pop();
    }
    OrvelObject* o = KqsObjectOf(h);
    if (o == nullptr) return fs->fs_Pop();
    if (!os_Argument(1, &reward, fs)) {
        g_Assert.ac_AssertFail("QuillEventScriptNode::OrvelSendKQResult::sa_Step : no Reward", 0);
        return fs->fs_Pop();
    }
    KingdomQuestReward_Give(*o, g_KingdomQuestReward.kqr_FindByName(reward.text));
    return fs->fs_Pop();
}

// Hands the number in argument 1 to the quests of the object in argument 0. An object that is gone
// ends the statement before the value is read, so a missing value is not reported then.
int OrvelReturnValue::sa_Step(int, FrameStack* fs, int32_t*) {
    ScriptValue h, value;
    if (!os_Argument(0, &h, fs)) {
        g_Assert.ac_AssertFail("QuillEventScriptNode::OrvelSendKQResult::sa_Step : no Player", 0);
        return fs->fs_Pop();
    }
    OrvelObject* o = KqsObjectOf(h);
    if (o == nullptr) return fs->fs_Pop();
    if (!os_Argument(1, &value, fs)) {
        g_Assert.ac_AssertFail("QuillEventScriptNode::OrvelSendKQResult::sa_Step : no value", 0);
        return fs->fs_Pop();
    }
    script::ObjectOps::Of(*o).so_ply_Return2Quest(*o, ScriptValueNumber(value.text));
    return fs->fs_Pop();
}

// Reports a scenario code to one object's quests and logs each outcome: "Fail 0" for no object,
// "Fail 1" for no code, "Fail 2" for an object without a quest zone and "Suc" once the code was
// passed on.
int OrvelScinarioCode::sa_Step(int, FrameStack* fs, int32_t*) {
    static const char* const kHead = "OrvelScinarioCode ";
    OrvelObject* o = os_OrvelObject(fs);
    if (o == nullptr) {
        KqsCodeLog(kHead, "Fail 0");
        return fs->fs_Pop();
    }
    ScriptValue code;
    if (!os_Argument(0, &code, fs)) {
        g_Assert.ac_AssertFail("QuillEventScriptNode::OrvelScinarioCode::sa_Step : no code", 0);
        KqsCodeLog(kHead, "Fail 1");
        return fs->fs_Pop();
    }
    script::ObjectOps& quests = script::ObjectOps::Of(*o);
    if (quests.CQuestZone_Has(*o)) {
        quests.CQuestZone_QuestPlayer_ScenarioDone_Server(*o, ScriptValueNumber(code.text));
        KqsCodeLog(kHead, "Suc");
    } else {
        KqsCodeLog(kHead, "Fail 2");
    }
    return fs->fs_Pop();
}

// Reports the code to every party member near enough, or to the object alone if it has no party.
// The log tells the two apart: endings in "-1" belong to the lone case, those in "-2" to the party
// loop.
int ScinarioCodeParty::sa_Step(int, FrameStack* fs, int32_t*) {
    static const char* const kHead = "ScinarioCodeParty ";
    OrvelObject* o = os_OrvelObject(fs);
    if (o == nullptr) {
        KqsCodeLog(kHead, "Fail 0");
        return fs->fs_Pop();
    }
    ScriptValue code;
    if (!os_Argument(0, &code, fs)) {
        g_Assert.ac_AssertFail("QuillEventScriptNode::ScinarioCodeParty::sa_Step : no code", 0);
        KqsCodeLog(kHead, "Fail 1");
        return fs->fs_Pop();
    }
    const int event = ScriptValueNumber(code.text);
    // Only a player is asked for a party number; any other object gets the no-party value and
    // takes the lone path below.
    const uint16_t partyNo = (CastToPlayer(o) != nullptr) ? player::ObjectOps::Of(*o).so_GetPartyNo(*o) : kKqsNoParty;
    // A number at or past kPartyCount is treated like no party, which keeps it from being used for
    // the party lookups further down.
    if (partyNo == kKqsNoParty || partyNo >= party::kPartyCount) {
        script::ObjectOps& quests = script::ObjectOps::Of(*o);
        if (quests.CQuestZone_Has(*o)) {
            quests.CQuestZone_QuestPlayer_ScenarioDone_Server(*o, event);
            KqsCodeLog(kHead, "Suc-1");
        } else {
            KqsCodeLog(kHead, "Fail 2-1");
        }
        return fs->fs_Pop();
    }
    SocialService& social = SocialService::Get();
    // However many members the record claims, a party has at most five.
    int count = social.pm_GetParty(partyNo).memberCount;
    if (count > party::kMaxMembers) count = party::kMaxMembers;
    for (int n = 0; n < count; ++n) {
        OrvelObject* member = social.pm_FindMember(partyNo, n);
        // A slot that yields no member, or a member without a quest zone, is logged and passed
        // over, so one gap does not keep the others from being credited.
        if (member == nullptr || !script::ObjectOps::Of(*member).CQuestZone_Has(*member)) {
            KqsCodeLog(kHead, "Fail 2-2");
            continue;
        }
        const uint32_t charNo = player::ObjectOps::Of(*member).sp_GetCharNo(*member);
        // The map is compared before the distance because positions on two different maps say
        // nothing about how near the members are.
        if (member->so_GetFieldMap() != o->so_GetFieldMap()) {
            KqsCodeLog(kHead, ("Except/NotInMap " + std::to_string(charNo)).c_str());
            continue;
        }
        // Exactly 1000 away still counts: offsets of 600 and 800 give 360000 + 640000 = 1000000,
        // which is not greater than the limit.
        if (uint64_t(member->so_DistanceSquare(o)) > kKqsNearParty) {
            KqsCodeLog(kHead, ("Except/NotInRange " + std::to_string(charNo)).c_str());
            continue;
        }
        script::ObjectOps::Of(*member).CQuestZone_QuestPlayer_ScenarioDone_Server(*member, event);
        KqsCodeLog(kHead, "Suc-2");
    }
    return fs->fs_Pop();
}

// Credits scripted kills of one monster to the quests of the players on the film's map. Arguments
// are the quest, the monster's name and the number of kills. All are checked before any player is
// touched, so a bad statement credits nobody.
int OrvelQuestMobkill::sa_Step(int, FrameStack* fs, int32_t*) {
    ScriptValue quest, mob, count;
    if (!os_Argument(0, &quest, fs)) {
        g_Assert.ac_AssertFail("QuillEventScriptNode::OrvelQuestMobkill::sa_Step : no quest", 0);
        return fs->fs_Pop();
    }
    if (!os_Argument(1, &mob, fs)) {
        g_Assert.ac_AssertFail("QuillEventScriptNode::OrvelQuestMobkill::sa_Step : no mob", 0);
        return fs->fs_Pop();
    }
    const uint16_t mobId = g_MobDataBox.mdb_IndexFromName(mob.text);
    if (mobId == MobDataBox::kNoMob) {
        g_Assert.ac_AssertFail("QuillEventScriptNode::OrvelSummonMob::sa_Step : no mob", mob.text);
        return fs->fs_Pop();
    }
    if (!os_Argument(2, &count, fs)) {
        g_Assert.ac_AssertFail("QuillEventScriptNode::OrvelQuestMobkill::sa_Step : no mob", 0);
        return fs->fs_Pop();
    }
    Movie::Theater* t = QuillTheater(fs);
    if (t == nullptr) return fs->fs_Pop();
    KqsPlayerCollect players;
    // The players are gathered first and credited afterwards, so no quest code runs while the
    // map's list is being walked.
    t->t_AllInMap(&players);
    const int32_t asked = ScriptValueNumber(count.text);
    // The kills offered to each player are the smaller of the number asked for and the number of
    // players gathered: 5 asked with 3 players gives up to 3 each, 2 asked gives up to 2. Zero or
    // less credits none.
    const int credits = asked < players.count ? asked : players.count;
    // The cut to 16 bits turns -1 into 0xFFFF, the value that below means no particular quest, so
    // a script may write either -1 or 65535.
    const uint16_t questId = uint16_t(ScriptValueNumber(quest.text));
    for (int i = 0; i < players.count; ++i) {
        OrvelObject* p = players.players[i];
        // Players without a client session or a quest zone get no credit, though they were
        // included in the player count used above.
        if (p->so_ply_GetClientSession() == nullptr) continue;
        script::ObjectOps& quests = script::ObjectOps::Of(*p);
        if (!quests.CQuestZone_Has(*p)) continue;
        for (int k = 0; k < credits; ++k) {
            const int counted = questId == 0xFFFF ? quests.CQuestZone_QuestScriptMobKill(*p, mobId)
                                                  : quests.CQuestZone_QuestScriptMobKillOfQuest(*p, questId, mobId);
            // A result of 0 means the kill was not counted, so further tries for this player are
            // dropped and the next one is taken.
            if (counted == 0) break;
        }
    }
    return fs->fs_Pop();
}

} // namespace QuillEventScriptNode
