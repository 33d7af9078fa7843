// Operator command lines arrive in chat from clients: any bytes must split
// without reading past the text.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "foundation/CodePage949.h"
#include "foundation/CommandTokenizer.h"
#include "foundation/String.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string text(reinterpret_cast<const char*>(data), size);
    std::vector<std::string> out;
    SplitCommandArguments(text.c_str(), out, " ", nullptr, "\"", "\\");
    // The first bytes double as the sets, double-byte characters included.
    std::string sets = text.substr(0, 8);
    SplitCommandArguments(text.c_str(), out, sets.c_str(), sets.c_str() + sets.size() / 2, "'", "\xB0");
    String s(text.c_str());
    s.str_MakeUpper();
    CodePage949::cp_Compare(s.str_Text(), text.c_str());
    return 0;
}
