#pragma once
// The character classes: 29 shared class objects (0 plain, 1..27 the player
// classes in six lines, 28 every monster), built before loading, and the
// table from a class id to its object. Ids without a class of their own
// resolve to the plain class.
#include <cstdint>
#include <memory>

#include "player/CharClass.h"

class CharClassManager {
public:
    static constexpr int kClasses = 27;
    static constexpr int kObjects = 29;
    static constexpr int kIdTable = 64;
    static constexpr int kLevels = CharClass::kLevels;
    // The parameter file names of classes 1 to 27, in id order.
    static const char* const kParamFiles[kClasses];

    CharClassManager();
    ~CharClassManager();
    CharClassManager(const CharClassManager&) = delete;
    CharClassManager& operator=(const CharClassManager&) = delete;

    // Loads the parameter files of classes 1..27 in id order; the plain and
    // monster classes load nothing. A file that cannot be read or a fault in
    // it stops the server.
    void ccm_Load(const char* worldName);

    // Ids 0..63 through the table, 64 and above the plain class.
    const CharClass& ccm_GetClass(uint32_t id) const;
    const CharClass& ccm_PlainClass() const { return *objects_[0]; }
    const CharClass& ccm_MobClass() const { return *objects_[CharClass::kMobClass]; }
    // For tests: the class object of an id 0..28 to set rows in.
    CharClass& ccm_Object(uint32_t id) { return *objects_[id < kObjects ? id : 0]; }

private:
    std::unique_ptr<CharClass> objects_[kObjects];
    const CharClass* table_[kIdTable] = {};
};

extern CharClassManager g_CharClassManager;
