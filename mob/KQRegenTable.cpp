#include "mob/KQRegenTable.h"

#include <algorithm>
#include <filesystem>

#include "foundation/CallTrace.h"
#include "server/StartupLoad.h"

KQRegenTable g_KQRegenTable;

namespace {

constexpr const char* kKingdomQuest = "../9Data/Orvel/MobRegen/KingdomQuest/";
constexpr const char* kInstant = "../9Data/Orvel/MobRegen/Instant/";
constexpr const char* kExit = "KQRegenTable::kqrt_Load";

std::vector<std::string> ListDocuments(const char* folder) {
    namespace fs = std::filesystem;
    std::vector<std::string> names;
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
        if (it->path().extension() == ".txt") names.push_back(it->path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

} // namespace

void KQRegenTable::kqrt_Load() {
    FUNCTION_TRACE("KQRegenTable::kqrt_Load");
    const char* folders[] = {kKingdomQuest, kInstant};
    for (int i = 0; i < 2; ++i) {
        std::vector<std::string> names = ListDocuments(folders[i]);
        if (names.empty()) startup::Stop("KQRegenTable::kqrt_Load : Path Invalid", i, kExit);
        for (const std::string& name : names) kqrt_Load(name.c_str());
    }
}

void KQRegenTable::kqrt_Load(const char* fileName) {
    std::string name(fileName);
    name = name.substr(0, name.find('.'));
    if (int(docs_.size()) >= kMaxDocuments)
        startup::Stop("KQRegenTable::kqrt_Load : Too many kq regen table", int(docs_.size()), kExit);
    auto doc = std::make_unique<OrvelScript>();
    std::string path = kKingdomQuest + name + ".txt";
    if (!doc->ss_ReadFile(path.c_str())) {
        doc = std::make_unique<OrvelScript>();
        path = kInstant + name + ".txt";
        if (!doc->ss_ReadFile(path.c_str())) startup::Stop("KQRegenTable::kqrt_Load : Error found", path.c_str(), kExit);
    }
    docs_.emplace_back(name.substr(0, 12), std::move(doc));
}
