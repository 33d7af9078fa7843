// The message globals run by a real Lua state on the brain fixture's map:
// the frames players in view and single receivers get, the fixed fields'
// bounds, the argument texts behind their length bytes, and server menus
// whose entries call their owner's function only while the owner lives.
#include "mob/MobBrainFixture.h"

#include <lua5.2/lua.hpp>

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <string>
#include <vector>

#include "lua/LuaGlobals.h"
#include "lua/LuaScriptScenario.h"
#include "mob/MobPlayerState.h"
#include "mob/ServerMenu.h"
#include "mob/ServerMenuFuncter.h"
#include "support/PacketBytes.h"
#include "tests/lua/LuaRun.h"

using namespace brain_test;
using OrvelObjectClass::OrvelMob;
using OrvelObjectClass::OrvelObject;
using OrvelObjectClass::OrvelPlayer;

namespace {

constexpr uint16_t Word(uint16_t department, uint16_t command) { return uint16_t(department << 10 | command); }

template <class T>
T At(const std::string& frame, size_t at) {
    T v{};
    if (at + sizeof v <= frame.size()) std::memcpy(&v, frame.data() + at, sizeof v);
    return v;
}

// Records the script calls the menu entries make.
struct MenuLua : lua::Service {
    struct Call {
        std::string function;
        OrvelObject* object;
        OrvelObject* player;
        std::string text;
    };
    std::vector<Call> calls;
    int32_t lss_FuncExec(LuaScriptScenario*, const char* function,
                         LuaScriptArgument::LuaArgumentDefault& argument) override {
        auto& click = static_cast<LuaScriptArgument::LuaArgumentNPCClick&>(argument);
        calls.push_back({function, click.object, click.player, click.text});
        return 1;
    }
};

class MessageBindings : public BrainFixture {
protected:
    void SetUp() override {
        BrainFixture::SetUp();
        L = luaL_newstate();
        luaL_openlibs(L);
        lua::lg_RegisterGlobals(L);
    }
    void TearDown() override {
        lua_close(L);
        BrainFixture::TearDown();
    }
    std::string Run(const std::string& call) { return lua_test::Run(L, call); }
    static std::string H(const OrvelObject& o) { return std::to_string(o.so_OwnHandle()); }
    OrvelPlayer* Player(int32_t x, int32_t y) {
        OrvelPlayer* p = AddPlayer(x, y);
        p->sp_MapSinkOpen();
        return p;
    }
    // The frames of one command word the player got since the last look.
    static std::vector<std::string> Got(OrvelPlayer& p, uint16_t word) {
        std::vector<std::string> out;
        for (const std::string& f : zone_test::BatchFrames(p.sp_OutputBatch()))
            if (At<uint16_t>(f, 0) == word) out.push_back(f);
        return out;
    }
    static void Forget(std::initializer_list<OrvelPlayer*> players) {
        for (OrvelPlayer* p : players) p->sp_OutputBatch().pcb_Clear();
    }

    lua_State* L = nullptr;
};

TEST_F(MessageBindings, FixedFieldsAreCutZeroPaddedAndEndInZero) {
    OrvelMob* m = AddMob(kDeer, 1000, 1000);
    OrvelPlayer* a = Player(1050, 1000);
    OrvelPlayer* b = Player(1100, 1000);
    const std::string twenty = "ABCDEFGHIJKLMNOPQRST";
    const std::string forty = twenty + twenty;

    // To every player in view.
    EXPECT_EQ(Run("cMessage(" + H(*m) + ", '" + twenty + "')"), "1");
    for (OrvelPlayer* p : {a, b}) {
        const auto frames = Got(*p, Word(27, 18));
        ASSERT_EQ(frames.size(), 1u);
        ASSERT_EQ(frames[0].size(), 19u);
        EXPECT_EQ(frames[0].substr(2, 16), twenty.substr(0, 16));
        EXPECT_EQ(frames[0][18], 0);
    }
    Forget({a, b});
    // To one player; a target that is no player answers nil.
    EXPECT_EQ(Run("cNPCChat(" + H(*m) + ", '" + forty + "', " + H(*a) + ")"), "1");
    const auto chat = Got(*a, Word(27, 17));
    ASSERT_EQ(chat.size(), 1u);
    ASSERT_EQ(chat[0].size(), 37u);
    EXPECT_EQ(chat[0].substr(2, 32), forty.substr(0, 32));
    EXPECT_EQ(chat[0][34], 0);
    EXPECT_EQ(At<uint16_t>(chat[0], 35), m->so_OwnHandle());
    EXPECT_TRUE(Got(*b, Word(27, 17)).empty());
    struct Case {
        std::string call, answer;
    };
    const Case refusals[] = {
        {"cMessage(" + H(*m) + ", 'x', " + H(*m) + ")", ""},  // a monster is no receiver
        {"cMessage(" + H(*m) + ", 'x', 65000)", ""},
        {"cMessage(65000, 'x')", ""},
        {"cMessage(" + H(*m) + ")", ""},
        {"cNPCChat(nil, 'x')", ""},
    };
    for (const Case& c : refusals) EXPECT_EQ(Run(c.call), c.answer) << c.call;
}

TEST_F(MessageBindings, ScriptMessagesCarryTheirTextsBehindTheirLengthBytes) {
    OrvelMob* m = AddMob(kDeer, 1000, 1000);
    OrvelPlayer* a = Player(1050, 1000);
    OrvelPlayer* b = Player(1100, 1000);
    Forget({a, b});

    // Two arguments: five zero lengths, 39 bytes.
    EXPECT_EQ(Run("cScriptMessage_Obj(" + H(*a) + ", 'Hello')"), "");
    auto frames = Got(*a, Word(27, 21));
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(frames[0].size(), 39u);
    EXPECT_EQ(frames[0].substr(2, 5), "Hello");
    EXPECT_EQ(frames[0].substr(34, 5), std::string(5, '\0'));
    // A number travels in its string form; nil leaves its place empty.
    Forget({a});
    EXPECT_EQ(Run("cScriptMessage_Obj(" + H(*a) + ", 'Hello', 'one', 42, nil, 'four')"), "");
    frames = Got(*a, Word(27, 21));
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(frames[0].size(), 39u + 3 + 2 + 4);
    EXPECT_EQ(frames[0].substr(34, 5), std::string("\x03\x02\x00\x04\x00", 5));
    EXPECT_EQ(frames[0].substr(39), "one42four");

    // A text longer than its length byte: exactly as many bytes as the byte says.
    Forget({a});
    const std::string long300(300, 'z');
    EXPECT_EQ(Run("cScriptMsg(" + H(*a) + ", nil, 'Msg', string.rep('z', 300), 'end')"), "");
    frames = Got(*a, Word(8, 121));
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(At<uint16_t>(frames[0], 2), 0xFFFF);
    EXPECT_EQ(uint8_t(frames[0][36]), uint8_t(300));
    EXPECT_EQ(frames[0].size(), 41u + uint8_t(300) + 3);
    EXPECT_EQ(frames[0].substr(41 + uint8_t(300)), "end");
    // A dead player, a monster or a map name nobody has: nothing.
    Forget({a, b});
    EXPECT_EQ(Run("cScriptMsg(" + H(*m) + ", nil, 'Msg')"), "");
    EXPECT_EQ(Run("cScriptMsg('NoMap', nil, 'Msg')"), "");
    EXPECT_EQ(Run("cScriptMsg({}, nil, 'Msg')"), "");
    EXPECT_TRUE(Got(*a, Word(8, 121)).empty());

    // The simple form: the speaker's handle and 41 bytes to those in view.
    EXPECT_EQ(Run("cSimpleChatScriptMsg(" + H(*m) + ", 'Hi')"), "1");
    for (OrvelPlayer* p : {a, b}) {
        frames = Got(*p, Word(8, 121));
        ASSERT_EQ(frames.size(), 1u);
        EXPECT_EQ(frames[0].size(), 41u);
        EXPECT_EQ(At<uint16_t>(frames[0], 2), m->so_OwnHandle());
    }
    EXPECT_EQ(Run("cSimpleChatScriptMsg('" + H(*m) + "', 'Hi')"), "") << "a numeric text is no number";
    EXPECT_EQ(Run("cSimpleChatScriptMsg(" + H(*m) + ", 5)"), "") << "the message must be a string";

    // Within a range: the players near, through their map senders.
    Forget({a, b});
    EXPECT_EQ(Run("cScriptMessage_Range(" + H(*m) + ", 75, 'Near')"), "");
    EXPECT_EQ(Got(*a, Word(27, 21)).size(), 1u);
    EXPECT_TRUE(Got(*b, Word(27, 21)).empty());
    Forget({a});
    EXPECT_EQ(Run("cScriptMessage_Range(" + H(*m) + ", 0, 'Near')"), "");
    EXPECT_TRUE(Got(*a, Word(27, 21)).empty());
}

TEST_F(MessageBindings, ChatTestCutsItsTextAtTheLengthByte) {
    OrvelMob* m = AddMob(kDeer, 1000, 1000);
    OrvelPlayer* a = Player(1050, 1000);
    Forget({a});
    EXPECT_EQ(Run("cNPCChatTest(" + H(*m) + ", string.rep('y', 300), " + H(*a) + ")"), "");
    std::vector<std::string> frames;
    for (const std::string& f : zone_test::BatchFrames(a->sp_OutputBatch()))
        if (f.find(std::string(200, 'y')) != std::string::npos) frames.push_back(f);
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(std::count(frames[0].begin(), frames[0].end(), 'y'), 255);
}

TEST_F(MessageBindings, AServerMenuHoldsTenItemsAndItsEntriesCallALivingOwner) {
    MenuLua recording;
    lua::Install(&recording);
    OrvelMob* owner = AddMob(kDeer, 1000, 1000);
    LuaScriptScenario scenario;
    owner->so_AIBinding().instance = &scenario;
    OrvelPlayer* a = Player(1050, 1000);
    a->so_SetFeatureState(ObjectFeature::Mob, MobPlayerState::Make(*a));
    Forget({a});

    std::string pairs;
    for (int i = 1; i <= 12; ++i) pairs += ", 'Item" + std::to_string(i) + "', 'Fn" + std::to_string(i) + "'";
    EXPECT_EQ(Run("cServerMenu(" + H(*a) + ", " + H(*owner) + ", 'Pick'" + pairs + ")"), "1");
    auto menus = Got(*a, Word(15, 1));
    ASSERT_EQ(menus.size(), 1u);
    ASSERT_GE(menus[0].size(), size_t(ServerMenu::kHeadLength));
    EXPECT_EQ(menus[0].substr(2, 4), "Pick");
    EXPECT_EQ(uint8_t(menus[0][ServerMenu::kHeadLength - 1]), 10);
    EXPECT_EQ(At<uint16_t>(menus[0], 2 + ServerMenu::kTitleSize + 1), ServerMenu::kNoNPC);
    ServerMenuActor& actor = MobPlayerState::Of(*a)->serverMenu;
    ASSERT_EQ(actor.sma_Count(), 10);

    // Picking the third item calls Fn3 of the owner with (owner, player, "").
    ServerMenuActor::Entry third = actor.sma_Entry(2);
    third.function(*a, third.data);
    ASSERT_EQ(recording.calls.size(), 1u);
    EXPECT_EQ(recording.calls[0].function, "Fn3");
    EXPECT_EQ(recording.calls[0].object, owner);
    EXPECT_EQ(recording.calls[0].player, a);
    EXPECT_EQ(recording.calls[0].text, "");

    // An item text without a function name after it ends the items.
    Forget({a});
    EXPECT_EQ(Run("cServerMenu(" + H(*a) + ", " + H(*owner) + ", 'Pick', 'One', 'FnOne', 'Two')"), "1");
    menus = Got(*a, Word(15, 1));
    ASSERT_EQ(menus.size(), 1u);
    EXPECT_EQ(uint8_t(menus[0][ServerMenu::kHeadLength - 1]), 1);
    ServerMenuActor::Entry kept = actor.sma_Entry(0);

    // The slot now holds another object (another pool serial): silent.
    ServerMenuActor::Entry reused = kept;
    const uint32_t otherSerial = owner->so_GetSerial() + 1;
    std::memcpy(reused.data + offsetof(ServerMenuFuncter::LuaMenuEntry, ownerSerial), &otherSerial, 4);
    reused.function(*a, reused.data);
    EXPECT_EQ(recording.calls.size(), 1u);
    // The owner leaves: silent too.
    owner->so_AIBinding() = AIScriptBinding{};
    owner->so_Unmark(0, false, 0);
    g_OrvelObjectManager.som_FreeObject(owner->so_OwnHandle(), 0, 0);
    kept.function(*a, kept.data);
    EXPECT_EQ(recording.calls.size(), 1u);
    OrvelMob* reuse = AddMob(kDeer, 1000, 1000);

    const std::string refusals[] = {
        "cServerMenu(nil, " + H(*reuse) + ", 'Pick')",
        "cServerMenu(" + H(*a) + ", nil, 'Pick')",
        "cServerMenu(" + H(*reuse) + ", " + H(*reuse) + ", 'Pick')",
        "cServerMenu(" + H(*a) + ", " + H(*reuse) + ")",
    };
    for (const std::string& call : refusals) EXPECT_EQ(Run(call), "") << call;
    lua::Install(&lua);
}

} // namespace
