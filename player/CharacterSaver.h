#pragma once
// Saving a character to the game database. For now it records what was asked
// (how many saves, light or full, the reason) in the player's state; the
// records themselves come with the saving of the character's parts.
namespace OrvelObjectClass {
class OrvelPlayer;
}

namespace CharacterSaver {

// WholeSaver::ws_save2DB: full or light, with the reason the save is for
// (9 logout, 3 kick-out, 4 ban, 7 dropped connection, 2 zone link).
void ws_save2DB(OrvelObjectClass::OrvelPlayer& player, bool full, int reason);

} // namespace CharacterSaver
