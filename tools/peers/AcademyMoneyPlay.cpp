/*
 * Teaches the item database play to answer two money requests by handing each to the guild play
 * and passing its answer on. The steps of a rule share that answer, so the apply step must run
 * before the success step.
 */
#include "tools/peers/AcademyMoneyPlay.h"

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "tools/peers/GuildPlay.h"
#include "tools/peers/ItemDBPlay.h"

namespace peers {

namespace {

template <class T>
T AcademyField(const std::string& s, size_t at) {
    T v{};
    // A field that would run past the end reads as zero; copying bytes allows unaligned offsets
    // such as 2.
    if (at + sizeof v <= s.size()) std::memcpy(&v, s.data() + at, sizeof v);
    return v;
}

// {handle, charNo, lock index, amount, code}: the request's head, then what moved.
Frame AcademyMoneyAnswer(const Frame& request, uint16_t answerCommand, uint64_t amount, uint16_t code) {
    Frame a;
    a.command = uint16_t(13 << 10 | answerCommand);
    // Eight head bytes put the amount at 8 and the code at 16, where the apply step reads it.
    a.body = request.body.substr(0, 8);
    a.body.append(reinterpret_cast<const char*>(&amount), 8);
    a.body.append(reinterpret_cast<const char*>(&code), 2);
    return a;
}

} // namespace

void TeachAcademyMoneyRequests(ItemDBPlay& play, GuildPlay& guilds) {
    for (uint16_t request : {uint16_t(133), uint16_t(135)}) {
        const uint16_t done = request == 135 ? 6560 : 6112;
        auto answered = std::make_shared<Frame>();
        ItemDBPlay::Rule rule;
        rule.changes = false;  // the money is the guild play's, the character's the zone's
        rule.character = [](const Frame& f, uint32_t* charNo) {
            if (f.body.size() < 20) return false;
            *charNo = AcademyField<uint32_t>(f.body, 2);
            return true;
        };
        // The guild play is held by reference and must outlive the rule.
        rule.apply = [&guilds, answered, done](const Frame& f, CharacterItems&, uint16_t* code) {
            const std::vector<Frame> a = guilds.FromGameDB(f);
            // Anything but one answer of at least 18 bytes fails with code 1.
            if (a.size() != 1 || a[0].body.size() < 18) return *code = 1, false;
            *answered = a[0];
            *code = AcademyField<uint16_t>(a[0].body, 16);
            return *code == done;
        };
        rule.success = [answered](const Frame&, const CharacterItems&) { return *answered; };
        // A refusal carries amount zero under the next command: 133 gets 134.
        rule.failure = [request](const Frame& f, uint16_t code) {
            return AcademyMoneyAnswer(f, uint16_t(request + 1), 0, code);
        };
        play.Teach(uint16_t(13 << 10 | request), rule);
    }
}

} // namespace peers
