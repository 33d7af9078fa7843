#pragma once
// Cuts an event-script file into tokens for the parser, with one token of
// put-back and one pending character. Comments (';' to the end of the line,
// inside strings too) are never delivered. Bytes are read unsigned: a byte
// of 128 or more is an ordinary one-character token outside strings.
//
// An error sticks: once a read failed (a bad number, a broken string, a
// token over 255 characters, nesting too deep, the end of the file) every
// later read fails with the same text, so no construct can go on parsing the
// rest of a broken token and the load fails where the reader stopped.
#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "script/quill/ScriptValue.h"

// How deep constructs may nest (blocks, else-if chains, parentheses, '#'
// chains and operator chains together): bounds the recursion of parsing,
// evaluation and destruction.
constexpr int kQuillNestingLimit = 128;

class QuillTokenReader {
public:
    enum Error : uint8_t { kNone, kUnexpectedEof, kStringOverLine, kFileEndInString, kNumberReadFail, kTokenTooLong, kNestingTooDeep };

    // Reads an open file; the line counter belongs to the caller.
    QuillTokenReader(FILE* file, int* line);
    // Reads bytes in memory (the fuzz target and the benchmarks).
    QuillTokenReader(const char* data, size_t size, int* line);

    bool tr_ReadToken(ScriptValue* out);
    // One slot: a second put-back replaces the first.
    void tr_PutBack(const char* token);

    // Constructs that nest call these around their parse; false (and the
    // error "Nesting too deep") past kQuillNestingLimit.
    bool tr_Enter();
    void tr_Leave() { --nesting_; }

    Error tr_Error() const { return error_; }
    const char* tr_ErrorText() const;
    int tr_Line() const { return *line_; }

private:
    int RawByte();
    int ReadChar();
    // Skips a comment's bytes through its line break; false at the end of the file.
    bool SkipCommentLine();
    bool Fail(Error e);
    bool Append(int c);

    FILE* file_ = nullptr;
    const unsigned char* data_ = nullptr;
    size_t size_ = 0;
    size_t at_ = 0;
    int* line_;
    int pendingChar_ = -1;
    ScriptValue pendingToken_;
    ScriptValue token_;
    size_t tokenLength_ = 0;
    int nesting_ = 0;
    Error error_ = kNone;
};
