#include "tools/peers/MiniHouseEffectPlay.h"

#include <map>
#include <mutex>

#include "tools/peers/PlayBytes.h"

namespace peers {

namespace {

using namespace play;

constexpr uint16_t kPaid = 5888, kNoMoney = 5890, kNoItem = 5891;

std::mutex& PortalLock() {
    static std::mutex m;
    return m;
}
std::map<uint32_t, std::vector<KeptPortal>>& Portals() {
    static std::map<uint32_t, std::vector<KeptPortal>> kept;
    return kept;
}

} // namespace

void KeepMiniHousePortal(uint32_t charNo, KeptPortal portal) {
    std::lock_guard<std::mutex> g(PortalLock());
    Portals()[charNo].push_back(portal);
}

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
    // the money and the item (a whole stack of one) leave together.
    for (const uint8_t answer : {126, 138}) {
        ItemDBPlay::Rule pay;
        pay.character = [](const Frame& f, uint32_t* charNo) { return CharAt2(f, charNo, 32); };
        pay.apply = [](const Frame& f, CharacterItems& items, uint16_t* code) {
            const uint32_t cost = Field<uint32_t>(f.body, 22);
            if (items.money < cost) return *code = kNoMoney, false;
            if (Field<uint16_t>(f.body, 16) != 0xFFFF) {
                const uint64_t regNo = Field<uint64_t>(f.body, 8);
                if (ByRegNo(items, regNo) == nullptr || Field<uint32_t>(f.body, 18) != 1) return *code = kNoItem, false;
                Remove(items, regNo);
            }
            items.money -= cost;
            return true;
        };
        auto answerOf = [answer](const Frame& f, uint16_t code) {
            Frame a = Head(f, answer);
            Put<uint16_t>(a.body, Field<uint16_t>(f.body, 6));
            Put<uint16_t>(a.body, Field<uint16_t>(f.body, 30));
            Put<uint16_t>(a.body, code);
            return a;
        };
        pay.success = [answerOf](const Frame& f, const CharacterItems&) { return answerOf(f, kPaid); };
        pay.failure = answerOf;
        play.Teach(Word(13, answer - 1), pay);
    }
}

} // namespace peers
