#pragma once
// The sample world's scripted monster on RouN: its row would make it attack
// whoever it spots, but its Lua AI script answers 0, so its native AI never
// runs. On its first round the script registers a chat, a jump and an
// item-use trigger that each send the game-log record 1/1005 with the
// player's character number and a code of the kind, and makes a click on it
// call a function that fails after naming its step with cExecCheck.
// Words said beside it bring the script's answers: "summon" spawns a whelp
// beside the speaker (whose death drops an herb for its killer), "gift"
// drops an herb for the speaker beside the lurker, "come" runs the lurker to
// him, "away" links him to the town, "curse" slows him, "hit" hurts him,
// "reward" asks the database for an herb, "title" grants a title level and
// "pay" takes money.
// Beside it the chatterer, a talking monster whose script answers 2: its
// native AI runs, it greets whoever comes near and attacks, and each of its
// swings tells the game log through its "MobAttack" function.
#include <cstdint>
#include <filesystem>
#include <vector>

#include "tools/worldgen/AbStates.h"
#include "tools/worldgen/DataBoxesWorld.h"
#include "tools/worldgen/MobRegenFiles.h"

namespace worldgen {

namespace luamob {
constexpr const char* kMap = "RouN";
constexpr uint16_t kLurker = 190;
constexpr const char* kName = "Lurker";
constexpr int kLurkerX = 1000, kLurkerY = 2400;
constexpr uint16_t kLurkerSight = 400;
constexpr uint16_t kLurkerRunSpeed = 120;
// The triggers' range; the record's second value tells the kind.
constexpr int kTriggerRange = 300;
constexpr uint32_t kChatCode = 1, kJumpCode = 2, kItemUseCode = 3;
constexpr const char* kFailingFunction = "LurkerClicked";
constexpr const char* kCheckText = "lurker refuses clicks";
constexpr uint16_t kChatterer = 191;
constexpr const char* kChattererName = "Chatterer";
constexpr int kChattererX = kLurkerX - 250, kChattererY = kLurkerY;
constexpr uint16_t kChattererSight = 200;
// The record of a chatterer's swing: character number 0, this code.
constexpr uint32_t kAttackCode = 4;
// The words and what they bring.
constexpr const char* kSummonWord = "summon";
constexpr const char* kGiftWord = "gift";
constexpr const char* kComeWord = "come";
constexpr const char* kAwayWord = "away";
// "curse" sets the slowing state on the speaker for a while; "hit" takes
// points from him with the lurker as attacker.
constexpr const char* kCurseWord = "curse";
constexpr SampleAbState kCurse = abstates::kDebuff;
constexpr uint32_t kCurseMs = 5000;
constexpr const char* kHitWord = "hit";
constexpr uint32_t kHitDamage = 10;
// "reward" asks the database for an herb on the speaker's reward page,
// "title" grants him a title level, "pay" takes money from him.
constexpr const char* kRewardWord = "reward";
// More herbs than one lot holds (50): the reward is held to one lot.
constexpr int kRewardCount = 500;
constexpr uint32_t kHerbLot = 50;
constexpr const char* kTitleWord = "title";
constexpr uint8_t kTitle = 8, kTitleLevel = 2;
constexpr const char* kPayWord = "pay";
constexpr uint32_t kPayAmount = 100;
constexpr uint16_t kWhelp = 192;
constexpr const char* kWhelpName = "Whelp";
constexpr uint32_t kWhelpHP = 30;
// The whelp stands this far east of the speaker.
constexpr int kWhelpOffset = 50;
// The herb of the drop tables (item 140).
constexpr const char* kGiftItem = "DropHerb";
constexpr const char* kAwayMap = "Rou";
constexpr int kAwayX = 2000, kAwayY = 300;
// The pets' script: a pet whose master called it runs until this near him
// (when he stands no farther than the far distance) and shifts its mind by
// "follow".
constexpr int kPetFollowNear = 20, kPetFollowFar = 3000;
} // namespace luamob

void AddLuaMonster(DataBoxWorld& w);
void AddLuaMonsterRegen(std::vector<RegenFile>& files);
// "LuaScript/AIScript/Lurker.lua" below the data folder, its companions'
// scripts and the pets' "LuaScript/PetSystem/PetBase.lua".
bool WriteLuaMonsterScript(const std::filesystem::path& data);

} // namespace worldgen
