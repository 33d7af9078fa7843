#pragma once
// The sample-world generator. A world folder looks like this:
//   <out>/ServerInfo/ServerGroup.txt
//   <out>/9Data/Orvel/...            binary tables, text tables, maps, scripts
//   <out>/9Data/ServerInfo/ZoneServerInfo.txt
//   <out>/ZoneServer/                the server's own folder (its executable is copied
//                                    here, since the server works from its own folder)
//   <out>/ZoneServer/ZoneServerInfo/ZoneServerInfo.txt
//   <out>/LocalWorld/Characters.txt  the characters the local world's peers serve
// Each writer adds its files; whoever makes the server read a new file at start
// adds its writer here.
#include <cstdint>
#include <filesystem>
#include <string>

namespace worldgen {

struct GenOptions {
    std::filesystem::path out;
    int portBase = 17000;      // listeners take ports from here upwards
    uint32_t seed = 1;         // random content (e.g. keys) derives from it
    std::string worldName = "SampleWorld";
    std::string serverGroup = "SampleGroup";
    int zoneNumber = 1;
};

// Folder of the server's executable within a world.
inline std::filesystem::path ServerFolder(const GenOptions& o) { return o.out / "ZoneServer"; }
inline std::filesystem::path DataFolder(const GenOptions& o) { return o.out / "9Data" / "Orvel"; }

// Writers, in the order main runs them. Each answers false after printing why.
bool WriteServerFiles(const GenOptions& o);   // server group and server information
bool WriteDataTables(const GenOptions& o);    // binary tables and text tables
bool WriteScrambleKey(const GenOptions& o);   // the client scramble key (random per world)
bool WriteCharacterStore(const GenOptions& o); // the local world's characters
bool WriteCharacterItems(const GenOptions& o); // their items, money and fame
bool WriteShopFiles(const GenOptions& o);      // the merchants' list files

// The scramble key file of a world (the server's default setting names it).
std::filesystem::path ScrambleKeyFile(const GenOptions& o);
// The character store of a world.
std::filesystem::path CharacterStoreFile(const GenOptions& o);

// Runs every writer.
bool GenerateWorld(const GenOptions& o);

} // namespace worldgen
