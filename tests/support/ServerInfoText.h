#pragma once
// Server information files written by tests: the definitions every such
// file starts with, and this zone (7 of world 1) with the SERVER lines a
// test gives.
#include <string>

namespace zone_test {

inline constexpr const char kServerInfoDefines[] =
    "#DEFINE MYSERVER <STRING> <STRING> <INTEGER> <INTEGER> <INTEGER> #ENDDEFINE\n"
    "#DEFINE SERVERGROUP <STRING> #ENDDEFINE\n"
    "#DEFINE WORLD <INTEGER> <STRING> <STRING> #ENDDEFINE\n"
    "#DEFINE SERVER <STRING> <INTEGER> <INTEGER> <INTEGER> <INTEGER> <STRING> <INTEGER> <INTEGER> <INTEGER> "
    "#ENDDEFINE\n";

inline std::string Zone07ServerInfo(const std::string& servers) {
    return std::string(kServerInfoDefines) +
           "MYSERVER \"Zone07\" \"Zone Seven\" 6 1 7\n"
           "SERVERGROUP \"Test\"\n"
           "WORLD 1 \"W1\" \"World\"\n" +
           servers + "#END\n";
}

} // namespace zone_test
