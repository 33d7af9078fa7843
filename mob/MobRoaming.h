#pragma once
// Monster roaming paths. The loading stage "sun" loads every path that
// table "RoamingData" of "World/QuillScript.txt" names; until the roaming is
// built, a path is its text table read from the world's folder or the
// shared one.
#include <map>
#include <memory>
#include <string>

#include "foundation/OrvelScript.h"

namespace MobRoaming {

class MobRoamingSet {
public:
    // Every path of the list; an unreadable list or a listed path without
    // file stops the server.
    void mrs_Load(const char* worldName);
    // The path of that name, read when not read yet; null when neither file
    // can be read.
    OrvelScript* mrs_Load(const char* worldName, const char* name);
    // The loaded path of that name; null otherwise.
    OrvelScript* mrs_Get(const char* name);
    size_t mrs_Count() const { return paths_.size(); }

private:
    std::map<std::string, std::unique_ptr<OrvelScript>> paths_;
};

extern MobRoamingSet g_MobRoamingSet;

} // namespace MobRoaming
