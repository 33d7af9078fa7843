#pragma once
// The local world's wedding couple: Wystan (partner A, gender 1) and Wenna,
// side by side on the start map, so that `./zone.sh run` can play a wedding
// from the proposal on. He holds the proposal item, each a preparation item
// and money for a divorce's fee. They come after every other stored
// character, with numbers of their own, so no other character's number or
// items change.
#include <cstdint>

#include "tools/peers/CharacterStore.h"
#include "tools/peers/ItemStore.h"
#include "tools/worldgen/Maps.h"

namespace worldgen::weddingcouple {

constexpr const char* kGroom = "Wystan";
constexpr const char* kBride = "Wenna";
constexpr uint32_t kGroomUser = 201, kGroomCharNo = 1101, kBrideUser = 202, kBrideCharNo = 1102;
constexpr uint8_t kLevel = 20;
constexpr uint64_t kMoney = 1000000;
// Inventory cells (box 9): his proposal item, their preparation items.
constexpr uint16_t kProposalSlot = 0, kPreparationSlot = 1;

// Both characters after the store's last one.
void AddCouple(peers::CharacterStore& store, const SampleMap& start);
// Their items and money.
void PutCoupleItems(peers::ItemStore& items);

} // namespace worldgen::weddingcouple
