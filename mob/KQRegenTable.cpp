/*
 * Reads the regeneration documents of two folders into one sorted table and finds them by name.
 * Each name becomes a zero-padded 12-byte key, and the insertion and the binary search share
 * kqrt_Less, so both must keep the same order. The kqrt_TryLoad forms log an error and return its
 * text; the kqrt_Load forms turn that text into the fatal exit.
 */
#include "mob/KQRegenTable.h"

#include <algorithm>
#include <cstring>
#include <filesystem>

#include "foundation/AssertClass.h"
#include "foundation/CallTrace.h"

KQRegenTable g_KQRegenTable;

namespace {

constexpr const char* kKingdomQuest = "../9Data/Orvel/MobRegen/KingdomQuest/";
constexpr const char* kInstant = "../9Data/Orvel/MobRegen/Instant/";
constexpr const char* kExit = "KQRegenTable::kqrt_Load";

// The listing of one folder; false when it cannot be opened or holds no document.
bool ListDocuments(const char* folder, std::vector<std::string>* names) {
    namespace fs = std::filesystem;
    std::error_code ec;
    // The error code keeps the iterator from throwing: a folder that cannot be opened just ends
    // the loop with no names.
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
        if (it->path().extension() == ".txt") names->push_back(it->path().filename().string());
    // The order of a directory iteration is unspecified; sorting makes the load order the same on
    // each start.
    std::sort(names->begin(), names->end());
    return !names->empty();
}

uint32_t Word(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }

void Key(const char* name, uint8_t out[KQRegenTable::kNameBytes]) {
    std::memset(out, 0, KQRegenTable::kNameBytes);
    if (name) std::memcpy(out, name, strnlen(name, KQRegenTable::kNameBytes));
}

} // namespace

bool KQRegenTable::kqrt_Less(const uint8_t* a, const uint8_t* b) {
    // The last byte of a word weighs most, so this is not text order: "b" (0x62) comes before "ab"
    // (0x6261).
    for (int w = 0; w < kNameBytes; w += 4)
        if (Word(a + w) != Word(b + w)) return Word(a + w) < Word(b + w);
    return false;
}

void KQRegenTable::kqrt_Load() {
    if (kqrt_TryLoad()) g_Assert.ac_AssertExit(kExit);
}

void KQRegenTable::kqrt_Load(const char* fileName) {
    if (kqrt_TryLoad(fileName)) g_Assert.ac_AssertExit(kExit);
}

const char* KQRegenTable::kqrt_TryLoad() {
    FUNCTION_TRACE("KQRegenTable::kqrt_Load");
    const char* folders[] = {kKingdomQuest, kInstant};
    for (int i = 0; i < 2; ++i) {
        std::vector<std::string> names;
        if (!ListDocuments(folders[i], &names)) {
            g_Assert.ac_AssertFail("KQRegenTable::kqrt_Load : Path Invalid", i);
            return "KQRegenTable::kqrt_Load : Path Invalid";
        }
        // The first failure ends the whole load; documents read before it stay in the table.
        for (const std::string& name : names)
            if (const char* stop = kqrt_TryLoad(name.c_str())) return stop;
    }
    return nullptr;
}

const char* KQRegenTable::kqrt_TryLoad(const char* fileName) {
    std::string name(fileName ? fileName : "");
    // Cut at the first dot, so "Quest1.txt" gives "Quest1"; a name without a dot is kept up to 256
    // characters.
    name = name.substr(0, std::min<size_t>(name.find('.'), 256));
    if (int(docs_.size()) >= kMaxDocuments) {
        g_Assert.ac_AssertFail("KQRegenTable::kqrt_Load : Too many kq regen table", int(docs_.size()));
        return "KQRegenTable::kqrt_Load : Too many kq regen table";
    }
    auto doc = std::make_unique<OrvelScript>();
    std::string path = kKingdomQuest + name + ".txt";
    if (!doc->ss_ReadFile(path.c_str())) {
        doc = std::make_unique<OrvelScript>();
        path = kInstant + name + ".txt";
        if (!doc->ss_ReadFile(path.c_str())) {
            g_Assert.ac_AssertFail("KQRegenTable::kqrt_Load : Error found", path.c_str());
            return "KQRegenTable::kqrt_Load : Error found";
        }
    }
    Entry e;
    Key(name.c_str(), e.name);
    e.doc = std::move(doc);
    docs_.push_back(std::move(e));
    // Sorting moves the entries but not the documents they own, so pointers from kqrt_Find stay
    // good until kqrt_Clear. Equal keys keep their load order, and the search meets the earliest.
    std::stable_sort(docs_.begin(), docs_.end(), [](const Entry& a, const Entry& b) { return kqrt_Less(a.name, b.name); });
    return nullptr;
}

const OrvelScript* KQRegenTable::kqrt_Find(const char* name) const {
    uint8_t key[kNameBytes];
    Key(name, key);
    auto it = std::lower_bound(docs_.begin(), docs_.end(), key,
                               [](const Entry& e, const uint8_t* k) { return kqrt_Less(e.name, k); });
    // lower_bound gives the first entry not below the key, which may be another name, so the bytes
    // are compared too.
    if (it == docs_.end() || std::memcmp(it->name, key, kNameBytes) != 0) return nullptr;
    return it->doc.get();
}

std::string KQRegenTable::kqrt_NameAt(int n) const {
    if (n < 0 || n >= int(docs_.size())) return {};
    const char* p = reinterpret_cast<const char*>(docs_[size_t(n)].name);
    // A name filling all 12 bytes has no terminator.
    return std::string(p, strnlen(p, kNameBytes));
}
