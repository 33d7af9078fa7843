#pragma once
// The local world manager's parties and raids. It learns the zone's number
// from the zone's 2/2 and which characters are in play from 6/12 (their
// zone and world handles); a party asked for goes out as 14/1 (the first
// two members) and 14/8 (each further one) once all its members are in
// play; a raid of a party as 44/4 with three empty raid parties; 14/96 and
// 14/97 are answered with the commands that carry them out; a member of a
// stored party logs in with its number in his game record (4/48).
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "tools/peers/FrameCodec.h"

namespace peers {

class PartyPlay {
public:
    // What the world manager knows of a character: name, level and class.
    struct Character {
        std::string id;
        uint8_t level = 1, classId = 1;
    };
    using CharacterOf = std::function<bool(uint32_t charNo, Character* out)>;
    explicit PartyPlay(CharacterOf characterOf) : characterOf_(std::move(characterOf)) {}

    // A frame from the zone: answers to send back (14/96, 14/97, and the
    // parties and raids asked for that became due).
    std::vector<Frame> FromZone(const Frame& f);
    // A party of these characters (two to five), made once all are in play;
    // its number, or 0xFFFF when the list is refused. Due frames are taken
    // with Due().
    uint16_t Form(const std::vector<uint32_t>& members);
    // A character joins the party (14/8 once he and the party are in play);
    // false for an unknown or full party, or a member of another.
    bool Join(uint16_t party, uint32_t charNo);
    // A raid of the party once the party is made; its number, or 0xFFFF.
    uint16_t MakeRaid(uint16_t party);
    // A character joins the raid (44/19 into its first party with room),
    // once he is in play; false when the raid is unknown.
    bool JoinRaid(uint16_t raid, uint32_t charNo);
    // The member leaves the raid (44/23); 44/7 ends it.
    std::vector<Frame> LeaveRaid(uint16_t raid, uint32_t charNo);
    std::vector<Frame> DismissRaid(uint16_t raid);
    // What became due (parties formed, raids made) since the last call.
    std::vector<Frame> Due();
    // The game record (4/48) among the answers of a login gets the
    // character's party and raid numbers.
    void EditGameRecord(std::vector<Frame>& answers, uint32_t charNo) const;
    // The party of a character; 0xFFFF none.
    uint16_t PartyOf(uint32_t charNo) const;

private:
    struct InPlay {
        uint16_t zoneHandle = 0xFFFF, worldHandle = 0xFFFF;
    };
    struct Party {
        std::vector<uint32_t> members;  // the master first
        size_t sent = 0;                // members the zone was told of
        uint16_t raid = 0xFFFF;
    };
    struct RaidRecord {
        uint16_t parties[4] = {0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF};
        bool sent = false;
        std::vector<uint32_t> joining;
    };
    std::string MemberData(uint32_t charNo) const;
    void Flush(std::vector<Frame>* out);
    bool Present(uint32_t charNo) const { return inPlay_.count(charNo) != 0; }
    Frame Leave(uint16_t number, uint32_t charNo);

    CharacterOf characterOf_;
    uint8_t zone_ = 0;
    std::map<uint32_t, InPlay> inPlay_;
    std::map<uint16_t, Party> parties_;
    std::map<uint16_t, RaidRecord> raids_;
    uint16_t nextParty_ = 1, nextRaid_ = 1;
};

} // namespace peers
