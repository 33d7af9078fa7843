#include "house/MiniHouseTables.h"

#include "foundation/CallTrace.h"
#include "server/StartupLoad.h"

BinaryDataBox<MiniHouseFurnitureObjEffect> gMiniHouseObjEffect;
BinaryDataBox<DiceRate> gMiniHouseDiceRate;
BinaryDataBox<DiceGame> gMiniHouseDiecGame;
BinaryDataBox<DiceDividind> gMiniHouseDiceDividind;
MiniHouseEndureDataBox g_MiniHouseEndureDataBox;
MiniHouseObjAniDataBox g_MiniHouseObjAniDataBox;
ChargedItemEffectDataBox<MiniHouse> g_MiniHouseDataBox;
ChargedItemEffectDataBox<MiniHouseFurniture> g_MiniHouseFurnitureDataBox;

void MiniHouseEndureDataBox::mhe_Load() {
    FUNCTION_TRACE("MiniHouseEndureDataBox::mhe_Load");
    startup::ReadTableOrStop(rows_, "MiniHouseEndure.orv");
}

void MiniHouseObjAniDataBox::mhoadb_Load() {
    FUNCTION_TRACE("MiniHouseObjAniDataBox::mhoadb_Load");
    startup::ReadTableOrStop(rows_, "MiniHouseObjAni.orv");
}
