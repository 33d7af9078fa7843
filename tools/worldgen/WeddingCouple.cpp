/*
 * Creates the two characters of the sample wedding and, separately, what they carry. Both steps
 * key on the same character numbers, which is how the items find their owners.
 */
#include "tools/worldgen/WeddingCouple.h"

#include "tools/worldgen/EnchantRows.h"
#include "tools/worldgen/MoverRows.h"

namespace worldgen::weddingcouple {

// Index 0 is the groom, 1 the bride. At level 20 each gets 500 hp and 250 sp, and they stand 40
// units apart in x.
void AddCouple(peers::CharacterStore& store, const SampleMap& start) {
    const char* const names[] = {kGroom, kBride};
    for (int i = 0; i < 2; ++i) {
        peers::StoredCharacter c;
        c.userNo = i == 0 ? kGroomUser : kBrideUser;
        c.charNo = i == 0 ? kGroomCharNo : kBrideCharNo;
        c.id = names[i];
        c.classId = i == 0 ? 1 : 6;
        c.gender = i == 0 ? 1 : 0;
        c.level = kLevel;
        c.hp = 100u + 20u * kLevel;
        c.sp = 50u + 10u * kLevel;
        c.money = kMoney;
        c.map = start.name;
        c.x = start.defaultX + 400u + 40u * uint32_t(i);
        c.y = start.defaultY + 80u;
        c.tutorial = 1;
        c.skills.push_back(peers::StoredSkill{movers::kUseRide, 0, 0, 0, 0});
        store.Add(c, nullptr);
    }
}

// Held items are built apart for each character and put under the character number; only the groom
// gets the proposal item.
void PutCoupleItems(peers::ItemStore& items) {
    using enchantsample::SpecialItemId;
    const uint16_t proposal = SpecialItemId("ProposeRing"), preparation = SpecialItemId("WeddingCoupon");
    for (const uint32_t charNo : {kGroomCharNo, kBrideCharNo}) {
        const bool groom = charNo == kGroomCharNo;
        peers::CharacterItems held;
        held.money = kMoney;
        // Registration numbers of creation type 0, zone 1, in the first hour
        // of 2026-01-01, world 1, apart from the other characters' by the
        // character number.
        auto regNo = [&](uint32_t k) {
            // Eight numbers are set aside per character: 1101 * 8 gives 104 in the low byte and
            // 1102 * 8 gives 112, so k up to 7 stays unique between the two.
            const uint32_t low = 1u << 13 | ((charNo * 8 + k) & 0xFF) << 18;
            const uint32_t high = 1u << 11 | 1u << 16 | (26u - 16u) << 20 | 1u << 25;
            return uint64_t(high) << 32 | low;
        };
        if (groom) held.Add({9, kProposalSlot, regNo(0), proposal, {1}}, nullptr);
        held.Add({9, kPreparationSlot, regNo(1), preparation, {1}}, nullptr);
        items.Put(charNo, held);
    }
}

} // namespace worldgen::weddingcouple
