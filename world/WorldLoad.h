#pragma once
// What the world's loaders share. A loader that cannot go on writes its
// failure lines and answers the text of its fatal exit (null when it loaded);
// the start-up form stops the server with that text. Tests call the answering
// form, so they see the lines without ending the process.
#include <cstdio>

#include "foundation/AssertClass.h"

using WorldLoadStop = const char*;

// Ends the process with the loader's own text when it failed.
inline void WorldStopOnFailure(WorldLoadStop stop) {
    if (stop) g_Assert.ac_AssertExit(stop);
}

// The data root every world file lies below ("../9Data/Orvel/", the table
// reader's data root).
const char* WorldDataRoot();

// root + the formatted rest, e.g. WorldDataPath(buf, sizeof buf, "BlockInfo/%s.orbd", name).
void WorldDataPath(char* out, size_t size, const char* format, ...) __attribute__((format(printf, 3, 4)));
