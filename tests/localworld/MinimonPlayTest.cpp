// The minimon records the world manager and the database keep: each save's
// record kept whole by its character, a frame of another length refused, and
// the record handed back with the character's data.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "player/MapLoginPackets.h"
#include "tools/peers/LocalWorld.h"
#include "tools/peers/MinimonPlay.h"

namespace {

// Plays the two peers that save minimon records, first against the record keeper alone and then
// through a running local world over TCP. The helpers build the packet bodies, Keep takes a save,
// Stored shows the bare 50 bytes, and RecordFor wraps them in a 4/290 frame. In the first test the
// bad frames go in before a good one, so that the still empty store proves they were refused.
template <class T>
void MinimonPlayPut(std::string& s, T v) {
    s.append(reinterpret_cast<const char*>(&v), sizeof v);
}

// The bytes count up from the seed: Record(1) holds 1 to 50 and Record(7) holds 7 to 56. A record
// from the wrong save, or one taken at a shifted offset, therefore compares unequal.
std::string Record(uint8_t seed) {
    std::string r;
    for (int i = 0; i < 50; ++i) r += char(seed + i);
    return r;
}

TEST(MinimonPlay, KeepsTheLastSavedRecordOfEitherPeerAndHandsItBack) {
    peers::MinimonPlay play;
    EXPECT_FALSE(play.RecordFor(3, 1001).has_value());

    peers::Frame db;
    db.command = peers::MinimonPlay::kDatabaseSave;
    MinimonPlayPut<uint32_t>(db.body, 1001);
    db.body += Record(1) + std::string(24, '\1');
    peers::Frame wm;
    wm.command = peers::MinimonPlay::kWorldSave;
    MinimonPlayPut<uint16_t>(wm.body, 9);
    MinimonPlayPut<uint32_t>(wm.body, 1001);
    wm.body += Record(7);

    // One byte too few (77 of 78), one too many (57 of 56), and a body of the world manager's
    // length under another command.
    peers::Frame shortDb = db, longWm = wm, other = wm;
    shortDb.body.pop_back();
    longWm.body += '\0';
    other.command = 16 << 10 | 55;
    for (const peers::Frame* bad : {&shortDb, &longWm, &other}) EXPECT_FALSE(play.Keep(*bad));
    EXPECT_FALSE(play.Stored(1001).has_value());

    ASSERT_TRUE(play.Keep(db));
    auto kept = play.Stored(1001);
    ASSERT_TRUE(kept.has_value());
    EXPECT_EQ(std::string(kept->begin(), kept->end()), Record(1));
    ASSERT_TRUE(play.Keep(wm));
    const auto back = play.RecordFor(3, 1001);
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(back->command, 4 << 10 | 290);
    ASSERT_EQ(back->body.size(), 56u);
    uint16_t handle = 0;
    uint32_t charNo = 0;
    std::memcpy(&handle, back->body.data(), 2);
    std::memcpy(&charNo, back->body.data() + 2, 4);
    // The handle is the one given to RecordFor, not the 9 that came with the save.
    EXPECT_EQ(handle, 3);
    EXPECT_EQ(charNo, 1001u);
    EXPECT_EQ(back->body.substr(6), Record(7));
    EXPECT_FALSE(play.RecordFor(3, 1002).has_value());
}

TEST(MinimonPlay, TheLocalWorldHandsTheSavedRecordBackAfterTheCharactersData) {
    peers::CharacterStore store;
    std::string error;
    ASSERT_TRUE(store.Parse("character user=12 char=112 id=Brina class=6 level=4 map=Rou x=30 y=40\n", &error))
        << error;
    peers::LocalWorld world(store);
    ASSERT_TRUE(world.Start("127.0.0.1", {}));
    peers::TcpPeer wm;
    ASSERT_TRUE(wm.Connect("127.0.0.1", world.BoundPorts().worldManager));
    auto ready = wm.ReceiveFrame();
    ASSERT_TRUE(ready && ready->command == peers::Command(2, 1));
    // The length is given because the zero bytes would otherwise end the text after two bytes.
    wm.SendFrame(peers::Command(2, 2), std::string("\x06\x01\x00\x00\x00\x01\x00", 7));
    auto confirm = wm.ReceiveFrame();
    ASSERT_TRUE(confirm && confirm->command == peers::Command(2, 3));

    std::string save;
    MinimonPlayPut<uint16_t>(save, 5);
    MinimonPlayPut<uint32_t>(save, 112);
    save += Record(3);
    wm.SendFrame(peers::MinimonPlay::kWorldSave, save);
    // No answer to the save is read here, so the test polls the world until the record is kept.
    ASSERT_TRUE(peers::ServerPeer::WaitFor([&] { return world.Minimons().Stored(112).has_value(); }));

    layout::NC_CHAR_ZONE_CHARDATA_REQ r{};
    r.zoneHandle = 0x21;
    r.nCharRegNo = 112;
    r.nWMSHandle = 5;
    std::strncpy(r.charID, "Brina", sizeof r.charID);
    // The struct starts with the two-byte command word, which SendFrame takes separately, so the
    // body begins after it.
    wm.SendFrame(peers::Command(4, 28), std::string(reinterpret_cast<const char*>(&r) + 2, sizeof r - 2));
    std::optional<peers::Frame> record;
    while (auto f = wm.ReceiveFrame()) {
        if (f->command != peers::Command(4, 290)) continue;
        record = *f;
        break;
    }
    ASSERT_TRUE(record.has_value());
    EXPECT_EQ(record->body.substr(6), Record(3));
}

} // namespace
