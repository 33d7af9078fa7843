// The database's answer to a tutorial step's save (4/280): 4/281 with the
// character number and the step, the state kept with a known character.
#include <gtest/gtest.h>

#include <string>

#include "tools/peers/CharacterStore.h"
#include "tools/peers/TutorialPlay.h"

namespace {

using peers::Frame;

Frame Save(uint32_t charNo, uint32_t state, uint8_t step) {
    Frame f;
    f.command = uint16_t(4 << 10 | 280);
    auto put = [&](uint32_t v) {
        for (int i = 0; i < 4; ++i) f.body += char(v >> (8 * i));
    };
    put(charNo), put(77), put(state);
    f.body += char(step);
    return f;
}

TEST(TutorialPlay, AStepSaveIsAnsweredWithTheStepAndKeepsTheState) {
    peers::CharacterStore store;
    peers::StoredCharacter c;
    c.charNo = 1001;
    c.id = "Tutee";
    c.userNo = 77;
    c.map = "Rou";
    ASSERT_TRUE(store.Add(c, nullptr));

    const Frame request = Save(1001, 3, 9);
    ASSERT_TRUE(peers::IsTutorialStepSave(request));
    Frame answer;
    ASSERT_TRUE(peers::TutorialStepSaveAnswer(request, store, &answer));
    EXPECT_EQ(answer.command, uint16_t(4 << 10 | 281));
    ASSERT_EQ(answer.body.size() + 2, 11u);
    EXPECT_EQ(answer.body.substr(0, 4), request.body.substr(0, 4));
    EXPECT_EQ(uint8_t(answer.body[8]), 9);
    EXPECT_EQ(store.FindByCharNo(1001)->tutorial, 3u);

    // An unknown character is answered all the same; a short request is not.
    EXPECT_TRUE(peers::TutorialStepSaveAnswer(Save(4242, 5, 1), store, &answer));
    Frame cut = request;
    cut.body.pop_back();
    EXPECT_FALSE(peers::TutorialStepSaveAnswer(cut, store, &answer));
}

} // namespace
