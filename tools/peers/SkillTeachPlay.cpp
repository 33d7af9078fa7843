/*
 * Settles skill-learning requests against the stored characters in one pass: the request is
 * recognised by its command, read, checked, applied to the store and answered. Grants and refusals
 * share the same head of handle and character number, and a grant then appends the skill and the
 * passive flag.
 */
#include "tools/peers/SkillTeachPlay.h"

#include <algorithm>

#include "tools/peers/PlayBytes.h"

namespace peers {

namespace {
constexpr size_t kTeachBody = 15;  // handle, charNo, charNo, skill, passive, 0xFFFF

Frame TeachAnswer(uint16_t command, uint16_t handle, uint32_t charNo) {
    Frame a;
    a.command = uint16_t(18 << 10 | command);
    play::Put<uint16_t>(a.body, handle);
    play::Put<uint32_t>(a.body, charNo);
    return a;
}
} // namespace

bool IsSkillTeachRequest(const Frame& f) { return f.command == uint16_t(18 << 10 | 1); }

Frame SkillTeachAnswer(const Frame& f, CharacterStore& store) {
    // The head fields have their own length checks, so a cut body is still refused with what it
    // held: a four-byte one echoes its handle with character 0.
    const uint16_t handle = f.body.size() >= 2 ? play::Field<uint16_t>(f.body, 0) : 0xFFFF;
    const uint32_t charNo = f.body.size() >= 6 ? play::Field<uint32_t>(f.body, 2) : 0;
    StoredCharacter* c = f.body.size() >= kTeachBody ? store.FindByCharNo(charNo) : nullptr;
    if (c == nullptr) return TeachAnswer(3, handle, charNo);
    const uint16_t skill = play::Field<uint16_t>(f.body, 10);
    const uint8_t passive = uint8_t(f.body[12]);
    if (passive == 0) {
        const bool known = std::any_of(c->skills.begin(), c->skills.end(),
                                       [skill](const StoredSkill& s) { return s.id == skill; });
        if (known) return TeachAnswer(3, handle, charNo);
        c->skills.push_back(StoredSkill{skill, 0, 0, 0, 0});
    }
    Frame a = TeachAnswer(2, handle, charNo);
    play::Put<uint16_t>(a.body, skill);
    a.body.push_back(char(passive));
    return a;
}

} // namespace peers
