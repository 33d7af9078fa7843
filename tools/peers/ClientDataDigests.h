#pragma once
// The digests a game client sends in its map login: the MD5 of each of the
// 49 data files the client shares with the server, in the protocol's order,
// taken from a world's data folder as the client holds the files
// (descrambled where the data tool scrambled them).
#include <array>
#include <string>

namespace peers {

constexpr int kClientDataFileCount = 49;
extern const char* const kClientDataFiles[kClientDataFileCount];

using ClientDigests = std::array<std::string, kClientDataFileCount>;

// Searches dataFolder (a world's "9Data/Orvel") and the folders below it for
// each file, names compared without case; false with the first file missing.
bool ReadClientDigests(const std::string& dataFolder, ClientDigests* out, std::string* error);

} // namespace peers
