#pragma once
// The NPCs of the zone: the rows of the world's "NPC.txt" (table "OrvelNPC"),
// one role object per row, the placed NPC of each row, the event NPCs shown
// and hidden on the world manager's word, and NPCs placed at run time.
//
// Entries 0 .. count-1 are the table NPCs, sorted by handle once placed;
// entries count .. 1023 hold the run-time NPCs, which share their table
// row's role.
#include <cstdint>
#include <memory>
#include <vector>

#include "foundation/OrvelScript.h"
#include "world/MapLinkRecord.h"

class NPCRoleBase;
class FieldMap;
namespace OrvelObjectClass {
class OrvelObject;
}

struct NPCEntry {
    const uint8_t* row = nullptr;  // the "OrvelNPC" record; null when empty
    NPCRoleBase* role = nullptr;
    uint16_t handle = 0xFFFF;
};

class NPCManager {
public:
    static constexpr uint32_t kMaxNPC = 1024;
    // Row layout of table "OrvelNPC".
    static constexpr int kIndexNameWidth = 33;
    static constexpr int kMapOffset = 33;
    static constexpr int kMapWidth = 13;
    static constexpr int kXOffset = 53;
    static constexpr int kYOffset = 57;
    static constexpr int kDirectionOffset = 61;
    static constexpr int kMenuAskOffset = 63;
    static constexpr int kRoleOffset = 64;
    static constexpr int kRoleWidth = 20;
    static constexpr int kArgumentOffset = 84;
    static constexpr int kRowSize = 104;
    // Row layout of table "LinkTable" (a MapLinkRecord).
    static constexpr int kLinkMapOffset = 20;
    static constexpr int kLinkPartyOffset = 96;
    static constexpr int kLinkSize = 97;
    // A gate lists at most this many destinations (the 6/31 list's room).
    static constexpr int kMaxDestinations = 5;
    static constexpr int kScheduleNameWidth = 32;

    NPCManager();
    ~NPCManager();

    // The world's NPC.txt, else the shared one; an unreadable file, an empty
    // list, an unknown role word, a bad link row or a text format the gates
    // cannot fill stops the server.
    void nm_Load(const char* worldName);
    // Places every table NPC (event NPCs stay off their maps), then sorts the
    // table part by handle. Answers how many stand or wait hidden.
    uint32_t nm_SetNPC();
    void nm_StandNPC(const char* indexName);
    void nm_StandEndNPC(const char* indexName);
    // A run-time NPC of a table row of that name on that map (x, y or
    // direction of -1: the row's).
    bool nm_DynamicRegenerateNPC(FieldMap* map, const char* indexName, int32_t x, int32_t y, int32_t direction);
    void nm_ReleaseDynamicNPC(uint16_t handle);
    NPCEntry* nm_FindNPC(uint16_t handle);
    // The table NPC's row by handle; run-time NPCs are not found.
    const uint8_t* nm_FindNPCRow(uint16_t handle) const;

    uint32_t nm_Count() const { return count_; }
    OrvelScript& nm_GetNPCScript() { return doc_; }
    NPCEntry& nm_Entry(uint32_t i) { return entries_[i < kMaxNPC ? i : 0]; }
    // The n-th "LinkTable" row over all keys; null past the last.
    const MapLinkRecord* nm_LinkRow(uint32_t n) const;
    // Frees the roles and empties the list (tests load again).
    void nm_Clear();

    // Row fields.
    static void nm_RowName(const uint8_t* row, char (&out)[kIndexNameWidth + 1]);
    static void nm_RowMap(const uint8_t* row, char (&out)[kMapWidth + 1]);

private:
    OrvelScript doc_;
    uint32_t count_ = 0;
    NPCEntry entries_[kMaxNPC];
    std::vector<std::unique_ptr<NPCRoleBase>> roles_;
};

extern NPCManager g_NPCManager;
