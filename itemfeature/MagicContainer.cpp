/*
 * Loads treasure chests with their weighted rewards, then answers what a chest holds and which
 * chest a dummy card stands for. Loading walks the Container records, joins each with the Content
 * records of the same index and stores the container once its rates add up. On the way it
 * registers the use effects of chests and cards in the shared table. Later lookups only read: a
 * chest is found by item id, a content is picked by a draw the caller supplies, and a card is
 * mapped by binary search.
 */
#include "itemfeature/MagicContainer.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "foundation/AssertClass.h"
#include "foundation/CallTrace.h"
#include "foundation/ItemDataBox.h"
#include "itemfeature/UsedItemEffect.h"
#include "server/StartupLoad.h"

MagicContainer g_MagicContainer;

namespace {

// The record images: the columns back to back.
// Container: word number, word content index, string[32] chest, word lowest,
// word highest, string[32] dummy card.
constexpr int kContIndex = 2, kContChest = 4, kContLowest = 36, kContHighest = 38, kContCard = 40;
// 2 + 2 + 32 + 2 + 2 + 32 bytes. The document must report the same size, because the fields are
// read at fixed offsets.
constexpr int kContainerSize = 72;
// Content: dwrd number, word index, string[32] item, word lot, byte lowest
// and highest upgrade, dwrd rate, word check number.
constexpr int kItemIndex = 4, kItemName = 6, kItemLot = 38, kItemLowUp = 40, kItemHighUp = 41, kItemRate = 42,
              kItemCheck = 46;
// 4 + 2 + 32 + 2 + 1 + 1 + 4 + 2 bytes, with no padding between the columns.
constexpr int kContentSize = 48;
constexpr int kNameWidth = 32;

// Copies the bytes instead of casting the pointer, since packed columns can be unaligned, such as
// the four-byte rate at offset 42.
template <class T>
T McField(const uint8_t* r, int at) {
    T v;
    std::memcpy(&v, r + at, sizeof v);
    return v;
}

std::string McName(const uint8_t* r, int at) {
    return std::string(reinterpret_cast<const char*>(r + at), strnlen(reinterpret_cast<const char*>(r + at), kNameWidth));
}

} // namespace

// Starts from empty lists, so a second run replaces the first. A false return keeps the containers
// stored before the bad record; mc_Load does not go on with such a partial set.
bool MagicContainer::mc_Apply(OrvelScript& doc) {
    mc_Clear();
    const uint32_t count = doc.ss_RecordCount("Container");
    if (count == 0) {
        g_Assert.ac_AssertFail("MagicContainer::mc_Load : table Container empty or not exist", 0);
        return false;
    }
    const uint32_t contents = doc.ss_RecordCount("Content");
    // The Content size matters only when there are records; an empty Content table fails later, at
    // the rate sum.
    if (doc.ss_RecordSize("Container") != kContainerSize ||
        (contents != 0 && doc.ss_RecordSize("Content") != kContentSize)) {
        g_Assert.ac_AssertFail("MagicContainer::mc_Load : Option read error", doc.ss_RecordSize("Container"));
        return false;
    }
    UseEffect::UsedItemEffect& effects = UseEffect::g_UsedItemEffect;
    for (uint32_t i = 0; i < count; ++i) {
        const uint8_t* r = doc.ss_GetRecordByOrder("Container", i);
        if (r == nullptr) {
            g_Assert.ac_AssertFail("containerstr NULL", int(i));
            return false;
        }
        Container c;
        c.contentIndex = McField<uint16_t>(r, kContIndex);
        const std::string chest = McName(r, kContChest);
        c.chestID = g_ItemDataBox.idb_IndexFromName(chest.c_str());
        if (c.chestID == ItemDataBox::kNoItem) {
            g_Assert.ac_AssertFail("MagicContainer::mc_Load : Invalid card", chest.c_str());
            return false;
        }
        c.lowest = McField<uint16_t>(r, kContLowest);
        c.highest = McField<uint16_t>(r, kContHighest);
        if (c.highest >= kMostContents) {
            g_Assert.ac_AssertFail("MagicContainer::mc_Load : Too many content", int(c.highest), kMostContents);
            return false;
        }
        // A lowest above the highest would draw a count from a negative range.
        if (c.lowest > c.highest) {
            g_Assert.ac_AssertFail("MagicContainer::mc_Load : Lowest above highest", chest.c_str());
            return false;
        }
        effects.uie_SetEffect(c.chestID, &UseEffect::Chest(), effects.uie_UseSkillID("UsePresentBox"));
        const std::string card = McName(r, kContCard);
        if (card != "-" && !card.empty()) {
            c.cardID = g_ItemDataBox.idb_IndexFromName(card.c_str());
            if (c.cardID == ItemDataBox::kNoItem) {
                g_Assert.ac_AssertFail("MagicContainer::mc_Load : Invalid Dummycard", card.c_str());
                return false;
            }
            // The limit counts cards, not containers: chests without a card do not use it up.
            if (cards_.size() >= kMostCards) {
                g_Assert.ac_AssertFail("ItemConversionMap::icm_Store : Too many item map", int(cards_.size()));
                return false;
            }
            // The pair {card, 0} sorts at or before every entry of that card. A card named by two
            // containers therefore gets the later chest in front, and mc_CardTarget returns that
            // one.
            const auto at = std::lower_bound(cards_.begin(), cards_.end(), std::make_pair(c.cardID, uint16_t(0)));
            cards_.insert(at, {c.cardID, c.chestID});
            effects.uie_SetEffect(c.cardID, &UseEffect::SkillDummy2Real(), effects.uie_UseSkillID("UseSkill"));
        }
        // 64 bits wide, so that a sum of 32-bit rates cannot wrap round to the expected total.
        uint64_t total = 0;
        for (uint32_t k = 0; k < contents; ++k) {
            const uint8_t* s = doc.ss_GetRecordByOrder("Content", k);
            // Contents are matched by index and not used up, so containers with the same index
            // each get their own copy.
            if (s == nullptr || McField<uint16_t>(s, kItemIndex) != c.contentIndex) continue;
            // The number has 32 bits and its check 16, so a record numbered above 65535 cannot
            // pass.
            if (McField<uint32_t>(s, 0) != McField<uint16_t>(s, kItemCheck)) {
                g_Assert.ac_AssertFail("MagicContainer::mc_Load : Checksum invalid", int(i), int(k));
                return false;
            }
            Content item;
            const std::string name = McName(s, kItemName);
            item.itemID = g_ItemDataBox.idb_IndexFromName(name.c_str());
            if (item.itemID == ItemDataBox::kNoItem) {
                g_Assert.ac_AssertFail("MagicContainer::mc_Load : Invalid reward", name.c_str());
                return false;
            }
            item.lot = McField<uint16_t>(s, kItemLot);
            item.lowestUpgrade = s[kItemLowUp];
            item.highestUpgrade = s[kItemHighUp];
            item.rate = McField<uint32_t>(s, kItemRate);
            total += item.rate;
            c.contents.push_back(item);
        }
        // A container that matched no content has a total of 0 and fails here, so a stored chest
        // has something to draw.
        if (total != kTotalRate) {
            g_Assert.ac_AssertFail("MagicContainer::mc_Load : TotalRate not 1000", int(i));
            return false;
        }
        containers_.push_back(std::move(c));
    }
    return true;
}

void MagicContainer::mc_Load() {
    FUNCTION_TRACE("MagicContainer::mc_Load");
    if (!doc_.ss_ReadFile("../9Data/Orvel/World/TreasureReward.txt"))
        startup::Stop("MagicContainer::mc_Load : Option read error", doc_.ss_ErrorLine(), "MagicContainer::mc_Load");
    if (!mc_Apply(doc_)) g_Assert.ac_AssertExit("MagicContainer::mc_Load");
}

// The pointer leads into the container list and holds only until the next mc_Apply or mc_Clear. If
// a chest is listed twice, the first record wins.
const MagicContainer::Container* MagicContainer::mc_Find(uint16_t chestID) const {
    for (const Container& c : containers_)
        if (c.chestID == chestID) return &c;
    return nullptr;
}

// Walks the rates, taking each one passed off the draw. With rates 300000 and 700000, a draw of
// 300000 picks index 0; 300001 leaves 1 after the first and picks index 1.
int MagicContainer::mc_PickContent(const Container& c, uint32_t draw) {
    for (size_t i = 0; i < c.contents.size(); ++i) {
        if (c.contents[i].rate >= draw) return int(i);
        draw -= c.contents[i].rate;
    }
    return -1;
}

// Searches with the same {card, 0} key as the insertion; the entry found may belong to a higher
// card, hence the comparison before its chest is returned.
uint16_t MagicContainer::mc_CardTarget(uint16_t cardID) const {
    const auto at = std::lower_bound(cards_.begin(), cards_.end(), std::make_pair(cardID, uint16_t(0)));
    return at != cards_.end() && at->first == cardID ? at->second : kNone;
}
