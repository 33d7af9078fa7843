// The test client's own reading of the client data files against the
// server's: the digests it sends in 6/1 must be the ones the server keeps
// after loading the same world.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "foundation/ClientDataFileList.h"
#include "foundation/DataReader.h"
#include "foundation/TableCatalogue.h"
#include "support/TempDir.h"
#include "tools/peers/ClientDataDigests.h"
#include "tools/peers/LoginMode.h"
#include "tools/peers/Md5.h"
#include "tools/worldgen/DataTables.h"
#include "tools/worldgen/WorldGen.h"

namespace {

// MD5 adds a 0x80 byte and an eight-byte length to the message. With 55 bytes that makes 55 + 9 =
// 64, which fills one block exactly; with 56 it makes 65 and needs a second block. The 80-byte
// case carries message text into a second block.
TEST(ClientMd5, MatchesTheReferenceDigests) {
    struct Case {
        std::string in;
        const char* digest;
    } cases[] = {
        {"", "d41d8cd98f00b204e9800998ecf8427e"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72"},
        {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
        // 55, 56 and 64 bytes: the length's bits in the first or a second block.
        {std::string(55, 'a'), "ef1772b6dff9a122358552954ad0df65"},
        {std::string(56, 'a'), "3b0c8ac703f828b04c6c197006d17218"},
        {std::string(64, 'a'), "014842d480b571495a4a0363793f7367"},
        {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
         "57edf4a22be3c955ac49da2e2107b67a"},
    };
    // No two cases share a length, so the printed size is enough to tell which one failed.
    for (const Case& c : cases) EXPECT_EQ(peers::Md5Hex(c.in.data(), c.in.size()), c.digest) << c.in.size();
}

// Each test works on freshly written tables in its own temporary folder, but the server's digest
// list is a global that outlives the fixture. It is therefore cleared on both sides of a test.
class ClientDigests : public testing::Test {
protected:
    void SetUp() override {
        options_.out = dir_.path() / "world";
        ASSERT_TRUE(worldgen::WriteDataTables(options_));
        g_ClientDataFileList.cdfl_Clear();
    }
    void TearDown() override { g_ClientDataFileList.cdfl_Clear(); }

    // Loads every table as the server's loaders do, filling its registry.
    void LoadAsTheServer() {
        // The load path below is relative and starts with "../", so the server folder has to exist
        // and be the working directory first. The calling test creates it.
        std::filesystem::current_path(worldgen::ServerFolder(options_));
        for (const TableInfo& t : kTableCatalogue) {
            CDataReader r;
            ASSERT_TRUE(r.dr_Load((std::string("../9Data/Orvel/") + t.file).c_str())) << t.file;
        }
        std::filesystem::current_path(dir_.path());
        // Makes sure the comparison that follows runs against a full list and not one with gaps.
        ASSERT_TRUE(g_ClientDataFileList.cdfl_IsComplete()) << g_ClientDataFileList.cdfl_FirstMissing();
    }
    // Joins the digests in index order without separators, the form handed to cdfl_Compare.
    static std::string Joined(const peers::ClientDigests& d) {
        std::string all;
        for (const std::string& s : d) all += s;
        return all;
    }

    zone_test::ScopedTempDir dir_;
    worldgen::GenOptions options_;
};

TEST_F(ClientDigests, AreTheDigestsTheServerKeeps) {
    std::filesystem::create_directories(worldgen::ServerFolder(options_));
    LoadAsTheServer();
    peers::ClientDigests digests;
    std::string error;
    ASSERT_TRUE(peers::ReadClientDigests(worldgen::DataFolder(options_).string(), &digests, &error)) << error;
    // 49 files of 32 hex digits give 1568 characters. The size is checked first because
    // cdfl_Compare receives a pointer without a length.
    ASSERT_EQ(Joined(digests).size(), 49u * 32u);
    EXPECT_EQ(g_ClientDataFileList.cdfl_Compare(Joined(digests).data()), -1);

    // A client whose copy of the last file differs is named by that index.
    std::filesystem::path last;
    for (const auto& e : std::filesystem::recursive_directory_iterator(worldgen::DataFolder(options_)))
        if (e.path().filename() == "ChargedDeletableBuff.orv") last = e.path();
    ASSERT_FALSE(last.empty());
    // One appended byte is enough to change the digest. The temporary stream closes at the end of
    // this statement, so the byte is in the file before it is read again.
    std::ofstream(last, std::ios::binary | std::ios::app) << "x";
    ASSERT_TRUE(peers::ReadClientDigests(worldgen::DataFolder(options_).string(), &digests, &error)) << error;
    // Indexes count from 0, so the last of 49 files is 48. The server's list still holds the
    // digests of the unchanged file.
    EXPECT_EQ(g_ClientDataFileList.cdfl_Compare(Joined(digests).data()), 48);
}

TEST_F(ClientDigests, AMissingFileIsNamed) {
    std::filesystem::path map;
    for (const auto& e : std::filesystem::recursive_directory_iterator(worldgen::DataFolder(options_)))
        if (e.path().filename() == "MapInfo.orv") map = e.path();
    ASSERT_FALSE(map.empty());
    std::filesystem::remove(map);
    peers::ClientDigests digests;
    std::string error;
    EXPECT_FALSE(peers::ReadClientDigests(worldgen::DataFolder(options_).string(), &digests, &error));
    EXPECT_NE(error.find("MapInfo.orv"), std::string::npos) << error;
}

TEST(MapLoginBody, HoldsTheHandleTheIDAndTheDigestsInOrder) {
    peers::ClientDigests digests;
    // The letters repeat after 26, yet the two digests checked below differ: index 0 is all 'A'
    // and index 48 is all 'W', as 48 % 26 = 22.
    for (int i = 0; i < 49; ++i) digests[size_t(i)] = std::string(32, char('A' + i % 26));
    std::string body = peers::MapLoginBody(0x0A0B, "Aldric", digests);
    // 2 bytes of handle, 20 of ID and 49 * 32 = 1568 of digests make 1590.
    ASSERT_EQ(body.size(), 1590u);
    EXPECT_EQ(uint8_t(body[0]), 0x0B);
    EXPECT_EQ(uint8_t(body[1]), 0x0A);
    EXPECT_EQ(body.substr(2, 20), std::string("Aldric") + std::string(14, '\0'));
    EXPECT_EQ(body.substr(22, 32), digests[0]);
    EXPECT_EQ(body.substr(22 + 48 * 32, 32), digests[48]);
}

} // namespace
