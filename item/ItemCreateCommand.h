#pragma once
// The operator's "&makeitem index [options]": one new item into his first
// free inventory cell, through the same creation request as every gift.
#include <string>
#include <vector>

namespace OrvelObjectClass {
class OrvelPlayer;
class OrvelObject;
}

namespace ItemCreate {

// args[0] is the command word, args[1] the item's index name, then option
// texts ("-L5", ...) up to the first that does not start with '-'. Answers
// the text to tell the operator, or null. An unknown index name is only
// logged; a full inventory creates nothing and says nothing.
const char* ac_MakeItem(OrvelObjectClass::OrvelObject& player, const std::vector<std::string>& args);

} // namespace ItemCreate
