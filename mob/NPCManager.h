#pragma once
// The NPC list of the world ("NPC.txt", table "OrvelNPC"). Until NPCs are
// built, loading reads and checks the list and placing looks each NPC's
// monster up; putting NPCs on their maps comes with the NPCs themselves.
#include <cstdint>

#include "foundation/OrvelScript.h"

class NPCManager {
public:
    static constexpr uint32_t kMaxNPC = 1024;
    // Row layout of table "OrvelNPC".
    static constexpr int kIndexNameWidth = 33;
    static constexpr int kRoleOffset = 64;
    static constexpr int kRoleWidth = 20;
    // Row layout of table "LinkTable".
    static constexpr int kLinkMapOffset = 20;
    static constexpr int kLinkPartyOffset = 96;

    // The world's NPC.txt, else the shared one; an unreadable file, an empty
    // list, an unknown role word or a bad link row stops the server.
    void nm_Load(const char* worldName);
    // Every NPC of the list in order; an NPC whose monster the monster table
    // lacks is logged and left out. Answers how many were taken.
    uint32_t nm_SetNPC();
    uint32_t nm_Count() const { return count_; }
    OrvelScript& nm_GetNPCScript() { return doc_; }

private:
    OrvelScript doc_;
    uint32_t count_ = 0;
};

extern NPCManager g_NPCManager;
