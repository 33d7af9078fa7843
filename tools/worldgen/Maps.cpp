/*
 * Builds the sample world's maps in memory and writes them below the data folder, with the tables
 * and text documents that refer to them. SampleMaps is the shared source: WriteMaps walks it to
 * pick a layout for each map, and the map table, the field list and the name list walk it again,
 * so its names and order tie the outputs together. A layout function fills a MapFiles, which
 * WriteMapFiles splits into separate files. A failed write is reported on stderr and makes the
 * result false, but the remaining outputs are still attempted.
 */
#include "tools/worldgen/Maps.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "foundation/BinaryTableWriter.h"
#include "foundation/DataBoxRows.h"
#include "foundation/NameRange.h"
#include "tools/worldgen/BattleMaps.h"
#include "tools/worldgen/KQSceneWorld.h"
#include "tools/worldgen/WeddingWorld.h"
#include "tools/worldgen/KingdomQuestWorld.h"
#include "tools/worldgen/TravelRows.h"
#include "tools/worldgen/ReviveWorld.h"
#include "tools/worldgen/ScenarioWorld.h"
#include "tools/worldgen/DataBoxesWorld.h"
#include "world/FieldListWriter.h"
#include "world/MapFileWriter.h"
#include "tools/worldgen/MiniHouseWorld.h"
#include "tools/worldgen/GambleRows.h"
#include "world/MapInfoFields.h"
#include "world/RecallPointTable.h"
#include "world/SubLayerInteract.h"
#include "world/WorldTableRows.h"
#include "tools/worldgen/TournamentRows.h"
#include "tools/worldgen/TournamentTestMap.h"

namespace worldgen {

namespace {

using MapFileWriter::Area;
using MapFileWriter::BlockBitmap;
using MapFileWriter::Door;

// Units of a cell index (cells are 6.25 units).
uint32_t CellOf(uint32_t units) { return uint32_t(uint64_t(units) * 8 / 50); }

bool WriteBytes(const std::filesystem::path& path, const std::string& bytes) {
    std::error_code ec;
    // An error here is dropped on purpose of the check below: if the folder could not be made,
    // writing the file fails and that is what gets reported.
    std::filesystem::create_directories(path.parent_path(), ec);
    if (MapFileWriter::WriteFile(path.string(), bytes)) return true;
    fprintf(stderr, "cannot write %s\n", path.string().c_str());
    return false;
}

template <class Row>
bool WriteTable(const GenOptions& o, const std::vector<Row>& rows) {
    // The columns come from the row type and the file name from Row::kFile, so the type alone
    // decides what is written where. An empty list still goes through the write.
    BinaryTableWriter w = BinaryTableWriter::For<Row>();
    for (const Row& r : rows) w.btw_AddRow(r);
    if (w.btw_Write((DataFolder(o) / Row::kFile).string())) return true;
    fprintf(stderr, "cannot write %s\n", Row::kFile);
    return false;
}

// A wall around the map with a gap of the given cells on the south edge
// (y = 0), filled by a door of those cells.
void Border(BlockBitmap& b, uint32_t thickness) {
    // The size is worked back from the bitmap's cell counts, so the wall sits on the bitmap's own
    // edge: 640 cells give 640 * 50 / 8 = 4000 units. All four sides are made solid here; a caller
    // that wants a gap must clear it afterwards, as Town does.
    uint32_t w = b.CellsPerRow() * 50 / 8, h = uint32_t(b.Y() * 6.25);
    b.BlockRect(0, 0, w, thickness);
    b.BlockRect(0, h - thickness, w, h);
    b.BlockRect(0, 0, thickness, h);
    b.BlockRect(w - thickness, 0, w, h);
}

// A door over a rectangle of cells starting at a byte boundary, closed = solid.
Door GateDoor(const char* name, uint32_t cellX0, uint32_t cellY0, uint32_t bytesWide, uint32_t rows) {
    // Rounds down to a multiple of eight cells, so a start off the boundary moves the door west.
    // The last cell is inclusive: the town gate starts at cell 304 and is 4 bytes wide, giving
    // cells 304 to 335, which is 1900 to 2100 units.
    uint32_t x0 = cellX0 / 8 * 8;
    return MapFileWriter::SolidDoor(name, x0, cellY0, x0 + 8 * bytesWide - 1, cellY0 + rows - 1);
}

// What a layout function hands to WriteMapFiles. The attack bitmap counts only when overlay is
// true; layouts without one put a 1 by 1 placeholder there.
struct MapFiles {
    BlockBitmap block;
    bool overlay = false;
    BlockBitmap attack;
    std::vector<Area> areas;
    std::vector<Door> doors;
};

// The town: walled, with a gate in the south wall, a few buildings, a plaza
// and a market; no monsters.
MapFiles Town(const SampleMap& m) {
    MapFiles f{BlockBitmap::ForSize(m.width, m.height), false, BlockBitmap(1, 1), {}, {}};
    Border(f.block, 50);
    // Has to follow Border, which would otherwise fill the gap again. It is as deep as the wall,
    // 50 units or 8 rows, the same 8 rows the gate's door covers.
    f.block.BlockRect(1900, 0, 2100, 50, false);  // the gate's gap
    f.block.BlockRect(600, 600, 1200, 1000);      // buildings
    f.block.BlockRect(2800, 600, 3400, 1200);
    f.block.BlockRect(600, 2600, 1000, 3400);
    f.block.BlockRect(2800, 2800, 3300, 3300);
    f.areas = {{"RouPlaza", 0, {2000, 2000, 300}}, {"RouMarket", 1, {1400, 3000, 200, 100, 30}}};
    f.areas.push_back(minihouse::BuildingZone());
    f.doors = {GateDoor("RouSouthGate", CellOf(1900), 0, 4, 8)};
    return f;
}

// A long field: a ridge across the middle with one pass, closed by a bridge
// door; a camp and a rotated ridge area. The ridge also blocks attacks.
MapFiles LongField(const SampleMap& m) {
    MapFiles f{BlockBitmap::ForSize(m.width, m.height), true, BlockBitmap::ForSize(m.width, m.height), {}, {}};
    Border(f.block, 30);
    f.block.BlockRect(3950, 0, 4050, 2600);
    // The same rectangle as in the block bitmap, so the two must be changed together. The rocks
    // below go into the block bitmap alone.
    f.attack.BlockRect(3950, 0, 4050, 2600);
    f.block.BlockRect(1000, 2000, 1600, 2300);  // rocks
    f.block.BlockRect(6000, 500, 6300, 900);
    f.areas = {{"RouNCamp", 0, {1500, 1000, 250}}, {"RouNRidge", 1, {4000, 1300, 60, 1300, 0}},
               {"RouNHill", 1, {6500, 2200, 300, 120, 45}}};
    // The door fills the pass from the ridge's north end up to the border: rows 416 to 474 (480 -
    // 416 - 5 = 59 rows). The 30-unit north wall begins at 2970 units, inside row 475.
    f.doors = {GateDoor("RouNBridge", CellOf(3950), CellOf(2600), 3, CellOf(3000) - CellOf(2600) - 5)};
    return f;
}

// A dungeon: solid rock with a grid of rooms joined by corridors, and a
// boss room behind a door.
MapFiles Dungeon(const SampleMap& m) {
    MapFiles f{BlockBitmap::ForSize(m.width, m.height), false, BlockBitmap(1, 1), {}, {}};
    // Everything starts solid and the loop carves free space out of it, so this must come first.
    f.block.BlockAll();
    for (uint32_t ry = 0; ry < 3; ++ry)
        for (uint32_t rx = 0; rx < 3; ++rx) {
            // Rooms start at 200, 950 and 1700 and are 500 wide, which leaves 250 units of rock
            // for a corridor to cross. The last room ends at 2200, 200 short of the map's 2400.
            // The last column and row get no corridor onwards, as it would lead nowhere.
            uint32_t x = 200 + rx * 750, y = 200 + ry * 750;
            f.block.BlockRect(x, y, x + 500, y + 500, false);                         // room
            if (rx < 2) f.block.BlockRect(x + 500, y + 200, x + 750, y + 300, false);  // east corridor
            if (ry < 2) f.block.BlockRect(x + 200, y + 500, x + 300, y + 750, false);  // north corridor
        }
    f.areas = {{"DunBossRoom", 1, {1950, 1950, 250, 250, 0}}, {"DunEntry", 0, {450, 450, 150}}};
    // The corridor into the boss room (from the room to its south).
    f.doors = {GateDoor("DunBossDoor", CellOf(1700), CellOf(1450), 2, 16)};
    return f;
}

// A large open field with scattered rocks and a lake in the middle.
MapFiles Wide(const SampleMap& m) {
    MapFiles f{BlockBitmap::ForSize(m.width, m.height), false, BlockBitmap(1, 1), {}, {}};
    Border(f.block, 40);
    // Rows of rocks lie 1300 apart and every second one is shifted by 600: y = 800 starts at x =
    // 700, y = 2100 at x = 1300. The + 200 in both conditions keeps a 150-unit rock at least 50
    // units inside the map.
    for (uint32_t y = 800; y + 200 < m.height; y += 1300)
        for (uint32_t x = 700 + (y / 1300 % 2) * 600; x + 200 < m.width; x += 1700) f.block.BlockRect(x, y, x + 150, y + 150);
    // The lake: cells within 1200 units of the centre.
    double cx = m.width / 2.0, cy = m.height / 2.0;
    for (uint32_t row = 0; row < f.block.Y(); ++row)
        for (uint32_t col = 0; col < f.block.CellsPerRow(); ++col) {
            // A cell is judged by its centre, hence the added half cell of 3.125. The radius
            // matches that of the WideLake area below; change both together.
            double dx = col * 6.25 + 3.125 - cx, dy = row * 6.25 + 3.125 - cy;
            if (dx * dx + dy * dy < 1200.0 * 1200.0) f.block.SetCell(col, row);
        }
    f.areas = {{"WideLake", 0, {float(cx), float(cy), 1200}}, {"WideNorth", 1, {8000, 14000, 4000, 800, 10}}};
    return f;
}

// Open ground, walled round, with one round area in the middle.
MapFiles Open(const SampleMap& m) {
    MapFiles f{BlockBitmap::ForSize(m.width, m.height), false, BlockBitmap(1, 1), {}, {}};
    Border(f.block, 40);
    const float cx = float(m.width) / 2, cy = float(m.height) / 2;
    // The revive maps get an area of their own name: the guild centre would
    // make them guild maps.
    const std::string centre = !battlemaps::IsBattleMap(m.name)               ? std::string(m.name) + "Centre"
                               : std::strcmp(m.name, battlemaps::kArena) == 0 ? "ArenaCentre"
                                                                             : "GuildCentre";
    f.areas = {{centre, 0, {cx, cy, 500}}};
    return f;
}

bool WriteMapFiles(const GenOptions& o, const SampleMap& m, const MapFiles& f) {
    std::filesystem::path dir = DataFolder(o) / "BlockInfo";
    std::string base = m.name;
    // The calls stand before "&& ok" from here on, so an earlier failure does not stop the later
    // files from being written. The base name is the unnumbered one: Dun gets a single set of
    // files for its whole range.
    bool ok = WriteBytes(dir / (base + ".orbd"), f.block.File());
    if (f.overlay) ok = WriteBytes(dir / (base + ".orob"), f.attack.File()) && ok;
    ok = WriteBytes(dir / (base + ".aid"), MapFileWriter::AreaFile(f.areas)) && ok;
    ok = WriteBytes(dir / (base + ".sbi"), MapFileWriter::DoorFile(f.doors)) && ok;
    return ok;
}

// Map-table rows: the data boxes' sample rows with the view distance and
// default point of the maps written here, plus the rows they lack.
bool WriteMapTable(const GenOptions& o) {
    std::vector<MapInfo> rows = DataBoxWorld::Sample().mapInfo;
    for (const SampleMap& m : SampleMaps()) {
        // The pointer is looked up anew for each map, because push_back may move the rows and
        // leave older pointers dangling. If a name occurs twice, the last match is the one
        // changed.
        MapInfo* row = nullptr;
        for (MapInfo& r : rows)
            if (DataBoxField::SameName(&r, MapInfoField::kName, m.name, 0, MapInfoField::kNameWidth))
                row = &r;
        if (!row) {
            rows.push_back(DataBoxWorld::Map(m.mapID, m.name));
            row = &rows.back();
        }
        SetU32(*row, MapInfoWorldField::kViewDistance, m.viewDistance);
        SetU32(*row, MapInfoWorldField::kDefaultX, m.defaultX);
        SetU32(*row, MapInfoWorldField::kDefaultY, m.defaultY);
        reinterpret_cast<uint8_t*>(row)[MapInfoWorldField::kKeepPosition] = 1;
        // These come after the common values, so what they set for their own maps stands.
        battlemaps::SetMapRow(m, *row);
        gamble::SetMapRow(m, *row);
    }
    return WriteTable(o, rows);
}

bool WriteFieldList(const GenOptions& o) {
    std::vector<FieldListWriter::Field> fields;
    int serial = 1;
    for (const SampleMap& m : SampleMaps()) {
        FieldListWriter::Field f;
        f.name = m.name;
        f.first = m.first;
        f.last = m.last;
        // Serials count from 1 in the order of SampleMaps, so inserting a map shifts the numbers
        // of those after it. A numbered range takes one serial: Dun is 3, and the map after it is
        // 4.
        f.serial = serial++;
        f.zones = {{o.serverGroup, o.zoneNumber}};
        // Every map revives in the town, at its gate.
        f.reviveMap = "Rou";
        f.revive[0][0] = 2000, f.revive[0][1] = 300;
        f.revive[1][0] = 1800, f.revive[1][1] = 350;
        if (std::strcmp(m.name, "Rou") == 0) f.trade = 1, f.booth = 1;
        // The defaults above must be in place before these calls, since each may replace them for
        // its own maps; where two touch the same field, the later one wins.
        battlemaps::SetFieldRow(m, f);
        revive::SetFieldRow(m, f);
        scenes::SetFieldRow(m, f);
        kq::SetFieldRow(m, f);
        minihouse::SetFieldRow(m, f);
        gamble::SetFieldRow(m, f);
        kqscene::SetFieldRow(m, f);
        SetTravelFieldRow(m, f);
        tournament::SetFieldRow(m, f);
        fields.push_back(f);
    }
    std::string text = FieldListWriter::Document({o.serverGroup}, fields, {}, {}, tournament::TournamentMaps());
    return WriteBytes(DataFolder(o) / "World" / "Field.txt", text);
}

std::string SubLayerDocument() {
    std::string s = "; who sees and attacks whom across sub-layers\n";
    for (const char* table : {"SendMyBrief", "CanAttack"}) {
        s += std::string("#table\t") + table + "\n";
        s += std::string("#columntype\t") + SubLayer::SubLayerInteractLoader::kColumnTypes + "\n";
        // The layer columns are spelled out by hand while the records loop up to kLayers, so a
        // change of that count needs this header changed too.
        s += "#columnname\tNo\tName\tL0\tL1\tL2\tL3\tL4\tL5\tCheck\n";
        for (int i = 0; i < SubLayer::SubLayerInteractLoader::kLayers; ++i) {
            s += "#record\t" + std::to_string(i) + "\tLayer" + std::to_string(i);
            // Layer 0 sees everyone and is seen by everyone; others see their own layer.
            bool see = std::strcmp(table, "SendMyBrief") == 0;
            // Layer 2 shows the difference: its SendMyBrief record has a 1 under L0 and L2, its
            // CanAttack record under L2 alone. Layer 0 gets a full row of ones in the first table
            // but only its own in the second.
            for (int j = 0; j < SubLayer::SubLayerInteractLoader::kLayers; ++j)
                s += (i == j || (see && (i == 0 || j == 0))) ? "\t1" : "\t0";
            s += "\t" + std::to_string(i) + "\n";
        }
    }
    return s + "#end\n";
}

// The column types come from the record class, but names and values are written by hand and must
// keep to its order. Both points repeat the default points of Rou and RouN in SampleMaps, as the
// town portals do.
std::string RecallDocument() {
    return std::string("; recall items and where they lead\n#table\t") + RecallPointRecord::kTable +
           "\n#columntype\t" + RecallPointRecord::kColumnTypes +
           "\n#columnname\tItemName\tItemIdent\tMapName\tX\tY\n"
           "#record\tRecallRou\t0\tRou\t2000\t1000\n"
           "#record\tRecallRouN\t0\tRouN\t500\t1500\n#end\n";
}

// A small 8-bit picture: a disc of value 100 with a rim of value 1.
std::string ConeBitmap() {
    const int32_t side = 21;
    // Bitmap rows are padded to a multiple of four bytes: 21 pixels take 24. The file is therefore
    // 14 + 40 + 1024 header and palette bytes plus 24 * 21 = 504 pixel bytes, 1582 in all.
    const size_t stride = (side + 3) & ~3;
    std::string s(14 + 40 + 1024 + stride * side, '\0');
    auto put16 = [&](size_t at, uint16_t v) { s[at] = char(v), s[at + 1] = char(v >> 8); };
    auto put32 = [&](size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i) s[at + i] = char(v >> (8 * i));
    };
    put16(0, 0x4D42);
    put32(2, uint32_t(s.size()));
    put32(10, 14 + 40 + 1024);
    put32(14, 40);
    put32(18, side);
    put32(22, side);
    put16(26, 1);
    put16(28, 8);
    // Palette entries start at byte 54 and are four bytes each in the order blue, green, red,
    // reserved, so + 2 reaches red. Colour 0 stays black.
    s[54 + 1 * 4 + 2] = char(255);  // colour 1: red 255 -> 100
    s[54 + 2 * 4 + 2] = char(2);    // colour 2: red 2 -> 1
    for (int32_t y = 0; y < side; ++y)
        for (int32_t x = 0; x < side; ++x) {
            // Distance is measured from the middle pixel (10, 10). Pixel (10, 3) at 7 is disc,
            // (10, 2) at 8 is rim and (10, 0) at 10 is already outside, so the picture's outermost
            // pixels are all 0.
            double d = std::sqrt(double((x - 10) * (x - 10) + (y - 10) * (y - 10)));
            s[54 + 1024 + size_t(y) * stride + size_t(x)] = char(d < 8 ? 1 : d < 10 ? 2 : 0);
        }
    return s;
}

bool WriteSmallTables(const GenOptions& o) {
    auto level = [](const char* map, uint8_t key, uint16_t lo, uint16_t hi) {
        FieldLvCondition r{};
        strncpy(r.mapName, map, sizeof r.mapName - 1);
        r.key = key, r.minLevel = lo, r.maxLevel = hi;
        return r;
    };
    auto portal = [](uint8_t index, uint8_t lvl, const char* map, uint32_t x, uint32_t y) {
        TownPortal r{};
        r.index = index, r.minLevel = lvl;
        strncpy(r.mapName, map, sizeof r.mapName);
        r.x = x, r.y = y;
        return r;
    };
    BMP cone{};
    strncpy(cone.indexName, "Cone", sizeof cone.indexName);
    strncpy(cone.fileName, "Cone", sizeof cone.fileName);
    // The dungeon is listed by its numbered names here, one condition per map of the range, unlike
    // in SampleMaps where Dun is one entry.
    bool ok = WriteTable<FieldLvCondition>(o, {level("Dun01", 0, 10, 150), level("Dun02", 0, 20, 150),
                                               level("Dun03", 0, 30, 150), level("WideField01", 0, 5, 150)});
    ok = WriteTable<TownPortal>(o, {portal(1, 0, "Rou", 2000, 1000), portal(2, 10, "RouN", 500, 1500),
                                    portal(3, 30, "WideField01", 8000, 4000)}) && ok;
    ok = WriteTable<BMP>(o, {cone}) && ok;
    ok = WriteTable<StateField>(o, {}) && ok;
    ok = WriteTable<MapBuff>(o, {}) && ok;
    // The file's base name has to match the fileName of the BMP row above.
    ok = WriteBytes(DataFolder(o) / "AreaBMP" / "Cone.bmp", ConeBitmap()) && ok;
    ok = WriteBytes(DataFolder(o) / "World" / "SubLayerInteract.txt", SubLayerDocument()) && ok;
    ok = WriteBytes(DataFolder(o) / "World" / "RecallCoord.txt", RecallDocument()) && ok;
    return ok;
}

} // namespace

const std::vector<SampleMap>& SampleMaps() {
    static const std::vector<SampleMap> maps = {
        {"Rou", 1, 4000, 4000, 1200, 2000, 1000, "-", "-"},
        {"RouN", 2, 8000, 3000, 1000, 500, 1500, "-", "-"},
        {"Dun", 7, 2400, 2400, 800, 450, 450, "01", "03"},
        {"WideField01", 6, 16000, 16000, 1500, 8000, 4000, "-", "-"},
    };
    static const std::vector<SampleMap> all = [] {
        std::vector<SampleMap> v = maps;
        // begin() and end() come from two separate calls, so each Maps() must return the same
        // container both times, not a fresh copy.
        v.insert(v.end(), battlemaps::Maps().begin(), battlemaps::Maps().end());
        v.insert(v.end(), revive::Maps().begin(), revive::Maps().end());
        v.insert(v.end(), scenes::Maps().begin(), scenes::Maps().end());
        v.insert(v.end(), kq::Maps().begin(), kq::Maps().end());
        v.insert(v.end(), minihouse::Maps().begin(), minihouse::Maps().end());
        v.insert(v.end(), gamble::Maps().begin(), gamble::Maps().end());
        v.insert(v.end(), tournament::Maps().begin(), tournament::Maps().end());
        v.insert(v.end(), kqscene::Maps().begin(), kqscene::Maps().end());
        v.insert(v.end(), weddinghall::Maps().begin(), weddinghall::Maps().end());
        v.insert(v.end(), tournament_test::Maps().begin(), tournament_test::Maps().end());
        return v;
    }();
    return all;
}

std::vector<std::string> SampleMapNames() {
    std::vector<std::string> names;
    for (const SampleMap& m : SampleMaps()) {
        if (std::strcmp(m.first, "-") == 0) {
            names.push_back(m.name);
            continue;
        }
        NameRange range;
        // Both ends of the range carry the full name: Dun with "01" and "03" runs from Dun01 to
        // Dun03.
        range.nr_Init((std::string(m.name) + m.first).c_str(), (std::string(m.name) + m.last).c_str());
        range.nr_Reset();
        while (range.nr_Next()) names.push_back(range.nr_Current());
    }
    return names;
}

bool WriteMaps(const GenOptions& o) {
    bool ok = true;
    for (const SampleMap& m : SampleMaps()) {
        // Maps of the special groups share the open layout, the three named ones have their own,
        // and whatever is left falls through to Wide. A new map that matches no test gets the lake
        // and rocks as well.
        MapFiles files = battlemaps::IsBattleMap(m.name) || revive::IsReviveMap(m.name) ||
                                 scenes::IsScenarioMap(m.name) || kq::IsKQMap(m.name) ||
                                 tournament::IsTournamentMap(m.name) || kqscene::IsSceneMap(m.name) ||
                                 gamble::IsGambleMap(m.name) ||
                                 weddinghall::IsHallMap(m.name) || tournament_test::IsTestMap(m.name)
                             ? Open(m)
                         : std::strcmp(m.name, "Rou") == 0    ? Town(m)
                         : std::strcmp(m.name, "RouN") == 0 ? LongField(m)
                         : std::strcmp(m.name, "Dun") == 0  ? Dungeon(m)
                                                            : Wide(m);
        // Only the areas are swapped; the blocks and doors remain those of the layout chosen
        // above.
        if (minihouse::IsHouseMap(m.name)) files.areas = minihouse::HouseAreas();
        ok = WriteMapFiles(o, m, files) && ok;
    }
    ok = WriteMapTable(o) && ok;
    ok = WriteFieldList(o) && ok;
    return WriteSmallTables(o) && ok;
}

} // namespace worldgen
