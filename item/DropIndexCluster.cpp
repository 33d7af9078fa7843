/*
 * Loads the monsters' drop lists and the item groups they name, then turns a monster's death into
 * items on the ground. Loading stores the checked lists first and makes an empty group for each
 * name they use; the group rows then fill only those groups, so the two steps cannot be swapped.
 * On a death dic_ItemDrop goes from the mob id to the species, to the list of the boss value, to
 * its entries, and an entry that passes both rolls draws one item from its group. The stored lists
 * change while the server runs, because entries count down their remaining drops in place.
 */
#include "item/DropIndexCluster.h"

#include <cstring>
#include <string>

#include "abstate/SubStateActorHooks.h"
#include "combat/HitObjects.h"
#include "foundation/AssertClass.h"
#include "foundation/CallTrace.h"
#include "foundation/DataBoxFields.h"
#include "foundation/ItemDataBox.h"
#include "foundation/MobDataBox.h"
#include "foundation/OrvelScript.h"
#include "foundation/RandomTable.h"
#include "item/GroundItem.h"
#include "item/ItemCreate.h"
#include "item/ItemAttribute.h"
#include "item/ItemRecord.h"
#include "itemfeature/ItemFeatureService.h"
#include "mob/BossFieldContent.h"
#include "mob/MobHatchery.h"
#include "mob/MobSpawn.h"
#include "server/StartupLoad.h"
#include "server/ZoneServer.h"
#include "world/FieldMap.h"
#include "world/ObjectCasts.h"
#include "world/OrvelDropItem.h"
#include "world/OrvelMob.h"
#include "world/OrvelPlayer.h"

namespace ItemDropFromMob {

DropIndexCluster g_DropIndexCluster;

namespace {

constexpr const char* kExit = "ItemDropFromMob::DropIndexCluster::dic_Load";
constexpr const char* kStoreExit = "ItemDropFromMob::DropItemListForSpecies::dilfs_Store";
constexpr const char* kAppendExit = "ItemDropFromMob::DropItemListInGroup::dilig_AppendItem";
// Every object that keeps no rate record of its own drops at this rate.
constexpr int32_t kDefaultItemDropRate = 1000;

// The killer's per-mille item-drop rate: a player's own record (his
// premium effects), the shared default for everything else.
int32_t ItemDropRateOf(Object& killer) {
    if (CastToPlayer(&killer) == nullptr) return kDefaultItemDropRate;
    return itemfeature::ObjectOps::Of(killer).sp_ChargedParameters(killer).dropRate;
}

// Read byte by byte, low byte first, because the columns of a row lie at odd offsets too.
uint16_t U16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }
uint32_t U32(const uint8_t* p) { return DataBoxField::U32(p, 0); }

// A text column as a NUL-terminated string.
std::string Text(const uint8_t* p, size_t width) {
    const char* s = reinterpret_cast<const char*>(p);
    // A text that fills its column has no NUL, so the length is capped at the column's width.
    return std::string(s, strnlen(s, width));
}

uint32_t ListChecksum(const uint8_t* row) {
    using namespace ListRow;
    // Unsigned addition, so a large sum wraps at 32 bits; the stored checksum is compared with the
    // wrapped value.
    return uint32_t(U16(row + kSum16a)) + U16(row + kSum16b) + row[kAbstateNum] + U32(row + kSum32a) +
           U32(row + kSum32b) + U32(row + kSum32c);
}

uint32_t GroupChecksum(const uint8_t* row) {
    uint32_t sum = 0;
    // 18 words from offset 60 end at 96, where the checksum itself starts. The group and item
    // names before offset 60 are not part of the sum.
    for (int i = 0; i < GroupRow::kSumWords; ++i) sum += U16(row + GroupRow::kSumFrom + 2 * i);
    return sum;
}

// The regeneration group that bred the monster, "-" for none.
GroupName BreederGroupOf(Object& monster) {
    mob::MobSpawnState* state = mob::MobSpawnState::Of(monster);
    // A monster without a breeder gets "-", which equals no named filter, so it can use only the
    // lists whose filter starts with '-'.
    if (state == nullptr || state->breeder == nullptr || state->breeder->group == nullptr)
        return MakeGroupName("-", 1);
    return MakeGroupName(state->breeder->group->name, sizeof state->breeder->group->name);
}

} // namespace

uint32_t WellDropDraw(uint32_t n) { return g_RandomTable.wr.wr_Random(n); }
uint32_t (*g_DropDraw)(uint32_t n) = &WellDropDraw;

GroupName MakeGroupName(const char* text, size_t width) {
    // The zero fill matters: names are compared over all 20 bytes, so leftovers behind a short
    // text would make equal names differ. A text of 20 or more characters fills the array and
    // leaves no NUL, so readers must bound its length. A null text gives the all-zero name.
    GroupName name{};
    if (text != nullptr) std::memcpy(name.data(), text, strnlen(text, width < name.size() ? width : name.size()));
    return name;
}

bool DropIndexCluster::NameOrder::operator()(const GroupName& a, const GroupName& b) const {
    // Not alphabetical: the first character is the low byte of its word, so "ba" (0x6162) sorts
    // before "ab" (0x6261). Lookup needs only a consistent order, but anything walking the map
    // meets the names in this one.
    for (int i = 0; i < 5; ++i) {
        int32_t wa, wb;
        std::memcpy(&wa, a.data() + 4 * i, 4);
        std::memcpy(&wb, b.data() + 4 * i, 4);
        if (wa != wb) return wa < wb;
    }
    return false;
}

// ---- groups ----

DataBoxStop DropItemListInGroup::Append(uint16_t id, const uint8_t* row) {
    // The 100th item is accepted and the 101st stops the load.
    if (items_.size() >= size_t(kMaxItems)) {
        const std::string name(name_.data(), strnlen(name_.data(), name_.size()));
        g_Assert.ac_AssertFail("ItemDropFromMob::DropItemListInGroup::dilig_AppendItem : Too many item", name.c_str());
        return kAppendExit;
    }
    Item item;
    item.id = id;
    // The whole row is copied, since the document it came from is gone after loading and
    // iac_InitNewItem reads the row at each drop.
    std::memcpy(item.row, row, sizeof item.row);
    items_.push_back(item);
    return nullptr;
}

DataBoxStop DropItemListInGroup::dilig_AppendItem(const char* name, const uint8_t* row) {
    // An item's own index name wins; only a name that is no item is tried as an item group.
    const uint16_t id = g_ItemDataBox.idb_IndexFromName(name);
    if (id != ItemDataBox::kNoItem) return Append(id, row);
    // An item group: every item whose server row files it under that name.
    char key[ItemInfoServerField::kDropGroupWidth] = {};
    // Zero-filled to the full width because the comparison below covers every byte of the column.
    // A server column matches only if the bytes after its name are zero as well.
    std::memcpy(key, name, strnlen(name, sizeof key));
    for (uint32_t i = 0; i < g_ItemDataBox.idb_GetEntryCount(); ++i) {
        const ItemDataBox::ItemEntry* entry = g_ItemDataBox[i];
        if (entry == nullptr || entry->server == nullptr) continue;
        const char* server = reinterpret_cast<const char*>(entry->server);
        // One test for both columns, so an item filed under the name in both is appended once. A
        // name that matches nothing appends nothing and is not an error.
        if (std::memcmp(server + ItemInfoServerField::kDropGroupA, key, sizeof key) == 0 ||
            std::memcmp(server + ItemInfoServerField::kDropGroupB, key, sizeof key) == 0)
            if (DataBoxStop stop = Append(uint16_t(i), row)) return stop;
    }
    return nullptr;
}

bool DropItemListInGroup::dilig_MakeItem(size_t i, Object& monster, int lotMultiplier, uint8_t lowest,
                                         uint8_t highest, ItemRecord* out) const {
    if (i >= items_.size()) return false;
    const Item& item = items_[i];
    ItemRecord& record = *out;
    // The caller's record is built in place. After a false return it may be partly filled and must
    // not be used.
    record.ir_Clear();
    const ServerInfo::MyServerInfo& own = TheZoneServer().zs_MyServerInfo();
    MakeItemRegNo(record, item.id, ItemCreation::Dropped, uint32_t(own.zone), uint32_t(own.world));
    record.ir_ItemID = item.id;
    const ItemAttributeClass& kind = ItemAttributeClassContainer::Get()[item.id];
    // The item's class sets up the attributes from the group row, a per-mille draw and the
    // monster's id, and can refuse the item.
    if (!kind.iac_InitNewItem(record, item.row, int(g_DropDraw(1000)), monster.so_GetMobID())) return false;
    const ItemDataBox::ItemEntry* entry = g_ItemDataBox[item.id];
    if (entry == nullptr || entry->server == nullptr) return false;
    ItemCreate::ApplyRandomOptions(record);
    if (entry->info == nullptr) return false;
    // The lot times the multiplier, never above what the item really holds.
    const uint64_t multiplier = lotMultiplier > 0 ? uint64_t(lotMultiplier) : 0;
    // Multiplied in 64 bits so the product cannot wrap before it is cut. A lot of 5 times 3 is 15;
    // with a column of 10 and a real maximum of 20 it ends as 10. A multiplier of zero or less
    // gives 0.
    uint64_t lot = uint64_t(kind.iac_GetLot(record)) * multiplier;
    const uint32_t column = DataBoxField::U32(entry->info, ItemInfoField::kMaxLot);
    const uint32_t real = ItemAttributeClassContainer::Get().iacc_MaxLot(item.id);
    if (lot > column) lot = column;
    if (lot > real) lot = real;
    kind.iac_SetLot(record, uint32_t(lot));
    // The upgrade level is drawn and cut to the item's limit; items that
    // take no upgrade stay as they are.
    uint32_t level = lowest >= highest ? lowest : g_RandomTable.rt_Range(lowest, highest);
    const uint8_t limit = DataBoxField::U8(entry->info, ItemInfoField::kUpgradeLimit);
    if (level > limit) level = limit;
    // The level reaches the record only through this hook; when none is set, the level is
    // discarded. The result bytes are required by the call but not read here.
    if (ItemCreate::TheHooks().forcedUpgrade != nullptr) {
        uint8_t result[8] = {};
        ItemCreate::TheHooks().forcedUpgrade(record, uint8_t(level), result);
    }
    return true;
}

void DropItemListInGroup::dilig_Drop(Object& killer, Object& monster, const OrvelMultiTypeHandle& owner,
                                     int lotMultiplier, uint8_t lowest, uint8_t highest) const {
    (void)killer;
    // A group named by a list but given no rows stays empty; it must not reach the random table
    // with a size of 0.
    if (items_.empty()) return;
    // One index is drawn per call, so an item appended twice holds two of the places.
    const size_t i = g_RandomTable.rt_TableRandom(int(items_.size()));
    ItemRecord record;
    if (!dilig_MakeItem(i, monster, lotMultiplier, lowest, highest, &record)) return;
    GroundItem::so_IsDropping(monster, record, owner);
}

// ---- a monster's lists ----

DataBoxStop DropItemListForSpecies::dilfs_Store(uint32_t abstateNum, const uint8_t* row) {
    if (abstateNum >= kLists) {
        g_Assert.ac_AssertFail("ItemDropFromMob::DropItemListForSpecies::dilfs_Store : AbstateNum is too big",
                               int(abstateNum));
        return kStoreExit;
    }
    // The first list stored for a boss value stays; a second one stops the load.
    if (lists_[abstateNum] != nullptr) {
        g_Assert.ac_AssertFail("ItemDropFromMob::DropItemListForSpecies::dilfs_Store : AbstateNum is duplicate",
                               int(abstateNum));
        return kStoreExit;
    }
    // A private copy: dilfs_DropByRate writes into it, and the script that owns the row does not
    // outlive the load.
    lists_[abstateNum] = std::make_unique<uint8_t[]>(ListRow::kSize);
    std::memcpy(lists_[abstateNum].get(), row, ListRow::kSize);
    return nullptr;
}

void DropItemListForSpecies::dilfs_ItemDrop(const DropIndexCluster& cluster, const GroupName& group, Object& killer,
                                            Object& monster, const OrvelMultiTypeHandle& owner, int lotMultiplier) {
    // Worked out once per death, so all entries of the list are rolled against the same rates.
    const DropRates rates = DropIndexCluster::dic_Rates(killer, monster);
    const OrvelObjectClass::OrvelMob* mob = CastToOrvelMob(&monster);
    const uint32_t boss = mob != nullptr ? BossFieldContent::sm_BossAbstateGet(*mob) : 0;
    // A boss value without a list drops nothing; there is no fallback to list 0.
    if (uint8_t* list = dilfs_List(boss))
        dilfs_Drop(cluster, list, group, killer, monster, owner, rates, lotMultiplier);
}

void DropItemListForSpecies::dilfs_Drop(const DropIndexCluster& cluster, uint8_t* list, const GroupName& group,
                                        Object& killer, Object& monster, const OrvelMultiTypeHandle& owner,
                                        const DropRates& rates, int lotMultiplier) {
    // A filter starting with '-' admits monsters of any group. Otherwise the first 20 bytes must
    // equal the breeder's group name, zero fill included.
    if (list[ListRow::kFilter] != '-' && std::memcmp(list + ListRow::kFilter, group.data(), group.size()) != 0)
        return;
    for (int i = 0; i < ListRow::kEntryCount; ++i) {
        const uint8_t* entry = list + ListRow::kEntries + i * ListRow::kEntrySize;
        const bool empty = entry[0] == '-' && entry[1] == 0;
        // Only entries of kind 'r' are rolled; the others are passed over.
        if (empty || entry[ListRow::kKind] != 'r') continue;
        dilfs_DropByRate(cluster, i, list, killer, monster, rates, owner, lotMultiplier);
    }
}

void DropItemListForSpecies::dilfs_DropByRate(const DropIndexCluster& cluster, int i, uint8_t* list, Object& killer,
                                              Object& monster, const DropRates& rates,
                                              const OrvelMultiTypeHandle& owner, int lotMultiplier) {
    uint8_t* entry = list + ListRow::kEntries + i * ListRow::kEntrySize;
    // Rolled anew for each entry, so one entry failing here does not end the list. The draw is
    // widened to a signed type because the chance can be negative; an unsigned comparison would
    // turn -300 into a huge chance.
    if (int64_t(g_DropDraw(1000)) >= rates.firstChance) return;
    const int64_t r2 = g_DropDraw(1000000);
    const int64_t t = DropIndexCluster::dic_Threshold(U32(entry + ListRow::kRate), rates);
    // A draw of 4999 passes a threshold of 5000 and a draw of 5000 fails. Rates that sum to zero
    // or less give no drop at all.
    if (t <= 0 || r2 >= t) return;
    uint16_t remaining = U16(entry + ListRow::kRemaining);
    if (remaining == 0) return;
    // 0xFFFF means no limit and is never counted down. Any other value is used up: an entry
    // starting at 3 passes this point three times and then stops at 0 until the lists are loaded
    // again. The count sits in the species' own list, so all monsters of that id share it.
    if (remaining != 0xFFFF) {
        --remaining;
        std::memcpy(entry + ListRow::kRemaining, &remaining, 2);
    }
    const DropItemListInGroup* group =
        cluster.dic_FindGroup(MakeGroupName(reinterpret_cast<const char*>(entry), ListRow::kGroupWidth));
    if (group == nullptr) return;
    group->dilig_Drop(killer, monster, owner, lotMultiplier, entry[ListRow::kUpgradeLow], entry[ListRow::kUpgradeHigh]);
}

// ---- the cluster ----

int64_t DropIndexCluster::dic_Threshold(uint32_t rate, const DropRates& rates) {
    // The rates are added, not multiplied together. An entry rate of 5000 with bonus 500, place
    // 1200 and state 0 gives 5000 x 1700 / 1000 = 8500 per million. The 128-bit type is needed
    // because a rate near 2^32 times three large rates would not fit in 64 bits.
    const __int128 sum = __int128(rates.bonus) + rates.placeRate + rates.stateBonus;
    const __int128 t = __int128(rate) * sum / 1000;  // truncated toward zero
    if (t > INT64_MAX) return INT64_MAX;
    if (t < INT64_MIN) return INT64_MIN;
    return int64_t(t);
}

DropRates DropIndexCluster::dic_Rates(Object& killer, Object& monster) {
    DropRates r;
    // Only the part above the normal rate counts: 1000 gives 0 and 1500 gives 500. It enters both
    // rolls, through firstChance here and through the sum in dic_Threshold.
    r.bonus = ItemDropRateOf(killer) - 1000;
    const int32_t d = int32_t(uint8_t(hit::Level(&killer))) - int32_t(uint8_t(hit::Level(&monster)));
    // A killer below the monster's level keeps the full 1000, and each level above it costs 100.
    // Five levels above gives 500, ten gives 0 and thirteen gives -300, which a bonus of 500 lifts
    // to a first chance of 200.
    const int32_t levelTerm = d < 0 ? 1000 : (10 - d) * 100;
    r.firstChance = levelTerm + r.bonus;
    if (const FieldMap* map = static_cast<const FieldMap*>(monster.so_GetFieldMap())) {
        int32_t exp = 0, item = 0;
        map->fm_GetBonusRate(&exp, &item);
        // A negative map rate counts as 0, while a monster on no map gets the normal 1000 below.
        r.placeRate = item < 0 ? 0 : item;
    } else {
        r.placeRate = 1000;
    }
    // Added to the place rate after either branch above, and only for players.
    if (const OrvelObjectClass::OrvelPlayer* player = CastToPlayer(&killer))
        if (player->sp_GetConnectFrom() == 1) r.placeRate += 200;
    using AbnormalStateContainer::AbstateElementInObject;
    using AbnormalStateContainer::SubAbnormalStateActor;
    AbnormalStateContainer::ForEachLiveState(killer, [&](SubAbnormalStateActor& actor, AbstateElementInObject* e) {
        r.stateBonus += actor.sasa_DropRate(e);
        return true;
    });
    return r;
}

const DropItemListInGroup* DropIndexCluster::dic_FindGroup(const GroupName& name) const {
    // The pointer aims into a map node, so adding other groups leaves it valid; dic_Clear ends it.
    auto it = groups_.find(name);
    return it == groups_.end() ? nullptr : &it->second;
}

void DropIndexCluster::dic_Clear() {
    species_.clear();
    groups_.clear();
}

void DropIndexCluster::dic_ItemDrop(Object* killer, uint16_t mobId, Object& monster, const OrvelMultiTypeHandle& owner,
                                    int lotMultiplier) {
    FUNCTION_TRACE("ItemDropFromMob::DropIndexCluster::dic_ItemDrop");
    const MobDataBox::MobEntry* entry = g_MobDataBox[mobId];
    // The id must be known to the mob data and lie inside the species loaded here, since the
    // vector is indexed without a further check. The null killer is refused before it is used
    // below.
    if (entry == nullptr || entry->info == nullptr || mobId >= species_.size() || killer == nullptr) return;
    // A monster killed by another monster drops nothing.
    if (killer->so_ObjectType() == ObjectKind::Mob) return;
    species_[mobId].dilfs_ItemDrop(*this, BreederGroupOf(monster), *killer, monster, owner, lotMultiplier);
}

DataBoxStop DropIndexCluster::LoadLists(OrvelScript& table) {
    const uint32_t n = table.ss_RecordCount("ItemGroup");
    // The columns are read at fixed offsets, so a row of another size must be refused before any
    // is touched. An empty table is accepted.
    if (n != 0 && table.ss_RecordSize("ItemGroup") != ListRow::kSize) {
        g_Assert.ac_AssertFail("DropItemManager::dim_Load : Error in ItemDropTable.txt", table.ss_RecordSize("ItemGroup"));
        return kExit;
    }
    for (uint32_t i = 0; i < n; ++i) {
        uint8_t* row = table.ss_GetRecordByOrder("ItemGroup", i);
        if (row == nullptr) continue;
        // One bad row stops the whole load; rows stored before it stay until the next dic_Clear.
        if (ListChecksum(row) != U32(row + ListRow::kChecksum)) {
            g_Assert.ac_AssertFail("Checksum error in DropTable where MobID is", int(i));
            return kExit;
        }
        const uint16_t mobId = g_MobDataBox.mdb_IndexFromName(Text(row + ListRow::kMobName, ListRow::kMobNameWidth).c_str());
        // A row whose monster has no index within the species is skipped without an error, and its
        // groups are not created.
        if (mobId >= species_.size()) continue;
        if (DataBoxStop stop = species_[mobId].dilfs_Store(row[ListRow::kAbstateNum], row)) return stop;
        for (int e = 0; e < ListRow::kEntryCount; ++e) {
            const uint8_t* entry = row + ListRow::kEntries + e * ListRow::kEntrySize;
            if (entry[0] == '-') continue;
            const GroupName name = MakeGroupName(reinterpret_cast<const char*>(entry), ListRow::kGroupWidth);
            // Several lists may name the same group; the first creates it and the others leave it
            // as it is. The name is given twice, once as the key and once for the group's
            // constructor.
            groups_.try_emplace(name, name);
        }
    }
    return nullptr;
}

DataBoxStop DropIndexCluster::LoadGroups(OrvelScript& groups) {
    const uint32_t n = groups.ss_RecordCount("ItemDropGroup");
    if (n != 0 && groups.ss_RecordSize("ItemDropGroup") != GroupRow::kSize) {
        g_Assert.ac_AssertFail("DropItemManager::dim_Load : Error in ItemDropGroup.txt",
                               groups.ss_RecordSize("ItemDropGroup"));
        return kExit;
    }
    for (uint32_t i = 0; i < n; ++i) {
        const uint8_t* row = groups.ss_GetRecordByOrder("ItemDropGroup", i);
        if (row == nullptr) continue;
        if (GroupChecksum(row) != U32(row + GroupRow::kChecksum)) {
            g_Assert.ac_AssertFail("Checksum error in ItemGroup at", int(i));
            return kExit;
        }
        auto it = groups_.find(MakeGroupName(reinterpret_cast<const char*>(row), GroupRow::kGroupWidth));
        // No stored list names this group, so nothing could ever draw from it.
        if (it == groups_.end()) continue;
        const std::string item = Text(row + GroupRow::kItem, GroupRow::kItemWidth);
        // The row's item column may name a whole item group, so a single row can append many
        // items, each with a copy of the same row.
        if (DataBoxStop stop = it->second.dilig_AppendItem(item.c_str(), row)) return stop;
    }
    return nullptr;
}

DataBoxStop DropIndexCluster::dic_LoadDocuments(OrvelScript& table, OrvelScript& groups) {
    // Clearing first lets the documents be loaded again; otherwise each list would meet its
    // earlier copy as a duplicate. The mob and item data must already be loaded, because the
    // species are sized by the mob count and both kinds of names are looked up there.
    dic_Clear();
    species_.resize(g_MobDataBox.mdb_GetIDCount());
    if (DataBoxStop stop = LoadLists(table)) return stop;
    return LoadGroups(groups);
}

DataBoxStop DropIndexCluster::dic_TryLoad(const char* worldName) {
    FUNCTION_TRACE("ItemDropFromMob::DropIndexCluster::dic_Load");
    OrvelScript table, groups;
    if (!startup::ReadWorldText(table, worldName, "ItemDropTable.txt")) {
        g_Assert.ac_AssertFail("DropItemManager::dim_Load : Error in ItemDropTable.txt", table.ss_ErrorLine());
        return kExit;
    }
    // Both documents are read before dic_LoadDocuments clears anything, so an unreadable one
    // leaves the present lists and groups in place.
    if (!startup::ReadWorldText(groups, worldName, "ItemDropGroup.txt")) {
        g_Assert.ac_AssertFail("DropItemManager::dim_Load : Error in ItemDropGroup.txt", groups.ss_ErrorLine());
        return kExit;
    }
    return dic_LoadDocuments(table, groups);
}

void DropIndexCluster::dic_Load(const char* worldName) { DataBoxStopOnFailure(dic_TryLoad(worldName)); }

} // namespace ItemDropFromMob
