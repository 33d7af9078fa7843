/*
 * Holds characters' items in memory and moves them to and from one text file each. Load puts each
 * file through CharacterItems::Parse, which sends item lines through Add, so the range and cell
 * rules hold for whatever comes from disk; Save writes Text, which Parse can read back. Get and
 * Put pass whole characters as values, so a caller changes a copy and the store sees nothing of it
 * until Put. The map is the shared state and one mutex guards it. Item lists stay sorted by box
 * and slot, which Add both relies on and keeps.
 */
#include "tools/peers/ItemStore.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

namespace peers {

namespace {

constexpr size_t kMaxAttributes = 101;

// Strict parse: a leading sign is refused because strtoull would wrap "-1" to a huge value, and
// any trailing character or a value above max fails. *out is written on success only.
bool ItemToNumber(const std::string& text, uint64_t max, uint64_t* out, int base = 10) {
    if (text.empty() || text[0] == '-' || text[0] == '+') return false;
    // strtoull sets errno on overflow but does not clear it on success, so an old error would
    // otherwise look like a bad number.
    errno = 0;
    char* end = nullptr;
    unsigned long long v = strtoull(text.c_str(), &end, base);
    if (errno != 0 || *end != 0 || v > max) return false;
    *out = v;
    return true;
}

// Two digits make one byte, so "0A1F" gives 0x0A, 0x1F. On false, *out may keep the bytes read
// before the bad pair.
bool FromHex(const std::string& text, std::vector<uint8_t>* out) {
    out->clear();
    if (text == "-") return true;
    if (text.size() % 2 != 0) return false;
    for (size_t i = 0; i < text.size(); i += 2) {
        uint64_t v = 0;
        if (!ItemToNumber(text.substr(i, 2), 0xFF, &v, 16)) return false;
        out->push_back(uint8_t(v));
    }
    return true;
}

std::string ToHex(const std::vector<uint8_t>& bytes) {
    // The dash keeps the item line at six words; an empty form written as nothing would leave
    // five, and Parse would refuse the line.
    if (bytes.empty()) return "-";
    static const char* digits = "0123456789ABCDEF";
    std::string s;
    for (uint8_t b : bytes) {
        s.push_back(digits[b >> 4]);
        s.push_back(digits[b & 15]);
    }
    return s;
}

bool Order(const StoredItem& a, const StoredItem& b) { return a.box != b.box ? a.box < b.box : a.slot < b.slot; }

} // namespace

std::vector<uint8_t> StoredItem::ListRecord() const {
    // Box in the bits above the low ten, slot in the low ten: box 9, slot 5 gives 9 * 1024 + 5 =
    // 0x2405, stored low byte first as 05 24.
    const uint16_t location = uint16_t(box << 10 | (slot & 0x3FF));
    std::vector<uint8_t> r{0, uint8_t(location), uint8_t(location >> 8)};
    for (int i = 0; i < 8; ++i) r.push_back(uint8_t(regNo >> (8 * i)));
    r.push_back(uint8_t(itemID));
    r.push_back(uint8_t(itemID >> 8));
    r.insert(r.end(), attributes.begin(), attributes.end());
    // The length leaves out its own byte: four attribute bytes make 3 + 8 + 2 + 4 = 17 bytes and a
    // length of 16. With at most 101 attribute bytes it is 113 at most, so it fits.
    r[0] = uint8_t(r.size() - 1);
    return r;
}

std::vector<StoredItem> CharacterItems::Box(uint8_t box) const {
    std::vector<StoredItem> out;
    for (const StoredItem& i : items)
        if (i.box == box) out.push_back(i);
    return out;
}

// The first fault found is the one reported, and a refused item leaves the list as it was. error
// may be null.
bool CharacterItems::Add(const StoredItem& item, std::string* error) {
    std::string fault;
    if (item.box > 16) fault = "box type must be 0 to 16";
    else if (item.slot > 0x3FF) fault = "slot must be below 1024";
    else if (item.itemID == 0xFFFF) fault = "item id 0xFFFF is no item";
    else if (item.attributes.size() > kMaxAttributes) fault = "attribute form longer than 101 bytes";
    for (const StoredItem& i : items)
        if (fault.empty() && i.box == item.box && i.slot == item.slot) fault = "two items in one cell";
    if (!fault.empty()) {
        if (error) *error = fault;
        return false;
    }
    // The binary search needs a sorted list, so code that changes an item's box or slot in place
    // must restore the order itself.
    items.insert(std::upper_bound(items.begin(), items.end(), item, Order), item);
    return true;
}

bool CharacterItems::Parse(std::string_view text, std::string* error) {
    *this = CharacterItems{};
    std::istringstream in{std::string(text)};
    std::string line;
    for (int number = 1; std::getline(in, line); ++number) {
        if (size_t hash = line.find('#'); hash != std::string::npos) line.resize(hash);
        std::istringstream words(line);
        std::vector<std::string> w;
        for (std::string word; words >> word;) w.push_back(word);
        if (w.empty()) continue;
        // Clears what earlier lines filled in, so a failed Parse leaves an empty character and not
        // half of one.
        auto fail = [&](const std::string& why) {
            if (error) *error = "line " + std::to_string(number) + ": " + why;
            *this = CharacterItems{};
            return false;
        };
        uint64_t v = 0;
        if (w[0] == "money" || w[0] == "storagemoney") {
            if (w.size() != 2 || !ItemToNumber(w[1], UINT64_MAX, &v)) return fail("expected " + w[0] + " <number>");
            (w[0] == "money" ? money : storageMoney) = v;
        } else if (w[0] == "fame") {
            if (w.size() != 2 || !ItemToNumber(w[1], 0xFFFFFFFFu, &v)) return fail("expected fame <32-bit number>");
            fame = uint32_t(v);
        } else if (w[0] == "item") {
            StoredItem item;
            uint64_t box = 0, slot = 0, reg = 0, id = 0;
            // The word count is tested first because the later tests index w. The limits here only
            // make the casts below lossless; the real box, slot and id rules are Add's.
            if (w.size() != 6 || !ItemToNumber(w[1], 255, &box) || !ItemToNumber(w[2], 0xFFFF, &slot) ||
                w[3].size() != 16 || !ItemToNumber(w[3], UINT64_MAX, &reg, 16) || !ItemToNumber(w[4], 0xFFFF, &id) ||
                !FromHex(w[5], &item.attributes))
                return fail("expected item <box> <slot> <16 hex digits> <id> <hex or ->");
            item.box = uint8_t(box);
            item.slot = uint16_t(slot);
            item.regNo = reg;
            item.itemID = uint16_t(id);
            std::string fault;
            if (!Add(item, &fault)) return fail(fault);
        } else if (w[0] == "purchase") {
            uint64_t f[4] = {};
            // The size test sits inside the loop but runs before w[k + 1] is read, so a short line
            // fails on the first pass.
            for (size_t k = 0; k < 4; ++k)
                if (w.size() != 5 || !ItemToNumber(w[k + 1], 0xFFFFFFFFu, &f[k]))
                    return fail("expected purchase <key> <goods> <value> <value>");
            purchases.push_back({uint32_t(f[0]), uint32_t(f[1]), uint32_t(f[2]), uint32_t(f[3])});
        } else {
            return fail("unknown line: " + w[0]);
        }
    }
    return true;
}

std::string CharacterItems::Text() const {
    std::ostringstream out;
    out << "# Items of a character of the local world (see docs/localworld.md).\n";
    out << "money " << money << "\nfame " << fame << "\nstoragemoney " << storageMoney << "\n";
    for (const StoredItem& i : items) {
        // Sixteen digits and the terminator; Parse insists on exactly sixteen, hence the zero
        // padding.
        char reg[17];
        snprintf(reg, sizeof reg, "%016llX", static_cast<unsigned long long>(i.regNo));
        out << "item " << int(i.box) << ' ' << i.slot << ' ' << reg << ' ' << i.itemID << ' ' << ToHex(i.attributes)
            << "\n";
    }
    for (const Purchase& p : purchases)
        out << "purchase " << p.key << ' ' << p.goodsNo << ' ' << p.value2 << ' ' << p.value3 << "\n";
    return out.str();
}

std::string ItemStore::FolderIn(const std::string& worldRoot) { return worldRoot + "/LocalWorld/Items"; }

std::string ItemStore::FileOf(const std::string& folder, uint32_t charNo) {
    return folder + "/" + std::to_string(charNo) + ".txt";
}

bool ItemStore::Load(const std::string& folder, std::string* error) {
    // Filled aside and moved in at the end, so a bad file leaves the store's present content
    // untouched. A missing folder skips the loop and replaces the content with nothing.
    std::map<uint32_t, CharacterItems> loaded;
    std::error_code ec;
    if (std::filesystem::is_directory(folder, ec)) {
        for (const auto& e : std::filesystem::directory_iterator(folder, ec)) {
            const std::string name = e.path().filename().string();
            if (e.path().extension() != ".txt") continue;
            uint64_t charNo = 0;
            // Leaves out 0 and 0xFFFFFFFF as character numbers.
            if (!ItemToNumber(e.path().stem().string(), 0xFFFFFFFEu, &charNo) || charNo == 0) {
                if (error) *error = name + ": the file name must be a character number";
                return false;
            }
            std::ifstream in(e.path(), std::ios::binary);
            std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            CharacterItems items;
            std::string fault;
            if (!in.good() && !in.eof()) fault = "cannot read";
            // The empty branch is enough: Parse writes its reason to fault, which the next test
            // picks up.
            if (fault.empty() && !items.Parse(text, &fault)) {}
            if (!fault.empty()) {
                if (error) *error = name + ": " + fault;
                return false;
            }
            loaded[uint32_t(charNo)] = std::move(items);
        }
    }
    std::lock_guard<std::mutex> hold(lock_);
    characters_ = std::move(loaded);
    return true;
}

bool ItemStore::Save(const std::string& folder) const {
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    // Held over the whole loop, so the files show one state of the store and a Put waits until
    // they are written. A failure stops the loop with the earlier files already replaced.
    std::lock_guard<std::mutex> hold(lock_);
    for (const auto& [charNo, items] : characters_) {
        std::ofstream out(FileOf(folder, charNo), std::ios::binary | std::ios::trunc);
        out << items.Text();
        if (!out) return false;
    }
    return true;
}

// The copy stays valid after the lock is gone; nullopt means no entry, which differs from an entry
// without items.
std::optional<CharacterItems> ItemStore::Get(uint32_t charNo) const {
    std::lock_guard<std::mutex> hold(lock_);
    auto it = characters_.find(charNo);
    if (it == characters_.end()) return std::nullopt;
    return it->second;
}

// Replaces the whole entry or creates it. The lock covers one call, not a Get followed by a Put,
// so two callers doing that for one character must be kept apart or the later Put wins.
void ItemStore::Put(uint32_t charNo, CharacterItems items) {
    std::lock_guard<std::mutex> hold(lock_);
    characters_[charNo] = std::move(items);
}

} // namespace peers
