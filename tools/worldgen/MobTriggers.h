#pragma once
// The sample world's NPC reactions: the conditions and actions of
// "World/NPCAction.txt", the trigger files of "MobSetting/Action/" and the
// still monsters on RouN that use them (each a NoBrain monster that never
// moves, its detection range its MobInfo sight).
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "tools/worldgen/DataBoxesWorld.h"
#include "tools/worldgen/MobRegenFiles.h"

namespace worldgen {

namespace triggers {

constexpr const char* kMap = "RouN";
// Greets a player it meets (a meeting trigger: "None" without delay).
constexpr uint16_t kGreeter = 120;
constexpr int kGreeterX = 4400, kGreeterY = 2000;
constexpr uint16_t kGreeterSight = 300;
constexpr const char* kGreeting = "Welcome, traveller";
// Tells a player within 100 to halt at each of his moves ("Location" 100/300).
constexpr uint16_t kSentry = 121;
constexpr int kSentryX = 5200, kSentryY = 2000;
constexpr uint16_t kSentrySight = 300; // no farther than the outer radius: met within it
constexpr const char* kHalt = "Halt";
// Heals a player it meets ("RestoreRate" HP 100 per mille).
constexpr uint16_t kHealer = 122;
constexpr int kHealerX = 6000, kHealerY = 2800;
// Marks a player who gets the power-up 2 to 10 seconds after meeting it
// ("Term" over "AbState").
constexpr uint16_t kWarden = 123;
constexpr int kWardenX = 4400, kWardenY = 2800;
constexpr const char* kMarked = "I saw that";
// Talks with a player it meets and rolls away from one within 100 ("Link",
// "Ball").
constexpr uint16_t kJuggler = 124;
constexpr int kJugglerX = 5200, kJugglerY = 2800;
constexpr uint16_t kStillSight = 300;

} // namespace triggers

void AddTriggerMonsters(DataBoxWorld& w);
void AddTriggerRegen(std::vector<RegenFile>& files);
// NPCAction.txt in the world folder and the trigger files below the data
// folder; every talking monster greets a player who comes near.
bool WriteTriggerFiles(const std::filesystem::path& data, const std::vector<std::string>& talkingMobs);

} // namespace worldgen
