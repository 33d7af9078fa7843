// Writes libFuzzer dictionaries of the registered command words: client.dict
// (the client table) and peer.dict (the sibling servers' tables), each word
// as its two bytes on the wire.
#include <cstdint>
#include <cstdio>
#include <string>

#include "command/AmpersandCommand.h"
#include "command/ZoneStart.h"
#include "server/DispatchTables.h"
#include "server/PacketRegistry.h"

namespace {

template <class Table>
void Words(FILE* f, const char* table, Table& t) {
    for (uint32_t word = 0; word < 0x10000; ++word)
        if (t.pft_IsRegistered(uint16_t(word)))
            std::fprintf(f, "%s_%04x=\"\\x%02X\\x%02X\"\n", table, word, word & 0xFF, word >> 8);
}

} // namespace

int main(int argc, char** argv) {
    const std::string folder = argc > 1 ? argv[1] : ".";
    ZoneStart_Install();
    PacketRegistry::pr_FillTables();
    FILE* client = std::fopen((folder + "/client.dict").c_str(), "w");
    FILE* peer = std::fopen((folder + "/peer.dict").c_str(), "w");
    if (!client || !peer) {
        std::fprintf(stderr, "cannot write the dictionaries in %s\n", folder.c_str());
        return 1;
    }
    Words(client, "client", g_ClientProtocol);
    // The operator command words, for the chat lines of an operator.
    int n = 0;
    TheAmpersandCommand().l_ForEach([&](AmpersandCommandElement* e, List<AmpersandCommandElement>*, ListHandle) {
        std::fprintf(client, "amp_%03d=\"", n++);
        for (size_t i = 0; i < e->name.fn_Length(); ++i) std::fprintf(client, "\\x%02X", uint8_t(e->name.fn_Bytes[i]));
        std::fprintf(client, "\"\n");
        return true;
    });
    Words(peer, "wm", g_WorldManagerProtocol);
    Words(peer, "db", g_GameDBProtocol);
    Words(peer, "log", g_GameLogProtocol);
    Words(peer, "optool", g_OPToolProtocol);
    Words(peer, "ring", g_ZoneListenProtocol);
    // The peer world target's player: its character number and handle mark.
    std::fprintf(peer, "charno=\"\\xEE\\xFF\\xC0\\x00\"\nhandle=\"\\xFE\\xCA\"\n");
    std::fclose(client);
    std::fclose(peer);
    return 0;
}
