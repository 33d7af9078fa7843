#pragma once
// What monsters drop ("ItemDropTable.txt" and "ItemDropGroup.txt"). Until
// drops are built, loading reads both files.
#include "foundation/OrvelScript.h"

namespace ItemDropFromMob {

class DropIndexCluster {
public:
    // Each from the world's folder, else the shared one; neither stops the server.
    void dic_Load(const char* worldName);
    OrvelScript& dic_Table() { return table_; }
    OrvelScript& dic_Groups() { return groups_; }

private:
    OrvelScript table_;
    OrvelScript groups_;
};

extern DropIndexCluster g_DropIndexCluster;

} // namespace ItemDropFromMob
