#pragma once
// Character titles: the title table ("CharacterTitleData.orv", read by the
// loading stage "moon") and the title states ("CharacterTitleStateServer.orv").
// Until titles are built, loading reads and checks both.
#include <cstdint>

#include "foundation/DataReader.h"
#include "player/PlayerTableRows.h"

extern BinaryDataBox<CharacterTitleData> gCharacterTitleData;

class CCharacterTitleDataStateServer {
public:
    // True when the table at path carries this code and row size.
    bool Read(const char* path, uint32_t code, uint32_t rowSize);

private:
    CDataReader reader_;
};

extern CCharacterTitleDataStateServer g_CharacterTitleStateServer;
