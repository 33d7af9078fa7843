/*
 * Keeps one digest for each file in a fixed list, filled as tables are loaded and read when a
 * client's digests are compared. cdfl_Store finds the entry by matching the path's components with
 * the names, and the entry's index is also the position of its digest in the client's block.
 * Completeness goes by the loaded flags, not by the count of stores.
 */
#include "foundation/ClientDataFileList.h"

#include <cstring>

#include "foundation/AssertClass.h"
#include "foundation/CallTrace.h"

ClientDataFileList g_ClientDataFileList;

namespace {

// The order is the client's: it sends its digests in this order.
constexpr const char* kClientFiles[ClientDataFileList::kEntryCount] = {
    "Abstate.orv", "ActiveSkill.orv", "CharacterTitleData.orv", "ChargedEffect.orv", "ClassName.orv",
    "Gather.orv", "GradeItemOption.orv", "ItemDismantle.orv", "ItemInfo.orv", "MapInfo.orv",
    "MiniHouse.orv", "MiniHouseFurniture.orv", "MiniHouseObjAni.orv", "MobInfo.orv", "PassiveSkill.orv",
    "Riding.orv", "SubAbstate.orv", "UpgradeInfo.orv", "WeaponAttrib.orv", "WeaponTitleData.orv",
    "MiniHouseFurnitureObjEffect.orv", "MiniHouseEndure.orv", "DiceDividind.orv", "ActionViewInfo.orv",
    "MapLinkPoint.orv", "MapWayPoint.orv", "AbStateView.orv", "ActiveSkillView.orv",
    "CharacterTitleStateView.orv", "EffectViewInfo.orv", "ItemShopView.orv", "ItemViewInfo.orv",
    "MapViewInfo.orv", "MobViewInfo.orv", "NPCViewInfo.orv", "PassiveSkillView.orv", "ProduceView.orv",
    "CollectCardView.orv", "GTIView.orv", "ItemViewEquipTypeInfo.orv", "SingleData.orv",
    "MarketSearchInfo.orv", "ItemMoney.orv", "PupMain.orv", "ChatColor.orv", "TermExtendMatch.orv",
    "MinimonInfo.orv", "MinimonAutoUseItem.orv", "ChargedDeletableBuff.orv"};

// Folds only A to Z, so the result does not depend on the locale; the lengths must agree, so a
// longer name never matches by its beginning.
bool EqualNoCase(std::string_view a, const char* b) {
    size_t n = strlen(b);
    if (a.size() != n) return false;
    for (size_t i = 0; i < n; ++i) {
        unsigned char x = static_cast<unsigned char>(a[i]), y = static_cast<unsigned char>(b[i]);
        if (x >= 'A' && x <= 'Z') x = static_cast<unsigned char>(x + 32);
        if (y >= 'A' && y <= 'Z') y = static_cast<unsigned char>(y + 32);
        if (x != y) return false;
    }
    return true;
}

} // namespace

// entries_ has no initializer of its own; this call zeroes it and fills in the names the lookup
// needs.
ClientDataFileList::ClientDataFileList() { cdfl_Clear(); }

void ClientDataFileList::cdfl_Clear() {
    storedCount_ = 0;
    memset(entries_, 0, sizeof entries_);
    // Copies at most 31 characters, leaving the last zero byte from memset as terminator. The
    // longest name, MiniHouseFurnitureObjEffect.orv, has exactly 31; a longer one would be cut and
    // never match its file.
    for (int i = 0; i < kEntryCount; ++i) strncpy(entries_[i].name, kClientFiles[i], sizeof entries_[i].name - 1);
}

int ClientDataFileList::cdfl_FindEntry(std::string_view path) const {
    size_t start = 0;
    while (start <= path.size()) {
        size_t end = path.find_first_of("/\\", start);
        // For "../9Data/Orvel/MapInfo.orv" the parts tried are "..", "9Data", "Orvel" and
        // "MapInfo.orv". The last part ends at the path's end, which puts start past it and stops
        // the loop.
        if (end == std::string_view::npos) end = path.size();
        std::string_view part = path.substr(start, end - start);
        for (int i = 0; i < kEntryCount; ++i)
            if (EqualNoCase(part, entries_[i].name)) return i;
        start = end + 1;
    }
    return -1;
}

bool ClientDataFileList::cdfl_Store(std::string_view path, const char digest[kDigestTextLength]) {
    FUNCTION_TRACE("ClientDataFileList::cdfl_Store");
    int n = cdfl_FindEntry(path);
    if (n < 0) return true;
    memcpy(entries_[n].digest, digest, kDigestTextLength);
    entries_[n].loaded = 1;
    ++storedCount_;
    return true;
}

int ClientDataFileList::cdfl_Compare(const char* digests) const {
    // Entry 2 is compared with bytes 64 to 95 of the block. The caller must supply the full 49 *
    // 32 = 1568 bytes, as no length is passed. Bytes must be equal, so the letter case of a digest
    // matters.
    for (int n = 0; n < kEntryCount; ++n)
        if (memcmp(entries_[n].digest, digests + n * kDigestTextLength, kDigestTextLength) != 0) return n;
    return -1;
}

const char* ClientDataFileList::cdfl_GetDigest(int n) const {
    // Points into entries_, so a later store or clear changes what the caller sees.
    return n >= 0 && n < kEntryCount ? entries_[n].digest : nullptr;
}

const char* ClientDataFileList::cdfl_GetName(int n) const {
    return n >= 0 && n < kEntryCount ? entries_[n].name : nullptr;
}

bool ClientDataFileList::cdfl_IsComplete() const { return cdfl_FirstMissing() == nullptr; }

const char* ClientDataFileList::cdfl_FirstMissing() const {
    for (const Entry& e : entries_)
        if (!e.loaded) return e.name;
    return nullptr;
}

// Logs one name per call, the first in the client's order, even when several tables are missing.
bool ClientDataFileList::cdfl_CheckComplete() const {
    const char* missing = cdfl_FirstMissing();
    if (!missing) return true;
    g_Assert.ac_AssertFail("Fail to read ORV Data File. ", missing);
    return false;
}
