// The client scramble key of a generated world: 499 random bytes in the
// server's folder, readable by its owner only. Every world gets its own.
#include <cstdio>
#include <random>

#include "server/ClientScramble.h"
#include "tools/worldgen/WorldGen.h"

namespace worldgen {

std::filesystem::path ScrambleKeyFile(const GenOptions& o) { return ServerFolder(o) / kScrambleKeyDefaultFile; }

bool WriteScrambleKey(const GenOptions& o) {
    std::random_device entropy;
    unsigned char key[ClientScrambleTable::kSize];
    for (unsigned char& b : key) b = static_cast<unsigned char>(entropy());
    std::filesystem::path path = ScrambleKeyFile(o);
    FILE* f = fopen(path.c_str(), "wb");
    if (f == nullptr) {
        fprintf(stderr, "worldgen: cannot write %s\n", path.c_str());
        return false;
    }
    bool ok = fwrite(key, 1, sizeof key, f) == sizeof key;
    ok = fclose(f) == 0 && ok;
    std::error_code ec;
    std::filesystem::permissions(path, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write,
                                 std::filesystem::perm_options::replace, ec);
    if (!ok) fprintf(stderr, "worldgen: cannot write %s\n", path.c_str());
    return ok;
}

} // namespace worldgen
