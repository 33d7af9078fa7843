#pragma once
// The quest script language: one script of a quest (start, doing or end)
// read for one player. The whole text is checked when it is loaded; then
// statements come one by one. Statements on the script's own registers and
// labels run here; the rest are the quest engine's, which reads their
// record and answers the client with it.
#include <cstdint>
#include <string>

#include "foundation/DefineFile.h"

class CQuest;

#pragma pack(push, 1)
// One statement as read (101 bytes; the engine sends it to the client as it
// is). The arguments are laid out by the code; the accessors take offsets
// within the whole record (5 to 100).
struct QuestStatement {
    uint32_t Code;
    uint8_t WithoutNPC;  // set by the engine: the script runs from the quest window
    uint8_t Args[96];

    uint8_t Get8(int at) const;
    uint16_t Get16(int at) const;
    uint32_t Get32(int at) const;
    void Put8(int at, uint8_t v);
    void Put16(int at, uint16_t v);
    void Put32(int at, uint32_t v);
    // A NUL-terminated text field of room bytes at an offset.
    const char* Text(int at) const { return reinterpret_cast<const char*>(Args + (at - 5)); }
    bool PutText(int at, int room, const char* text);
};
#pragma pack(pop)
static_assert(sizeof(QuestStatement) == 101);

class CQuestParserScript {
public:
    enum Code : uint32_t {
        QSC_ERROR = 0, QSC_END, QSC_SAY, QSC_SCENARIO, QSC_CALLPS, QSC_CLEAR, QSC_ACCEPT, QSC_CANCEL, QSC_PROGRESS,
        QSC_FAILED, QSC_DONE, QSC_LINK, QSC_ABORT, QSC_DELETE_ITEM, QSC_CREATE_ITEM, QSC_DROP_ITEM, QSC_COMMENT,
        QSC_IF, QSC_GOTO, QSC_LABEL, QSC_SET, QSC_ADD, QSC_SUB, QSC_GET_PLAYER_RACE, QSC_GET_PLAYER_CLASS,
        QSC_GET_PLAYER_LEVEL, QSC_GET_PLAYER_GENDER, QSC_GET_PLAYER_EMPTY_INVENTORY, QSC_REPEAT_QUEST_GIVE_UP,
        QSC_UNKNOWNED, QSC_SET_ABSTATE, QSC_RESET_ABSTATE, QSC_IS_ABSTATE, QSC_GET_ITEM_LOT, QSC_MAX, QSC_EOF
    };
    // Operand kinds: 0 to 5 the registers RESULT, VAR1 to VAR5, 6 the
    // progress of the player's record of the script's quest, 7 a number.
    enum Operand : uint32_t { OP_RESULT = 0, OP_PROGESS = 6, OP_CONSTANT = 7 };
    static constexpr int kRegisters = 8;
    static constexpr int kNamedRegisters = 7;
    static constexpr int kMaxLabels = 64;
    static constexpr int kLabelName = 15;
    static constexpr int kFilmName = 64, kFilmArgument = 32;

    CQuestParserScript();

    // The player's records, for the PROGESS operand (none: it cannot be read).
    void SetQuest(CQuest* quest) { quest_ = quest; }

    // Prepares a script for a run: true when the whole text is valid.
    bool qps_Load(uint16_t questID, const char* text);
    // The next statement (QSC_EOF at the end of the text).
    const QuestStatement& qps_Next();
    // Runs a statement the script owns: 1 when done (or for a code above
    // 33), 0 when it is the engine's or cannot run.
    int qps_Execute(const QuestStatement& statement);
    // The value of an operand; false for PROGESS without a record and for
    // an unknown kind.
    bool qps_GetValue(uint32_t kind, uint32_t value, uint32_t* out) const;
    void qps_Close();

    // The engine reads and writes these directly.
    uint32_t m_Register[kRegisters] = {};
    uint16_t QuestID() const { return questID_; }
    // The word of the script's text at a position a statement carries (a
    // label or abnormal-state name); empty when the position is outside.
    std::string WordAt(uint32_t position) const;
    int LabelCount() const { return labelCount_; }
    const char* LabelName(int i) const { return i >= 0 && i < labelCount_ ? labels_[i].name : nullptr; }

private:
    struct Label {
        char name[kLabelName + 1];
        uint32_t position;  // of the label's own word: reading goes on after it
    };
    // A word, or null at the end of the text.
    char* Word();
    char* FindWord(const char* const* table, int count, int* index);
    // After the current word: the next one when it is a number (or, with
    // all, the word ALL), else the reader goes back and false.
    bool OptionalNumber(uint32_t* out, bool all = false);
    bool RequiredNumber(uint32_t* out);
    bool Register(int count, uint32_t* out);
    void Fail(uint32_t code, const char* word);
    bool ReadArguments(uint32_t code);
    bool StoreLabel(uint32_t position);

    DefineFile reader_;
    std::string text_;
    uint16_t questID_ = 0;
    CQuest* quest_ = nullptr;
    Label labels_[kMaxLabels] = {};
    int labelCount_ = 0;
    QuestStatement record_ = {};
    bool loaded_ = false;
};

// Statement words by code (the first 34 are the ones a script may use).
extern const char* const kQuestStatementWords[CQuestParserScript::QSC_EOF + 1];
