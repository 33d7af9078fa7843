#pragma once
// What the game database peer does with the items made and taken without a
// trade: administrative creation (13/1, answered 13/2 or 13/3), breaking
// (13/106, answered 13/107 or 13/108), the closed card's information
// (13/168, answered 13/169) and its rebuild into the opened card (13/170,
// answered 13/171). Destruction (13/89) is taught with the storages.
#include <cstdint>

#include "tools/peers/FrameCodec.h"
#include "tools/peers/ItemDBPlay.h"

namespace peers {

void TeachItemCreateRequests(ItemDBPlay& play);

// The two answers that name the character first: {charNo, handle, result,
// answer command} and {charNo, handle, lock index, result}.
Frame ItemInfoAnswer(uint32_t charNo, uint16_t handle, uint16_t result, uint16_t answerCommand);
Frame ItemRebuildAnswer(uint32_t charNo, uint16_t handle, uint16_t lockIndex, uint16_t result);

} // namespace peers
