#pragma once
// What monsters say ("MobChat.txt"). Until the monster chat is built,
// loading reads the file.
#include "foundation/OrvelScript.h"

namespace MobChat {

class MobChatManager {
public:
    // The world's file, else the shared one; neither stops the server.
    void mcm_Load(const char* worldName);
    OrvelScript& mcm_Script() { return doc_; }

private:
    OrvelScript doc_;
};

extern MobChatManager g_MobChatManager;

} // namespace MobChat
