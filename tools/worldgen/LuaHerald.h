#pragma once
// The sample world's herald on RouN, a monster that thinks nothing of its
// own (its Lua AI script answers 0) and stands on a spot of its own. On its
// first round its script names its click function and registers a chat
// trigger. A click opens a server menu of three items: "Message" sends the
// player a script message, a map mark and a timer; "Score" a score line, an
// effect message and the herald's chat to the players around; "Reward" an
// herb asked of the database for his reward page and a notice to the map.
// Saying "help" near it brings the speaker the greeting of the kingdom-quest
// dialog document in a dialog box; "scores" shows score boards and lists,
// "camera" turns the map's camera on the herald and starts a casting bar;
// "strike" computes a skill's hit; "erase" takes the map's players' arrows;
// "kq <handle>" asks and then ends the kingdom quest of the sample quest map.
#include <cstdint>
#include <filesystem>
#include <vector>

#include "tools/worldgen/DataBoxesWorld.h"
#include "tools/worldgen/MobRegenFiles.h"

namespace worldgen {

namespace luaherald {
constexpr const char* kMap = "RouN";
constexpr uint16_t kHerald = 193;
constexpr const char* kName = "Herald";
constexpr int kX = 3400, kY = 400;
constexpr uint16_t kSight = 300;
constexpr int kTriggerRange = 300;
constexpr const char* kMenuTitle = "Herald";
constexpr const char* kItems[3] = {"Message", "Score", "Reward"};
// The first item's script message, mark and timer.
constexpr const char* kMessage = "HeraldHello";
constexpr const char* kMessageText = "traveller";
constexpr uint16_t kMarkGroup = 1;
constexpr const char* kMarkIcon = "Gate";
constexpr uint8_t kMarkIconCode = 5;
constexpr uint32_t kMarkKeep = 60;
constexpr uint16_t kTimer = 90;
// The second item's score line, effect and chat.
constexpr uint32_t kScore1 = 7, kScore2 = 9;
constexpr uint32_t kEffect = 3;
constexpr const char* kChat = "Well met!";
// The third item's reward (the herb of the drop tables, item 140) and notice.
constexpr const char* kRewardItem = "DropHerb";
constexpr uint16_t kRewardItemId = 140;
constexpr const char* kNotice = "The herald rewards a traveller.";
// The chat word and the dialog it brings (KQDialog's "KQStart").
constexpr const char* kHelpWord = "help";
constexpr const char* kDialogDocument = "KQDialog";
constexpr const char* kDialogKey = "KQStart";
constexpr const char* kDialogText = "The quest begins.";
// "scores": a score board, a ranking table, a top list of the players of
// the map with three absent names after them (at most 3 shown) and a result
// list by "ConditionOfHero".
constexpr const char* kScoresWord = "scores";
// The board's five values as asked and as shown (B and D at most 5, C and E
// at most 99), after the flag.
constexpr int kBoardAsked[5] = {1, 9, 250, 3, 100};
constexpr uint8_t kBoard[6] = {1, 1, 5, 99, 3, 99};
constexpr uint32_t kRankingScore = 50;
constexpr int32_t kKill = 10, kDeath = 4, kTopBonus = 5;
constexpr int kTopMaximum = 3;
// "camera": the map's camera on the herald (its open view on), a casting bar
// with the herald, a timer start, an arrow to the herald and an effect on
// it; "still" puts the camera back (open view off).
constexpr const char* kCameraWord = "camera";
constexpr const char* kStillWord = "still";
constexpr uint16_t kCameraAngleXZ = 10, kCameraAngleY = 20, kCameraDist = 300;
constexpr uint16_t kBarTime = 5000;
constexpr const char* kBarText = "Listening";
constexpr uint32_t kObjectEffect = 7;
// With the camera, to the whole map: fog, a kingdom-quest timer and a timer end.
constexpr uint8_t kFog = 1;
constexpr uint16_t kFogDepth = 300;
constexpr uint16_t kKQTimer = 60;
constexpr uint32_t kTimerEnd = 30;
// "strike": the herald says what one hit of a skill with script parameters
// would do to the speaker (never applied), that the speaker cannot compute
// one, and the answers of its own attribute and dead delay settings.
constexpr const char* kStrikeWord = "strike";
constexpr const char* kStrikeSkill = "MageDrainBolt";
constexpr uint32_t kDeadDelay = 3000;
// "erase": every player of the map loses his arrows (item 41) once the
// database agrees.
constexpr const char* kEraseWord = "erase";
constexpr const char* kEraseItem = "Arrow";
constexpr uint16_t kEraseItemId = 41;
// "kq <handle>": the herald asks the kingdom quest running on "KQField"
// about the player of that handle (team type, joiner) and about the speaker
// (joiner), reads the quest's limit in seconds, turns team battle on, ends
// the quest as lost, hands out its rewards and tells the world manager it
// ended. It says "kq" and the seven answers, nil for a refusal.
constexpr const char* kQuestWord = "kq";
} // namespace luaherald

void AddLuaHerald(DataBoxWorld& w);
void AddLuaHeraldRegen(std::vector<RegenFile>& files);
// "LuaScript/AIScript/Herald.lua" below the data folder.
bool WriteLuaHeraldScript(const std::filesystem::path& data);

} // namespace worldgen
