#pragma once
// Scripted attack sequences of monsters ("MobAttackSequence/<mob>.txt", one
// optional file per monster). Until they are built, loading reads the files
// that exist.
#include <cstdint>
#include <vector>

class MobAttackSequence {
public:
    // For every monster row, its file when there is one; a file that exists
    // but cannot be read stops the server.
    void mas_Load();
    // Monster ids that have a sequence, in monster table order.
    const std::vector<uint16_t>& mas_Mobs() const { return mobs_; }

private:
    std::vector<uint16_t> mobs_;
};

extern MobAttackSequence g_MobAttackSequence;
