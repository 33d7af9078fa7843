#pragma once
// Treasure containers ("World/TreasureReward.txt"). Until they are built,
// loading reads the file.
#include "foundation/OrvelScript.h"

class MagicContainer {
public:
    // A file that cannot be read stops the server.
    void mc_Load();
    OrvelScript& mc_Script() { return doc_; }

private:
    OrvelScript doc_;
};

extern MagicContainer g_MagicContainer;
