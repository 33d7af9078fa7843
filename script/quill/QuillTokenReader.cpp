/*
 * Turns a stream of bytes into tokens: quoted strings, runs of digits, words, and single
 * characters for the rest. RawByte reads from the file or from memory, ReadChar removes comments
 * and counts lines on top of it, and tr_ReadToken builds the token in token_ through Append.
 * Failures go through Fail, whose false is passed straight up to the caller.
 */
#include "script/quill/QuillTokenReader.h"

#include <cstring>

namespace {
bool QuillIsLetter(int c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; }
bool QuillIsDigit(int c) { return c >= '0' && c <= '9'; }
} // namespace

QuillTokenReader::QuillTokenReader(FILE* file, int* line) : file_(file), line_(line) {}

// The bytes are not copied, so data must stay alive as long as the reader.
QuillTokenReader::QuillTokenReader(const char* data, size_t size, int* line)
    : data_(reinterpret_cast<const unsigned char*>(data)), size_(size), line_(line) {}

const char* QuillTokenReader::tr_ErrorText() const {
    switch (error_) {
    case kUnexpectedEof: return "Unexpected EOF";
    case kStringOverLine: return "String over line";
    case kFileEndInString: return "File end in string";
    case kNumberReadFail: return "Number read fail";
    case kTokenTooLong: return "Token too long";
    case kNestingTooDeep: return "Nesting too deep";
    default: return "";
    }
}

// 0..255, or EOF; never a sign-extended byte.
int QuillTokenReader::RawByte() {
    if (file_)
        return fgetc(file_);
    if (data_ == nullptr || at_ >= size_)
        return EOF;
    return data_[at_++];
}

bool QuillTokenReader::SkipCommentLine() {
    for (;;) {
        int c = RawByte();
        if (c == EOF)
            return false;
        if (c == '\n') {
            ++*line_;
            return true;
        }
    }
}

// The line break goes with the comment, so ab;x with cd on the next line reads as abcd.
int QuillTokenReader::ReadChar() {
    if (pendingChar_ >= 0) {
        int c = pendingChar_;
        pendingChar_ = -1;
        return c;
    }
    int c = RawByte();
    if (c == '\n') {
        ++*line_;
        return c;
    }
    if (c != ';')
        return c;
    if (!SkipCommentLine())
        return EOF;
    // Whole comment lines that follow go too.
    for (;;) {
        c = RawByte();
        if (c == ';') {
            if (!SkipCommentLine())
                return EOF;
            continue;
        }
        if (c == '\n')
            ++*line_;
        return c;
    }
}

bool QuillTokenReader::Fail(Error e) {
    if (error_ == kNone)
        error_ = e;
    return false;
}

// The terminator is renewed after each character, so token_ is a complete string at every point.
bool QuillTokenReader::Append(int c) {
    if (tokenLength_ >= kScriptValueMaxLength)
        return Fail(kTokenTooLong);
    token_.text[tokenLength_++] = char(c);
    token_.text[tokenLength_] = 0;
    return true;
}

// A refused entry is not counted, so tr_Leave belongs only after a true answer.
bool QuillTokenReader::tr_Enter() {
    if (nesting_ >= kQuillNestingLimit)
        return Fail(kNestingTooDeep);
    ++nesting_;
    return true;
}

// An empty token cannot be put back, since an empty slot means that nothing is pending.
void QuillTokenReader::tr_PutBack(const char* token) { ScriptValueCopy(&pendingToken_, token); }

bool QuillTokenReader::tr_ReadToken(ScriptValue* out) {
    if (error_ != kNone)
        return false;
    if (!pendingToken_.empty()) {
        ScriptValueCopy(out, pendingToken_.text);
        ScriptValueClear(&pendingToken_);
        return true;
    }
    tokenLength_ = 0;
    token_.text[0] = 0;
    int c;
    // EOF is tested first because it is negative and would otherwise pass for a blank, looping
    // forever.
    do {
        c = ReadChar();
    } while (c != EOF && c <= ' ');
    // An end of file before a token is an error; inside a number or word it only ends that token,
    // and the next read fails.
    if (c == EOF)
        return Fail(kUnexpectedEof);
    if (!Append(c))
        return false;
    // Both quotes stay in the token; ScriptValueUnquote can take them off.
    if (c == '"') {
        for (;;) {
            c = ReadChar();
            if (c == EOF)
                return Fail(kFileEndInString);
            if (c == '\n')
                return Fail(kStringOverLine);
            if (!Append(c))
                return false;
            if (c == '"')
                break;
        }
    } else if (QuillIsDigit(c)) {
        for (;;) {
            c = ReadChar();
            if (c == EOF || c <= ' ')
                break;
            // 12ab fails here, while 12+ gives 12 and keeps the plus sign for the next token.
            if (QuillIsLetter(c))
                return Fail(kNumberReadFail);
            if (!QuillIsDigit(c)) {
                pendingChar_ = c;
                break;
            }
            if (!Append(c))
                return false;
        }
    } else if (QuillIsLetter(c)) {
        for (;;) {
            c = ReadChar();
            if (c == EOF || c < ' ')
                break;
            if (!QuillIsLetter(c) && !QuillIsDigit(c)) {
                pendingChar_ = c;
                break;
            }
            if (!Append(c))
                return false;
        }
    }
    // A character of no other kind is a token by itself, so >= arrives as > and then =.
    ScriptValueCopy(out, token_.text);
    return true;
}
