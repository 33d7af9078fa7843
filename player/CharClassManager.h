#pragma once
// The character classes and their parameter files ("Param<Class>Server.txt",
// table "Param", one row per level 1 to 150). Until classes are built,
// loading reads every file and checks that each level has its row.
#include <memory>

#include "foundation/OrvelScript.h"

class CharClassManager {
public:
    static constexpr int kClasses = 27;
    static constexpr int kLevels = 150;
    // The parameter file names of classes 1 to 27, in id order.
    static const char* const kParamFiles[kClasses];

    // A file that cannot be read or lacks a level stops the server.
    void ccm_Load(const char* worldName);

private:
    std::unique_ptr<OrvelScript> docs_[kClasses];
};

extern CharClassManager g_CharClassManager;
