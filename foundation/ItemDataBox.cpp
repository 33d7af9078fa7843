/*
 * Joins seven item tables, and the values of an eighth, into one array indexed by item id, with a
 * name tree beside it for finding ids. idb_TryLoad reads the tables, then runs the joining steps
 * in order; BuildEntries must come first because the later steps look names up in the tree and
 * write into the entries it made. Entries point at rows inside the table boxes, so they are good
 * only while those boxes keep their rows. Each step answers null or the text of its failure, and
 * the first failure ends the load.
 */
#include "foundation/ItemDataBox.h"

#include <new>
#include <string>

#include "foundation/CallTrace.h"
#include "foundation/DataBoxFields.h"
#include "foundation/ItemClassQuery.h"

ItemDataBox g_ItemDataBox;

// The position in this table is also the position in specialIDs_, so rows cannot be moved or
// removed freely. MakeSpecialIDs skips the null names: slot 1 is set to kNoItem there, and the
// kind 3 slot keeps what BuildEntries stored.
const char* const ItemDataBox::kSpecialNames[kSpecialCount] = {
    "Cen",                  // 0
    nullptr,                // 1: always none
    "SilverWings",          // 2
    "PresentBox",           // 3
    "FreeStatusReloadAll",  // 4
    "SkillReloadbundleAll", // 5
    "FreeStatusReloadOne",  // 6
    "SkillReloadbundleOne", // 7
    "LicenseClear",         // 8
    "House_MushRoom",       // 9
    "HPMPotion1",           // 10
    "HPMPotion2",           // 11
    "HPMPotion0",           // 12
    "HPMPotion3",           // 13
    "SPMPotion1",           // 14
    "SPMPotion2",           // 15
    "SPMPotion0",           // 16
    "SPMPotion3",           // 17
    "Roar",                 // 18
    "ProdReload01",         // 19
    "GoddessWing",          // 20
    "MemoryFeather",        // 21
    "WingStone01_1",        // 22
    "KQ_SoulCrystal",       // 23
    "ProposeRing",          // 24
    "InvitationCard",       // 25
    "WeddingCoupon",        // 26
    "MiniWedding01_1",      // 27
    "InstantDivorce",       // 28
    "Mirel",                // 29
    "GuildName",            // 30
    "GuildTendency",        // 31
    nullptr,                // 32: the item of kind 3
    "IN_MoneyCard00",       // 33
    "EnchantSocketReload",  // 34
    "EnchantSocketAdd",     // 35
    "LifeDust",             // 36
    "RandomOption",         // 37
    "ClassChange",          // 38
    "WorldLink",            // 39
    "RandomOption_Recover", // 40
};

namespace {

using namespace DataBoxField;

// Failure texts the load steps answer with; idb_Load hands the answer to DataBoxStopOnFailure.
constexpr const char* kLoad = "ItemDataBox::idb_Load";
constexpr const char* kMakeSpecialID = "ItemDataBox::idb_MakeSpecialID";
constexpr const char* kReadFail = "BinaryDataBox<T>::bdb_ReadData";

template <class T>
bool ReadTable(BinaryDataBox<T>& box, const char* root) {
    // Joined with nothing in between, so a needed path separator must already be in one of the two
    // parts.
    std::string path = std::string(root) + T::kFile;
    return box.bdb_TryReadData(path.c_str());
}

uint16_t InfoID(const ItemInfo* r) { return U16(r, ItemInfoField::kID); }
// The server table's id is 32 bits wide and the info table's 16. They are compared as 32 bits, so
// a server id of 65537 does not pass for item 1.
uint32_t ServerID(const ItemInfoServer* r) { return U32(r, ItemInfoServerField::kID); }

// The special ids of the wedding items come after the weapon attributes.
bool IsWeddingSpecial(uint32_t index) { return index >= 24 && index <= 28; }

} // namespace

bool ItemDataBox::idb_Load() {
    FUNCTION_TRACE("ItemDataBox::idb_Load");
    return DataBoxStopOnFailure(idb_TryLoad(kRoot));
}

// Null before a load and for ids past the largest one. An id in a gap between items still gives an
// entry, whose info is null, so callers taking ids from outside must test info as well.
ItemDataBox::ItemEntry* ItemDataBox::Entry(uint32_t id) const {
    if (!entries_ || id >= entryCount_) return nullptr;
    return &entries_[id];
}

void ItemDataBox::Clear() {
    entries_.reset();
    rowCount_ = 0;
    entryCount_ = 0;
    names_.bt_Init();
    for (uint16_t& id : specialIDs_) id = kNoItem;
}

// The info and server tables are paired by row position, so their counts must agree. On a mismatch
// the first differing pair of ids is reported to show where a row was left out: info ids 1, 2, 4
// against server ids 1, 2, 3, 4 report 4 and 3. When the shorter table simply ends early, only the
// count message appears.
DataBoxStop ItemDataBox::CheckCounts() {
    uint32_t infoCount = itemInfo_.dr_GetRecordCount();
    uint32_t serverCount = itemInfoServer_.dr_GetRecordCount();
    if (infoCount == serverCount) return nullptr;
    g_Assert.ac_AssertFail("ItemDataBox::idb_Load : DataNumber not match", 0);
    uint32_t common = infoCount < serverCount ? infoCount : serverCount;
    for (uint32_t i = 0; i < common; ++i) {
        uint32_t a = InfoID(itemInfo_.bdb_GetRow(i));
        uint32_t b = ServerID(itemInfoServer_.bdb_GetRow(i));
        if (a != b) {
            g_Assert.ac_AssertFail("Diff : ", int(a), int(b));
            break;
        }
    }
    return kLoad;
}

// Makes the entries in two passes: the first finds the largest id to size the array, the second
// fills the entry of each info row and ties its server, drop log and sort rows to it.
DataBoxStop ItemDataBox::BuildEntries() {
    uint32_t largest = 0;
    for (uint32_t i = 0; i < rowCount_; ++i) {
        uint16_t id = InfoID(itemInfo_.bdb_GetRow(i));
        if (id > largest) largest = id;
    }
    // Ids index the array directly, so ids 0, 5 and 9 need 10 entries, seven of them left without
    // rows.
    entryCount_ = rowCount_ ? largest + 1 : 0;
    if (entryCount_) {
        // The nothrow form turns a shortage of memory into a failed load instead of an exception.
        entries_.reset(new (std::nothrow) ItemEntry[entryCount_]);
        if (!entries_) {
            g_Assert.ac_AssertFail("ItemDataBox::idb_Load : Memory leak for index in Item", int(entryCount_));
            return kLoad;
        }
    }

    uint32_t sortCount = itemSort_.dr_GetRecordCount();
    if (sortCount > kMaxSortRows) {
        // A sort position must fit its byte with 0xFF left for "unset".
        g_Assert.ac_AssertFail("ItemDataBox::idb_Load : Too many ItemSort", int(sortCount));
        return kLoad;
    }
    uint32_t dropCount = itemDropLog_.dr_GetRecordCount();
    uint32_t dropFound = 0;
    for (uint32_t i = 0; i < rowCount_; ++i) {
        const ItemInfo* info = itemInfo_.bdb_GetRow(i);
        const ItemInfoServer* server = itemInfoServer_.bdb_GetRow(i);
        uint32_t id = InfoID(info);
        // Equal counts do not prove equal order, so each pair of rows is checked as well.
        if (ServerID(server) != id) {
            g_Assert.ac_AssertFail("ItemDataBox::idb_Load : iteminfo iteminfoserver Order not match", int(id));
            return kLoad;
        }
        ItemEntry& entry = entries_[id];
        if (entry.info || entry.server) {
            g_Assert.ac_AssertFail("Duplicate Item handle", int(id));
            return kLoad;
        }
        entry.info = info;
        entry.server = server;
        if (!DataBoxTrieInsert(names_, Name(info, ItemInfoField::kIndexName, ItemInfoField::kIndexNameWidth),
                               int32_t(id))) {
            g_Assert.ac_AssertFail("ItemDataBox::idb_Load : memory leak for BTree", int(id));
            return kLoad;
        }
        // When several items have kind 3, the last in table order stays.
        if (U32(info, ItemInfoField::kKind) == 3) specialIDs_[kSpecialKind3] = uint16_t(id);

        for (uint32_t k = 0; k < dropCount; ++k) {
            const ItemDropLog* row = itemDropLog_.bdb_GetRow(k);
            if (U32(row, ItemDropLogField::kID) == id) {
                entry.dropLog = row;
                ++dropFound;
                break;
            }
        }

        // The first sort row with the item's sort name gives its position, so the order of rows in
        // the sort table matters. An item whose name matches no row stays at kNoSort, which fails
        // the load below.
        for (uint32_t k = 0; k < sortCount; ++k) {
            if (SameName(itemSort_.bdb_GetRow(k), ItemSortField::kName, server, ItemInfoServerField::kSortName,
                         ItemSortField::kNameWidth)) {
                entry.sortIndex = uint8_t(k);
                break;
            }
        }
        if (entry.sortIndex == kNoSort) {
            g_Assert.ac_AssertFail("ItemDataBox::idb_Load : Invalid ItemSort Index", int(id));
            return kLoad;
        }
    }
    // Each item takes at most one drop row, so a row for an unknown item or a second row for the
    // same item makes the sum fall short: 5 rows with one unknown id report 4. This is only
    // reported; the load goes on.
    if (dropFound != dropCount)
        g_Assert.ac_AssertFail("ItemDataBox::idb_Load : ItemDropLog - Not found item cnt", int(dropFound));
    return nullptr;
}

// Ties each grade option row to the item it names. An unknown name or a second row for the same
// item fails the load.
DataBoxStop ItemDataBox::StoreGradeOptions() {
    uint32_t count = gradeItemOption_.dr_GetRecordCount();
    for (uint32_t i = 0; i < count; ++i) {
        const GradeItemOption* row = gradeItemOption_.bdb_GetRow(i);
        Name name(row, GradeItemOptionField::kIndexName, GradeItemOptionField::kIndexNameWidth);
        int32_t id = names_.bt_Find(name);
        if (id < 0) {
            g_Assert.ac_AssertFail("ItemDataBox::idb_MakeSpecialID : Wrong Item Id", name.c_str());
            return kMakeSpecialID;
        }
        ItemEntry* entry = Entry(uint32_t(id));
        if (!entry) {
            g_Assert.ac_AssertFail("ItemDataBox::idb_Load(GradeItemOption) : Invalid Item Index", id);
            return kLoad;
        }
        if (entry->gradeOption) {
            g_Assert.ac_AssertFail("ItemDataBox::idb_Load(GradeItemOption) : Duplicate Item handle", id);
            return kLoad;
        }
        entry->gradeOption = row;
    }
    return nullptr;
}

// Runs twice, once for the wedding slots 24 to 28 and once for the rest. Every non-null name must
// belong to a loaded item, so adding a name to the table makes that item required.
DataBoxStop ItemDataBox::MakeSpecialIDs(bool wedding) {
    for (uint32_t k = 0; k < kSpecialCount; ++k) {
        if (!kSpecialNames[k] || IsWeddingSpecial(k) != wedding) continue;
        int32_t id = names_.bt_Find(kSpecialNames[k]);
        if (id < 0) {
            g_Assert.ac_AssertFail("ItemDataBox::idb_MakeSpecialID : Wrong Item Id", kSpecialNames[k]);
            return kMakeSpecialID;
        }
        specialIDs_[k] = uint16_t(id);
    }
    specialIDs_[1] = kNoItem;
    return nullptr;
}

// The attribute box is local and goes away on return, so the values are copied into the entries
// instead of keeping a row pointer. One row serves every item that carries its key; if two rows
// share a key, the later one overwrites.
DataBoxStop ItemDataBox::StoreWeaponAttributes(const char* root) {
    BinaryDataBox<WeaponAttrib> attributes;
    if (!ReadTable(attributes, root)) return kReadFail;
    uint32_t count = attributes.dr_GetRecordCount();
    for (uint32_t i = 0; i < count; ++i) {
        const WeaponAttrib* row = attributes.bdb_GetRow(i);
        uint32_t key = U32(row, WeaponAttribField::kKey);
        for (uint32_t id = 0; id < entryCount_; ++id) {
            ItemEntry& entry = entries_[id];
            // Entries without an info row are gaps between ids and have no key to compare.
            if (!entry.info || U32(entry.info, ItemInfoField::kWeaponAttrib) != key) continue;
            entry.weaponByte = U8(row, WeaponAttribField::kByte);
            entry.weaponValue = U16(row, WeaponAttribField::kValue);
            // Three 16-bit values in a row, at byte offsets 0, 2 and 4 from kValues.
            for (int v = 0; v < 3; ++v) entry.weaponValues[v] = U16(row, WeaponAttribField::kValues + 2 * v);
        }
    }
    return nullptr;
}

// Copies one number per named item. Unlike grade options and money rows, a repeated name is not
// refused: its last row wins.
DataBoxStop ItemDataBox::StoreInvenDel() {
    uint32_t count = itemInvenDel_.dr_GetRecordCount();
    for (uint32_t i = 0; i < count; ++i) {
        const ItemInvenDel* row = itemInvenDel_.bdb_GetRow(i);
        Name name(row, ItemInvenDelField::kIndexName, ItemInvenDelField::kIndexNameWidth);
        int32_t id = names_.bt_Find(name);
        if (id < 0) {
            g_Assert.ac_AssertFail("ItemDataBox::idb_Load : Invalid ItemInvenDel Index", name.c_str());
            return kLoad;
        }
        ItemEntry* entry = Entry(uint32_t(id));
        if (!entry) {
            g_Assert.ac_AssertFail("ItemDataBox::idb_Load : Invalid ItemInvenDel ID", id);
            return kLoad;
        }
        entry->invenDelValue = U32(row, ItemInvenDelField::kValue);
    }
    return nullptr;
}

// Ties each money row to its item after checking both names. The checks run from the item to the
// money item, so the first one that fails decides the message and which name is shown with it.
DataBoxStop ItemDataBox::StoreMoney() {
    uint32_t count = itemMoney_.dr_GetRecordCount();
    for (uint32_t i = 0; i < count; ++i) {
        const ItemMoney* row = itemMoney_.bdb_GetRow(i);
        Name itemName(row, ItemMoneyField::kItemName, ItemMoneyField::kItemNameWidth);
        Name moneyName(row, ItemMoneyField::kMoneyName, ItemMoneyField::kMoneyNameWidth);
        int32_t item = names_.bt_Find(itemName);
        int32_t money = names_.bt_Find(moneyName);
        const char* fault = nullptr;
        const char* concerned = itemName;
        // A negative answer means the name was not found; it is tested before the cast, which
        // would turn -1 into 4294967295.
        ItemEntry* entry = item < 0 ? nullptr : Entry(uint32_t(item));
        const ItemEntry* moneyEntry = money < 0 ? nullptr : Entry(uint32_t(money));
        if (!entry) {
            fault = "ItemDataBox::idb_Load : Invalid ItemMoney IM_ItemIDX";
        } else if (!moneyEntry) {
            fault = "ItemDataBox::idb_Load : Invalid ItemMoney IM_MoneyIDX";
            concerned = moneyName;
        } else if (item == money) {
            fault = "ItemDataBox::idb_Load : Same ItemIndex, MoneyIndex";
        } else if (entry->money) {
            fault = "ItemDataBox::idb_Load : Duplicate ItemMoney IM_ItemIDX";
        } else {
            // Only the class of the money item is tested, not that of the item it is tied to. A
            // class number of 39 or more comes back as 255 and so passes.
            uint32_t moneyClass = ItemClassQuery::iacc_ClassNumber(moneyEntry->info);
            if (moneyClass == 29 || moneyClass == 15) {
                fault = "ItemDataBox::idb_Load : ItemMoney Invalid Item Class";
                concerned = moneyName;
            }
        }
        if (fault) {
            g_Assert.ac_AssertFail(fault, concerned);
            // Answers the specific message, where the other steps answer a general load text.
            return fault;
        }
        entry->money = row;
    }
    return nullptr;
}

DataBoxStop ItemDataBox::idb_TryLoad(const char* root) {
    FUNCTION_TRACE("ItemDataBox::idb_TryLoad");
    // Drops the entries before the tables they point into are read again. The early returns below
    // therefore need no second clearing, as nothing has been joined yet.
    Clear();
    if (!ReadTable(itemInfo_, root) || !ReadTable(itemInfoServer_, root) || !ReadTable(gradeItemOption_, root) ||
        !ReadTable(itemDropLog_, root) || !ReadTable(itemSort_, root) || !ReadTable(itemInvenDel_, root) ||
        !ReadTable(itemMoney_, root))
        return kReadFail;
    if (DataBoxStop stop = CheckCounts()) return stop;
    rowCount_ = itemInfo_.dr_GetRecordCount();
    // Past BuildEntries the order mainly decides which failure is met first: an unreadable weapon
    // attribute table, for example, is answered before a missing wedding item.
    DataBoxStop stop = BuildEntries();
    if (!stop) stop = StoreGradeOptions();
    if (!stop) stop = MakeSpecialIDs(false);
    if (!stop) stop = StoreWeaponAttributes(root);
    if (!stop) stop = MakeSpecialIDs(true);
    if (!stop) stop = StoreInvenDel();
    if (!stop) stop = StoreMoney();
    // A step can fail with part of its rows stored, so the half-joined entries are thrown away.
    if (stop) Clear();
    return stop;
}

const ItemDataBox::ItemEntry* ItemDataBox::operator[](uint32_t id) const {
    const ItemEntry* entry = Entry(id);
    if (!entry || !entry->info) return nullptr;
    uint16_t rowID = InfoID(entry->info);
    // BuildEntries stores each row under its own id, so a difference means that the entry or its
    // row changed after the load. The reported number packs both ids: row id 7 found under id 12
    // gives 120007.
    if (rowID != id) {
        g_Assert.ac_AssertFail("ItemDataBox::operator [] :Invalid Item index", int(rowID + id * 10000));
        return nullptr;
    }
    return entry;
}

uint16_t ItemDataBox::idb_IndexFromName(const char* name) const {
    int32_t id = names_.bt_Find(name);
    // kNoItem doubles as the answer for an unknown name, so an id that reaches it is answered the
    // same way.
    return id < 0 || id >= kNoItem ? kNoItem : uint16_t(id);
}

// Null for an id past the array or in a gap; unlike operator[], it does not compare the row's id.
const char* ItemDataBox::idb_GetIndexName(uint32_t id) const {
    const ItemEntry* entry = Entry(id);
    if (!entry || !entry->info) return nullptr;
    return Text(entry->info, ItemInfoField::kIndexName);
}
