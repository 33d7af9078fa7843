#pragma once
// The mini house's tables: furniture effects, dice game tables (read by the
// loading stage "star"), endurance, object animations, and the charged boxes
// of the houses and their furniture. Until the mini house is built, loading
// reads and checks them.
#include "foundation/DataReader.h"
#include "house/HouseTableRows.h"
#include "itemfeature/ChargedItemEffect.h"

extern BinaryDataBox<MiniHouseFurnitureObjEffect> gMiniHouseObjEffect;
extern BinaryDataBox<DiceRate> gMiniHouseDiceRate;
extern BinaryDataBox<DiceGame> gMiniHouseDiecGame;
extern BinaryDataBox<DiceDividind> gMiniHouseDiceDividind;

class MiniHouseEndureDataBox {
public:
    // A table that does not load stops the server.
    void mhe_Load();

private:
    BinaryDataBox<MiniHouseEndure> rows_;
};

class MiniHouseObjAniDataBox {
public:
    // A table that does not load stops the server.
    void mhoadb_Load();

private:
    BinaryDataBox<MiniHouseObjAni> rows_;
};

extern MiniHouseEndureDataBox g_MiniHouseEndureDataBox;
extern MiniHouseObjAniDataBox g_MiniHouseObjAniDataBox;
extern ChargedItemEffectDataBox<MiniHouse> g_MiniHouseDataBox;
extern ChargedItemEffectDataBox<MiniHouseFurniture> g_MiniHouseFurnitureDataBox;
