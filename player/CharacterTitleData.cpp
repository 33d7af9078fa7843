#include "player/CharacterTitleData.h"

#include "foundation/CallTrace.h"

BinaryDataBox<CharacterTitleData> gCharacterTitleData;
CCharacterTitleDataStateServer g_CharacterTitleStateServer;

bool CCharacterTitleDataStateServer::Read(const char* path, uint32_t code, uint32_t rowSize) {
    FUNCTION_TRACE("CCharacterTitleDataStateServer::Read");
    return reader_.dr_LoadAndCheck(path, code, rowSize);
}
