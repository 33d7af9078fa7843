/*
 * Teaches the database peer to take payment for furniture and portal effects, apply an endurance
 * kit and turn a portal item into a kept portal. Each rule's apply step checks and changes the
 * character's items, and its answer lambda builds the reply for success and failure alike,
 * differing in the code. Kept portals live outside the character's items, in a process-wide map
 * guarded by one mutex, and the three portal functions take that lock themselves.
 */
#include "tools/peers/MiniHouseEffectPlay.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <mutex>

#include "tools/peers/PlayBytes.h"

namespace peers {

namespace {

using namespace play;

constexpr uint16_t kMhPaid = 5888, kMhNoMoney = 5890, kMhNoItem = 5891, kMhKitStored = 1792, kMhPortalAdded = 6672,
                   kMhPortalRefused = 6673;

// A function-local static is built on first use, and the language makes that first use
// thread-safe.
std::mutex& PortalLock() {
    static std::mutex m;
    return m;
}
// The caller must hold PortalLock for as long as it uses the returned reference.
std::map<uint32_t, std::vector<KeptPortal>>& Portals() {
    static std::map<uint32_t, std::vector<KeptPortal>> kept;
    return kept;
}

} // namespace

// Appends without looking for the same id, so keeping a portal twice lists it twice.
void KeepMiniHousePortal(uint32_t charNo, KeptPortal portal) {
    std::lock_guard<std::mutex> g(PortalLock());
    Portals()[charNo].push_back(portal);
}

// Returns a copy, so the caller can walk it after the lock is released. It uses find because
// operator[] would add an empty entry for an unknown character.
std::vector<KeptPortal> KeptMiniHousePortals(uint32_t charNo) {
    std::lock_guard<std::mutex> g(PortalLock());
    auto it = Portals().find(charNo);
    return it != Portals().end() ? it->second : std::vector<KeptPortal>{};
}

void ForgetMiniHousePortals() {
    std::lock_guard<std::mutex> g(PortalLock());
    Portals().clear();
}

void TeachMiniHouseEffectRequests(ItemDBPlay& play) {
    // {handle, charNo, lock 6, regNo 8, item 16, count 18, money 22, 0, row 30}:
    // the money and one item of the stack (count: the stack's lot, which
    // must be the stored one) leave together.
    for (const uint8_t answer : {126, 138}) {
        // Requests 13/125 and 13/137 share one layout and one rule; the answer's command is the
        // request's plus one.
        ItemDBPlay::Rule pay;
        pay.character = [](const Frame& f, uint32_t* charNo) { return CharAt2(f, charNo, 32); };
        pay.apply = [](const Frame& f, CharacterItems& items, uint16_t* code) {
            const uint32_t cost = Field<uint32_t>(f.body, 22);
            // Checked first but charged last, so a refusal over the item leaves the money as it
            // was.
            if (items.money < cost) return *code = kMhNoMoney, false;
            // 0xFFFF as the item means the effect costs money alone, and the item checks are
            // skipped.
            if (Field<uint16_t>(f.body, 16) != 0xFFFF) {
                const uint64_t regNo = Field<uint64_t>(f.body, 8);
                const uint32_t lot = Field<uint32_t>(f.body, 18);
                StoredItem* it = ByRegNo(items, regNo);
                if (it == nullptr || lot == 0) return *code = kMhNoItem, false;
                if (lot == 1) {
                    Remove(items, regNo);
                } else {
                    // A lot item keeps its count first, in the attribute's width.
                    const size_t width = std::min<size_t>(it->attributes.size(), 4);
                    // The count is stored low byte first in up to 4 bytes. In a 2-byte attribute
                    // 2C 01 is 300; if the request's lot is also 300, 299 goes back as 2B 01.
                    uint32_t stored = 0;
                    for (size_t i = 0; i < width; ++i) stored |= uint32_t(it->attributes[i]) << (8 * i);
                    if (width == 0 || stored != lot) return *code = kMhNoItem, false;
                    for (size_t i = 0; i < width; ++i) it->attributes[i] = uint8_t((lot - 1) >> (8 * i));
                }
            }
            items.money -= cost;
            return true;
        };
        // Captures answer by value because the rule is used after this loop pass has ended.
        auto answerOf = [answer](const Frame& f, uint16_t code) {
            Frame a = Head(f, answer);
            Put<uint16_t>(a.body, Field<uint16_t>(f.body, 6));
            Put<uint16_t>(a.body, Field<uint16_t>(f.body, 30));
            Put<uint16_t>(a.body, code);
            return a;
        };
        pay.success = [answerOf](const Frame& f, const CharacterItems&) { return answerOf(f, kMhPaid); };
        pay.failure = answerOf;
        play.Teach(Word(13, answer - 1), pay);
    }

    // 13/139 {furniture 0, its regNo 2, new date 10, handle 14, charNo 16,
    // kit regNo 20, lock 28, last 30[, kit id 31, its attribute form 33]}:
    // the furniture's date and the spent kit stored together.
    ItemDBPlay::Rule kit;
    // The character number is at 16 here, not at 2 as in the other requests, so it is read
    // directly. The 31 bytes reach through the flag at 30.
    kit.character = [](const Frame& f, uint32_t* charNo) {
        if (f.body.size() < 31) return false;
        *charNo = Field<uint32_t>(f.body, 16);
        return true;
    };
    kit.apply = [](const Frame& f, CharacterItems& items, uint16_t* code) {
        StoredItem* furniture = ByRegNo(items, Field<uint64_t>(f.body, 2));
        const uint64_t kitRegNo = Field<uint64_t>(f.body, 20);
        StoredItem* used = ByRegNo(items, kitRegNo);
        // The date fills attribute bytes 23 to 26, hence at least 27.
        if (furniture == nullptr || used == nullptr || furniture->attributes.size() < 27) return *code = kMhNoItem, false;
        const uint32_t date = Field<uint32_t>(f.body, 10);
        // Written before the kit is touched, so the furniture pointer is not used after Remove has
        // changed the items.
        std::memcpy(furniture->attributes.data() + 23, &date, 4);
        if (f.body[30] != 0) Remove(items, kitRegNo);
        else used->attributes.assign(f.body.begin() + 33, f.body.end());
        return true;
    };
    // Handle and character sit at 14 and 16 in the request, so the answer is put together field by
    // field rather than from its first bytes.
    auto kitAnswer = [](const Frame& f, uint16_t code) {
        Frame a;
        a.command = Word(13, 140);
        Put<uint16_t>(a.body, Field<uint16_t>(f.body, 14));
        Put<uint32_t>(a.body, Field<uint32_t>(f.body, 16));
        Put<uint16_t>(a.body, Field<uint16_t>(f.body, 28));
        Put<uint16_t>(a.body, Field<uint16_t>(f.body, 0));
        Put<uint64_t>(a.body, Field<uint64_t>(f.body, 2));
        Put<uint32_t>(a.body, Field<uint32_t>(f.body, 10));
        Put<uint16_t>(a.body, code);
        return a;
    };
    kit.success = [kitAnswer](const Frame& f, const CharacterItems&) { return kitAnswer(f, kMhKitStored); };
    kit.failure = kitAnswer;
    play.Teach(Word(13, 139), kit);

    // 35/93 {handle, charNo 2, id 6, timed 8, end 9, lock 13, regNo 15, 2 bytes}:
    // the portal item leaves the store and the portal is kept with its end
    // (0 when it never ends), answered 35/94.
    ItemDBPlay::Rule portal;
    portal.character = [](const Frame& f, uint32_t* charNo) { return CharAt2(f, charNo, 25); };
    portal.apply = [](const Frame& f, CharacterItems& items, uint16_t* code) {
        const uint64_t regNo = Field<uint64_t>(f.body, 15);
        if (ByRegNo(items, regNo) == nullptr) return *code = kMhPortalRefused, false;
        Remove(items, regNo);
        // The end counts only when the timed byte is set; otherwise 0 is kept whatever the field
        // holds. The answer below applies the same rule.
        const uint32_t time = f.body[8] != 0 ? Field<uint32_t>(f.body, 9) : 0;
        // This changes the shared map, not the items passed in, so it stays last, after the check
        // that can refuse.
        KeepMiniHousePortal(Field<uint32_t>(f.body, 2), KeptPortal{Field<uint16_t>(f.body, 6), time});
        return true;
    };
    auto portalAnswer = [](const Frame& f, uint16_t code) {
        Frame a;
        a.command = Word(35, 94);
        a.body = f.body.substr(0, 6);
        Put<uint16_t>(a.body, Field<uint16_t>(f.body, 6));
        Put<uint8_t>(a.body, uint8_t(f.body[8]));
        Put<uint32_t>(a.body, f.body[8] != 0 ? Field<uint32_t>(f.body, 9) : 0);
        Put<uint16_t>(a.body, Field<uint16_t>(f.body, 13));
        Put<uint16_t>(a.body, code);
        return a;
    };
    portal.success = [portalAnswer](const Frame& f, const CharacterItems&) { return portalAnswer(f, kMhPortalAdded); };
    portal.failure = portalAnswer;
    play.Teach(Word(35, 93), portal);
}

} // namespace peers
