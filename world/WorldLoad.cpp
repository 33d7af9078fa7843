/*
 * Builds world file paths: the data root first, then the formatted rest, cut to what the buffer
 * still holds.
 */
#include "world/WorldLoad.h"

#include <cstdarg>

#include "foundation/DataReader.h"

const char* WorldDataRoot() { return DataRoot(); }

void WorldDataPath(char* out, size_t size, const char* format, ...) {
    int n = snprintf(out, size, "%s", WorldDataRoot());
    if (n < 0 || size_t(n) >= size) return;
    va_list args;
    va_start(args, format);
    vsnprintf(out + n, size - size_t(n), format, args);
    va_end(args);
}
