/*
 * Recognises the save of a tutorial step by its command word, then writes the state to the stored
 * character and fills the answer frame.
 */
#include "tools/peers/TutorialPlay.h"

#include <cstring>

#include "server/PacketFrame.h"
#include "server/ProtocolCommand.h"
#include "tools/peers/CharacterStore.h"

namespace peers {

namespace {
// 4/280's body: character number, user number, state, step.
constexpr size_t kSaveBody = 13;
} // namespace

bool IsTutorialStepSave(const Frame& f) { return f.command == ProtocolCommand{DEPT_CHAR, 280}.Word(); }

bool TutorialStepSaveAnswer(const Frame& request, CharacterStore& store, Frame* answer) {
    // Every later read stays within these 13 bytes, the last at offset 12; a shorter request
    // leaves the answer untouched.
    if (request.body.size() < kSaveBody) return false;
    uint32_t charNo = 0, state = 0;
    std::memcpy(&charNo, request.body.data(), 4);
    std::memcpy(&state, request.body.data() + 8, 4);
    // An unknown character number stores nothing but is still answered.
    if (StoredCharacter* c = store.FindByCharNo(charNo)) c->tutorial = state;
    answer->command = ProtocolCommand{DEPT_CHAR, 281}.Word();
    answer->body.assign(request.body, 0, 4);
    answer->body.append(4, '\0');
    answer->body.push_back(request.body[12]);
    return true;
}

} // namespace peers
