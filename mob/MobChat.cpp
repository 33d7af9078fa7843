#include "mob/MobChat.h"

#include "foundation/CallTrace.h"
#include "server/StartupLoad.h"

namespace MobChat {

MobChatManager g_MobChatManager;

void MobChatManager::mcm_Load(const char* worldName) {
    FUNCTION_TRACE("MobChat::MobChatManager::mcm_Load");
    if (!startup::ReadWorldText(doc_, worldName, "MobChat.txt"))
        startup::Stop("MobChat::MobChatManager::mcm_Load : Error in Script read", doc_.ss_ErrorLine(),
                      "MobChat::MobChatManager::mcm_Load");
}

} // namespace MobChat
