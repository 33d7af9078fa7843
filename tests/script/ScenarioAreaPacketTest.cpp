// 27/6 and 27/8 on a map that plays a film watching an area: a report marks
// the film's unit only from a player who is up (modes 1, 2, 6) and whose
// packet holds a whole area name.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "foundation/ServerTick.h"
#include "script/QuillKeywordStatements.h"
#include "script/ScenarioBookShelf.h"
#include "script/ScenarioHost.h"
#include "script/ScriptPacketHandlers.h"
#include "support/LogFiles.h"
#include "support/TempDir.h"
#include "world/MoveFixture.h"
#include "world/OrvelAxialFlag.h"

namespace {

namespace fs = std::filesystem;

// Feeds hand-built client packets to the area handlers and reads the result straight from the
// interrupt units of a running film. SetUp writes the Watch book, puts it on the shelf and gives
// the map a cinema of its own. The test steps the film until both units are armed, then sends one
// report per case and compares the marks of the two units. The clock stands still throughout, so
// the film moves on by its routine calls alone.
uint32_t g_areaNow = 0;
uint32_t AreaNow() { return g_areaNow; }

class ScenarioAreaPackets : public move_test::MoveFixture {
protected:
    void SetUp() override {
        fs::create_directories(dir_.path() / "Zone");
        // Book paths begin with "../9Data", so the working directory must be the Zone folder
        // before a book is written or read.
        fs::current_path(dir_.path() / "Zone");
        ServerTick::SetSource(&AreaNow);
        g_areaNow = 100000;
        // The keyword statements must be in the table before a book is read, since the parser
        // meets interruptset and waitinterrupt in it.
        QuillKeywordStatements::qks_Build();
        g_ScenarioBookShelf.sbs_Clear();
        SetUpMap(MapFileWriter::BlockBitmap::ForSize(2000, 2000));
        auto cinema = std::make_unique<ScenarioCinema>();
        // The map takes ownership of the cinema below; this raw pointer is good only as long as
        // the map keeps it.
        cinema_ = cinema.get();
        map->map->fm_SetScenarioPlayer(std::move(cinema));
        cinema_->cc_SetArgument(map->map.get(), map->map->fm_GetCenterObject());
        const fs::path p = "../9Data/Orvel/ScenarioBookShelf/Watch.ps";
        fs::create_directories(p.parent_path());
        // The order of the lines fixes the unit numbers used below: arealeave becomes unit 0,
        // areaentry unit 1. Each has a count of 1, and the pause keeps the film from ending.
        zone_test::WriteFile(p, "open [main]\n var got \"\" v \"\" .\n"
                                " interruptset arealeave \"l\" 1 \"Centre\" \"out\" .\n"
                                " interruptset areaentry \"e\" 1 \"Centre\" \"in\" .\n"
                                " waitinterrupt got \"v\" .\n pause hour 1 .\nclose\n");
        ASSERT_TRUE(g_ScenarioBookShelf.sbs_Read("Watch"));
    }
    void TearDown() override {
        g_ScenarioBookShelf.sbs_Clear();
        MoveFixture::TearDown();
        ServerTick::SetSource(nullptr);
        fs::current_path(dir_.path());
    }
    ScriptInterrupt::ScriptInterruptArgument& Unit(int i) {
        return cinema_->cc_FilmAt(0)->fb_Theater.t_Interrupts.sim_At(i);
    }
    static void Report(OrvelObjectClass::OrvelPlayer& p, int cmd, const std::string& name, int length = 32) {
        std::string packet(size_t(2 + length), '\0');
        // The command word goes low byte first: for cmd 6 it is 27 * 1024 + 6 = 0x6C06, sent as 06
        // 6C.
        const uint16_t word = uint16_t(27 << 10 | cmd);
        packet[0] = char(word & 0xFF), packet[1] = char(word >> 8);
        // Replaces as many bytes as it writes, so the packet keeps its size; a longer name is cut
        // and a shorter one stays padded with zeros.
        packet.replace(2, std::min(name.size(), size_t(length)), name.substr(0, size_t(length)));
        auto* frame = reinterpret_cast<NETCOMMAND*>(packet.data());
        if (cmd == 6)
            ScriptClientPackets::sp_NC_SCENARIO_AREAENTRY_ACK(p, frame, int(packet.size()), 0);
        else
            ScriptClientPackets::sp_NC_SCENARIO_AREALEAVE_ACK(p, frame, int(packet.size()), 0);
    }

    zone_test::ScopedTempDir dir_;
    ScenarioCinema* cinema_ = nullptr;
};

TEST_F(ScenarioAreaPackets, OnlyAWholeReportFromAPlayerWhoIsUpMarksTheUnit) {
    OrvelObjectClass::OrvelPlayer* p = AddPlayer(500, 500);
    ASSERT_EQ(cinema_->cc_PlayFilm("Watch", nullptr, map->map.get()), 0);
    for (int i = 0; i < 20; ++i) cinema_->cc_Routine();
    ASSERT_EQ(cinema_->cc_FilmAt(0)->fb_Theater.t_Interrupts.sim_Count(), 2);

    struct Case {
        const char* what;
        uint8_t mode;
        int cmd;
        // A std::string with an explicit length can carry bytes after a zero, as the ten-byte
        // "Centre" case does.
        std::string name;
        int length;
        int unit;  // the unit marked, -1 none
    } cases[] = {
        {"dead", 3, 6, "Centre", 32, -1},
        {"off the map", 0, 6, "Centre", 32, -1},
        {"too short", 1, 6, "Centre", 31, -1},
        {"another area", 1, 6, "Elsewhere", 32, -1},
        {"garbage after the name", 1, 6, std::string("Centre\0xyz", 10), 32, 1},
        {"riding, leaving", 6, 8, "Centre", 32, 0},
    };
    for (const Case& c : cases) {
        // No routine runs between the cases, so marks left by one would still stand in the next.
        Unit(0).fired = Unit(1).fired = 0;
        Unit(0).pending = Unit(1).pending = 0;
        p->so_SetMode(c.mode);
        Report(*p, c.cmd, c.name, c.length);
        for (int u = 0; u < 2; ++u) {
            EXPECT_EQ(Unit(u).fired != 0, u == c.unit) << c.what << " unit " << u;
            // A report gives its unit 100 checks to find the player in the area.
            EXPECT_EQ(Unit(u).pending, u == c.unit ? 100 : 0) << c.what << " unit " << u;
            if (u == c.unit) {
                EXPECT_EQ(Unit(u).eventValue, p->so_OwnHandle()) << c.what;
            }
        }
    }
    // This map has no area of that name: the marks never fire, and use up
    // their checks.
    p->so_SetMode(1);
    // 150 rounds outlast the 100 checks; a unit that fired would have spent its count of 1 and
    // left the list.
    for (int i = 0; i < 150; ++i) cinema_->cc_Routine();
    EXPECT_EQ(cinema_->cc_FilmAt(0)->fb_Theater.t_Interrupts.sim_Count(), 2);
}

} // namespace
