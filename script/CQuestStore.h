#pragma once
// The character's quest records stored in the player's quest list. The
// quest operations of players (InstallQuestStores) are in CQuestZonePackets.cpp.
#include <cstdint>

class CQuest;

void InstallQuestStores();

namespace CQuestStore {
// The world manager's lists (the record after its 8-byte head, n bytes, the
// count checked against n) put into the list; false for a short body or
// when an entry did not fit.
bool StoreDoingBody(CQuest& quests, const uint8_t* body, int n);
bool StoreDoneBody(CQuest& quests, const uint8_t* body, int n);
bool StoreReadBody(CQuest& quests, const uint8_t* body, int n);
bool StoreRepeatBody(CQuest& quests, const uint8_t* body, int n);
} // namespace CQuestStore
