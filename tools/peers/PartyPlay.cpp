/*
 * Plays the world manager's parties and raids. Callers and zone frames change the records, and
 * Flush turns what the zone has not been told yet into frames, waiting until the characters
 * concerned are present. In each party, sent counts the members at the front of the list that were
 * already announced, so whoever changes the list must keep sent in step. The number 0xFFFF stands
 * for no party or no raid throughout. FromZone ends in a Flush on its normal path, and Due runs
 * one without a frame.
 */
#include "tools/peers/PartyPlay.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

#include "player/CharacterDataRecords.h"
#include "server/ProtocolCommands.h"

namespace peers {

namespace {

void PartyPut16(std::string& s, uint16_t v) { s.append(reinterpret_cast<const char*>(&v), 2); }
void PartyPut32(std::string& s, uint32_t v) { s.append(reinterpret_cast<const char*>(&v), 4); }
uint16_t PartyGet16(const std::string& s, size_t at) {
    // A field that does not fit in the string reads as 0, so a short body cannot cause a read past
    // its end.
    uint16_t v = 0;
    if (at + 2 <= s.size()) std::memcpy(&v, s.data() + at, 2);
    return v;
}
uint32_t PartyGet32(const std::string& s, size_t at) {
    uint32_t v = 0;
    if (at + 4 <= s.size()) std::memcpy(&v, s.data() + at, 4);
    return v;
}
Frame PartyFrame(ProtocolCommand word, std::string body) {
    Frame f;
    f.command = word.Word();
    f.body = std::move(body);
    return f;
}

} // namespace

// The world manager's 32-byte member record.
std::string PartyPlay::MemberData(uint32_t charNo) const {
    Character c;
    characterOf_(charNo, &c);
    const auto at = inPlay_.find(charNo);
    // A character not reported in play gets default handles, and 255 as his zone below.
    const InPlay here = at != inPlay_.end() ? at->second : InPlay{};
    std::string s;
    PartyPut32(s, charNo);
    PartyPut16(s, here.zoneHandle);
    PartyPut16(s, here.worldHandle);
    // The name field is exactly 20 bytes: longer names are cut, shorter ones filled with zeros,
    // and a name of 20 has no terminator.
    std::string name = c.id.substr(0, 20);
    name.resize(20, '\0');
    s += name;
    s.push_back(char(c.level));
    s.push_back(char(0));
    s.push_back(char(c.classId));
    s.push_back(char(at != inPlay_.end() ? zone_ : 255));
    return s;
}

uint16_t PartyPlay::PartyOf(uint32_t charNo) const {
    // Searches every party, those of raids included. A character still waiting in a raid's joining
    // list is not found until Flush places him.
    for (const auto& [number, p] : parties_)
        if (std::find(p.members.begin(), p.members.end(), charNo) != p.members.end()) return number;
    return 0xFFFF;
}

uint16_t PartyPlay::Form(const std::vector<uint32_t>& members) {
    if (members.size() < 2 || members.size() > 5) return 0xFFFF;
    // All members are checked before a number is used up, so a refused party changes nothing.
    for (uint32_t m : members)
        if (PartyOf(m) != 0xFFFF) return 0xFFFF;
    const uint16_t number = nextParty_++;
    parties_[number].members = members;
    return number;
}

bool PartyPlay::Join(uint16_t party, uint32_t charNo) {
    auto p = parties_.find(party);
    if (p == parties_.end() || p->second.members.size() >= 5 || PartyOf(charNo) != 0xFFFF) return false;
    // sent stays as it was, which is how Flush knows that this member is still to be announced.
    p->second.members.push_back(charNo);
    return true;
}

uint16_t PartyPlay::MakeRaid(uint16_t party) {
    auto p = parties_.find(party);
    if (p == parties_.end() || p->second.raid != 0xFFFF) return 0xFFFF;
    const uint16_t number = nextRaid_++;
    RaidRecord& r = raids_[number];
    r.parties[0] = party;
    // The raid's other parties: empty records the zone keeps for it.
    for (int i = 1; i < 4; ++i) {
        // Adding to the map leaves the iterator p valid, so it can still be used after the loop.
        // If the next free number is 8, the raid holds the given party and 8, 9 and 10.
        r.parties[i] = nextParty_++;
        parties_[r.parties[i]].raid = number;
        parties_[r.parties[i]].sent = 0;
    }
    p->second.raid = number;
    return number;
}

bool PartyPlay::JoinRaid(uint16_t raid, uint32_t charNo) {
    auto r = raids_.find(raid);
    if (r == raids_.end()) return false;
    // Only queued here; Flush chooses the party once the character is present.
    r->second.joining.push_back(charNo);
    return true;
}

// Builds the frame only; the caller takes the member out of the party.
Frame PartyPlay::Leave(uint16_t number, uint32_t charNo) {
    std::string body;
    PartyPut16(body, number);
    PartyPut32(body, charNo);
    return PartyFrame(proto::NC_PARTY_LEAVE_CMD, body);
}

std::vector<Frame> PartyPlay::LeaveRaid(uint16_t raid, uint32_t charNo) {
    std::vector<Frame> out;
    auto r = raids_.find(raid);
    if (r == raids_.end()) return out;
    for (uint16_t partyNo : r->second.parties) {
        auto& members = parties_[partyNo].members;
        auto at = std::find(members.begin(), members.end(), charNo);
        if (at == members.end()) continue;
        members.erase(at);
        // sent follows the shortened list, otherwise a later join could be taken for already
        // announced.
        parties_[partyNo].sent = members.size();
    }
    std::string body;
    PartyPut16(body, raid);
    PartyPut32(body, 0);
    PartyPut32(body, charNo);
    out.push_back(PartyFrame(proto::NC_RAID_ZONE_LEAVE_CMD, body));
    return out;
}

std::vector<Frame> PartyPlay::DismissRaid(uint16_t raid) {
    std::vector<Frame> out;
    auto r = raids_.find(raid);
    if (r == raids_.end()) return out;
    // All four parties go with the raid, the one it was made from included.
    for (uint16_t partyNo : r->second.parties) parties_.erase(partyNo);
    raids_.erase(r);
    std::string body;
    PartyPut16(body, raid);
    out.push_back(PartyFrame(proto::NC_RAID_ZONE_DISMISS_CMD, body));
    return out;
}

void PartyPlay::Flush(std::vector<Frame>* out) {
    for (auto& [number, p] : parties_) {
        // Skips parties too small to announce and those with nobody new.
        if (p.members.size() < 2 || p.sent >= p.members.size()) continue;
        if (!std::all_of(p.members.begin(), p.members.end(), [&](uint32_t m) { return Present(m); })) continue;
        // The first frame carries exactly two members and the rest follow one by one: a new party
        // of 4 gives one fundamental frame, then two joins.
        if (p.sent == 0) {
            std::string body;
            PartyPut16(body, number);
            body += MemberData(p.members[0]) + MemberData(p.members[1]);
            out->push_back(PartyFrame(proto::NC_PARTY_FUNDAMENTAL_CMD, body));
            p.sent = 2;
        }
        for (; p.sent < p.members.size(); ++p.sent) {
            std::string body;
            PartyPut16(body, number);
            body += MemberData(p.members[p.sent]);
            out->push_back(PartyFrame(proto::NC_PARTY_JOIN_CMD, body));
        }
    }
    for (auto& [number, r] : raids_) {
        const Party& first = parties_[r.parties[0]];
        // A raid is announced only after its first party. That party's frames were added in the
        // loop above, so one Flush can send both in the right order.
        if (!r.sent && first.sent >= 2) {
            std::string body;
            PartyPut16(body, 0);
            PartyPut16(body, number);
            for (uint16_t partyNo : r.parties) PartyPut16(body, partyNo);
            // There are always five member places, and unused ones hold 0xFFFFFFFF.
            for (size_t i = 0; i < 5; ++i) PartyPut32(body, i < first.members.size() ? first.members[i] : 0xFFFFFFFFu);
            out->push_back(PartyFrame(proto::NC_RAID_ZONE_MAKE_CMD, body));
            r.sent = true;
        }
        if (!r.sent) continue;
        for (auto at = r.joining.begin(); at != r.joining.end();) {
            // Someone not present keeps his place in the queue while those behind him are still
            // handled.
            if (!Present(*at)) {
                ++at;
                continue;
            }
            // Takes the first of the four parties with fewer than 5 members. With sizes 5, 3, 0, 0
            // the newcomer goes to index 1.
            int index = -1;
            for (int i = 0; i < 4 && index < 0; ++i)
                if (parties_[r.parties[i]].members.size() < 5) index = i;
            // When all four are full the request is dropped from the queue without a frame.
            if (index < 0) {
                at = r.joining.erase(at);
                continue;
            }
            Party& into = parties_[r.parties[index]];
            into.members.push_back(*at);
            // The raid join frame below announces him, so sent is raised to keep the party loop
            // from sending a party join as well.
            into.sent = into.members.size();
            std::string body;
            PartyPut16(body, number);
            PartyPut16(body, r.parties[index]);
            body.push_back(char(index));
            body.push_back(char(0));
            PartyPut32(body, *at);
            body += MemberData(*at);
            out->push_back(PartyFrame(proto::NC_RAID_ZONE_MEMBER_JOIN_CMD, body));
            at = r.joining.erase(at);
        }
    }
}

std::vector<Frame> PartyPlay::Due() {
    std::vector<Frame> out;
    Flush(&out);
    return out;
}

std::vector<Frame> PartyPlay::FromZone(const Frame& f) {
    std::vector<Frame> out;
    if (f.command == proto::NC_MISC_S2SCONNECTION_REQ.Word() && f.body.size() >= 5) {
        zone_ = uint8_t(f.body[4]);
    } else if (f.command == ProtocolCommand{DEPT_MAP, 12}.Word() && f.body.size() >= 8) {
        // The character is in play: his handles, for the member records.
        inPlay_[PartyGet32(f.body, 4)] = {PartyGet16(f.body, 2), PartyGet16(f.body, 0)};
    } else if (f.command == proto::NC_PARTY_ZONE_JOIN_CMD.Word() && f.body.size() >= 8) {
        const uint32_t member = PartyGet32(f.body, 0), own = PartyGet32(f.body, 4);
        const uint16_t number = PartyOf(member);
        // A character already in a party, or one joining himself, changes nothing. This return
        // also skips the Flush, so other pending frames wait for the next call.
        if (PartyOf(own) != 0xFFFF || member == own) return out;
        // A member without a party founds one, with him first in the list; a party that belongs to
        // a raid takes nobody this way.
        if (number == 0xFFFF) {
            Form({member, own});
        } else if (parties_[number].raid == 0xFFFF) {
            Join(number, own);
        }
    } else if (f.command == proto::NC_PARTY_ZONE_LEAVE_CMD.Word() && f.body.size() >= 4) {
        const uint32_t own = PartyGet32(f.body, 0);
        const uint16_t number = PartyOf(own);
        if (number == 0xFFFF || parties_[number].raid != 0xFFFF) return out;
        Party& p = parties_[number];
        // The find cannot miss, because PartyOf has just found him in this list.
        p.members.erase(std::find(p.members.begin(), p.members.end(), own));
        // With 3 members all announced, sent drops from 3 to 2, matching the list again.
        p.sent = std::min(p.sent, p.members.size());
        out.push_back(Leave(number, own));
        // A single member is no party, so the record goes; p must not be used after this.
        if (p.members.size() < 2) parties_.erase(number);
    }
    // Runs for other frames too, since a report that a character is in play may complete a party
    // that was waiting for him.
    Flush(&out);
    return out;
}

void PartyPlay::EditGameRecord(std::vector<Frame>& answers, uint32_t charNo) const {
    const uint16_t number = PartyOf(charNo);
    if (number == 0xFFFF) return;
    const auto p = parties_.find(number);
    uint16_t raid = p->second.raid;
    // A raid's other parties name their raid too.
    for (const auto& [n, r] : raids_)
        for (uint16_t partyNo : r.parties)
            if (partyNo == number) raid = n;
    // The layout counts from the command word, which a frame's body does not hold, hence the 2
    // bytes less.
    constexpr size_t kParty = offsetof(layout::NC_CHAR_ZONE_GAME_CMD, partyNo) - 2;
    constexpr size_t kRaid = offsetof(layout::NC_CHAR_ZONE_GAME_CMD, raidNo) - 2;
    for (Frame& f : answers) {
        // Answers of another kind, or too short for the raid number, are left untouched.
        if (f.command != proto::NC_CHAR_ZONE_GAME_CMD.Word() || f.body.size() < kRaid + 2) continue;
        std::memcpy(f.body.data() + kParty, &number, 2);
        std::memcpy(f.body.data() + kRaid, &raid, 2);
    }
}

} // namespace peers
