#include "world/WorldLoad.h"

#include <cstdarg>
#include <string>

namespace {
const char kDefaultRoot[] = "../9Data/Orvel/";
std::string g_root = kDefaultRoot;
} // namespace

const char* WorldDataRoot() { return g_root.c_str(); }

void SetWorldDataRoot(const char* root) { g_root = (root && *root) ? root : kDefaultRoot; }

void WorldDataPath(char* out, size_t size, const char* format, ...) {
    int n = snprintf(out, size, "%s", g_root.c_str());
    if (n < 0 || size_t(n) >= size) return;
    va_list args;
    va_start(args, format);
    vsnprintf(out + n, size - size_t(n), format, args);
    va_end(args);
}
