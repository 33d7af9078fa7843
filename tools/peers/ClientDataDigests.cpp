/*
 * Finds the shared data files below a folder and takes the MD5 of each as the client would hold
 * it. ReadClientDigests first indexes the whole folder tree by lower-case name, then walks
 * kClientDataFiles in order, reads each file, undoes its scrambling where flagged and stores the
 * digest at the same index.
 */
#include "tools/peers/ClientDataDigests.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>

#include "foundation/DataReader.h"
#include "tools/peers/Md5.h"

namespace peers {

// The position is the index in ClientDigests, so reordering changes what is sent. A list shorter
// than the count would still compile but leave null names, which Lower cannot take.
const char* const kClientDataFiles[kClientDataFileCount] = {
    "Abstate.orv", "ActiveSkill.orv", "CharacterTitleData.orv", "ChargedEffect.orv", "ClassName.orv",
    "Gather.orv", "GradeItemOption.orv", "ItemDismantle.orv", "ItemInfo.orv", "MapInfo.orv", "MiniHouse.orv",
    "MiniHouseFurniture.orv", "MiniHouseObjAni.orv", "MobInfo.orv", "PassiveSkill.orv", "Riding.orv",
    "SubAbstate.orv", "UpgradeInfo.orv", "WeaponAttrib.orv", "WeaponTitleData.orv",
    "MiniHouseFurnitureObjEffect.orv", "MiniHouseEndure.orv", "DiceDividind.orv", "ActionViewInfo.orv",
    "MapLinkPoint.orv", "MapWayPoint.orv", "AbStateView.orv", "ActiveSkillView.orv",
    "CharacterTitleStateView.orv", "EffectViewInfo.orv", "ItemShopView.orv", "ItemViewInfo.orv",
    "MapViewInfo.orv", "MobViewInfo.orv", "NPCViewInfo.orv", "PassiveSkillView.orv", "ProduceView.orv",
    "CollectCardView.orv", "GTIView.orv", "ItemViewEquipTypeInfo.orv", "SingleData.orv", "MarketSearchInfo.orv",
    "ItemMoney.orv", "PupMain.orv", "ChatColor.orv", "TermExtendMatch.orv", "MinimonInfo.orv",
    "MinimonAutoUseItem.orv", "ChargedDeletableBuff.orv",
};

namespace {

// The unsigned char parameter matters: tolower is undefined for negative values, which a plain
// char may hold.
std::string Lower(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return s;
}

// The casts to uint8_t stop a byte such as 0x80 from being sign-extended over the upper bytes. The
// caller makes sure four bytes are there.
uint32_t Le32(const std::string& b, size_t at) {
    return uint32_t(uint8_t(b[at])) | uint32_t(uint8_t(b[at + 1])) << 8 | uint32_t(uint8_t(b[at + 2])) << 16 |
           uint32_t(uint8_t(b[at + 3])) << 24;
}

} // namespace

bool ReadClientDigests(const std::string& dataFolder, ClientDigests* out, std::string* error) {
    namespace fs = std::filesystem;
    // Every file below the folder by its lower-case name; the shallowest wins.
    std::map<std::string, fs::path> found;
    // A folder that cannot be opened yields no entries rather than an exception, and the first
    // file is then reported missing.
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(dataFolder, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec)) {
        if (!it->is_regular_file()) continue;
        std::string name = Lower(it->path().filename().string());
        auto at = found.find(name);
        // Depth is the number of path parts; at equal depth the file met first stays.
        if (at == found.end() || std::distance(it->path().begin(), it->path().end()) <
                                     std::distance(at->second.begin(), at->second.end()))
            found[name] = it->path();
    }
    for (int i = 0; i < kClientDataFileCount; ++i) {
        auto at = found.find(Lower(kClientDataFiles[i]));
        std::ifstream in;
        if (at != found.end()) in.open(at->second, std::ios::binary);
        // Covers both a name not found and a file that would not open.
        if (!in.is_open()) {
            if (error) *error = std::string("no ") + kClientDataFiles[i] + " below " + dataFolder;
            return false;
        }
        std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // The size is tested first, since below kScrambleStart the subtraction would wrap.
        if (bytes.size() >= orv::kScrambleStart && Le32(bytes, orv::kScrambleFlagOffset) != 0)
            orv::ScrambleRegion(reinterpret_cast<uint8_t*>(bytes.data()) + orv::kScrambleStart,
                                bytes.size() - orv::kScrambleStart);
        (*out)[size_t(i)] = Md5Hex(bytes.data(), bytes.size());
    }
    return true;
}

} // namespace peers
