#pragma once
// The quest operations of players that store the character's quest records
// in the player's quest container.
void InstallQuestStores();
