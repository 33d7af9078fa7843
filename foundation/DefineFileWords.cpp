// The word reader of DefineFile: a text held whole in memory, split into words
// in place (each word's ending separator becomes a zero byte).
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "foundation/DefineFile.h"
#include "foundation/DefineFileText.h"

namespace {
constexpr const char* kDefaultSeparators = " \t\r\n";
// A file larger than this is not a definition file.
constexpr long kMaxFileSize = 64L * 1024 * 1024;
} // namespace

bool DefineFile::df_OpenFile(const char* path) {
    df_Close();
    if (!path) return false;
    FILE* f = fopen(path, "rb");
    if (!f) return false;
    file_ = f;
    fileOpen_ = true;
    if (!ReloadBuffer()) {
        df_Close();
        return false;
    }
    fresh_ = true;
    return true;
}

bool DefineFile::df_LoadText(const char* text) {
    df_Close();
    if (!text || !*text) return false;
    givenText_ = text;
    if (!ReloadBuffer()) {
        df_Close();
        return false;
    }
    fresh_ = true;
    return true;
}

// Fills the buffer afresh from the open file or the given text.
bool DefineFile::ReloadBuffer() {
    free(buf_);
    buf_ = nullptr;
    len_ = 0;
    if (fileOpen_) {
        if (fseek(file_, 0, SEEK_END) != 0) return false;
        long size = ftell(file_);
        if (size < 0 || size > kMaxFileSize || fseek(file_, 0, SEEK_SET) != 0) return false;
        buf_ = static_cast<char*>(malloc(size_t(size) + 1));
        if (!buf_) return false;
        if (size > 0 && fread(buf_, 1, size_t(size), file_) != size_t(size)) return false;
        len_ = size_t(size);
    } else {
        buf_ = static_cast<char*>(malloc(givenText_.size() + 1));
        if (!buf_) return false;
        memcpy(buf_, givenText_.data(), givenText_.size());
        len_ = givenText_.size();
    }
    buf_[len_] = 0;
    return true;
}

void DefineFile::df_SetSeparators(const char* separators) {
    snprintf(separators_, sizeof separators_, "%s", separators ? separators : kDefaultSeparators);
}

char* DefineFile::df_NextWord() {
    if (!buf_) return nullptr;
    size_t p = fresh_ ? 0 : pos_;
    fresh_ = false;
    if (p > len_) return nullptr;
    // Pass over separators; a double-byte character is never a separator.
    while (p < len_ && deftext::IsSeparatorAt(buf_, len_, p, separators_)) p++;
    if (p >= len_) {
        pos_ = len_ + 1;
        // A text ending in separators gives one empty word before its end.
        ended_ = 0;
        if (len_ == 0) return current_ = nullptr;
        current_ = buf_ + len_;
        return current_;
    }
    current_ = buf_ + p;
    while (p < len_ && !deftext::IsSeparatorAt(buf_, len_, p, separators_)) p += deftext::CharLength(buf_, len_, p);
    if (p >= len_) {
        ended_ = 0;
        pos_ = len_ + 1;
    } else {
        ended_ = buf_[p];
        buf_[p] = 0;
        pos_ = p + 1;
    }
    return current_;
}

char* DefineFile::df_FindWord(const char* const* table, int count, int* index) {
    char* word = df_NextWord();
    if (index) *index = -1;
    if (!word || !*word || !index) return word;
    for (int i = 0; i < count; ++i) {
        if (table[i] && deftext::EqualNoCase(word, table[i])) {
            *index = i;
            break;
        }
    }
    return word;
}

char* DefineFile::df_QuotedText() {
    if (!buf_) return nullptr;
    size_t p = fresh_ ? 0 : pos_;
    fresh_ = false;
    if (p > len_) return nullptr;
    while (p < len_ && buf_[p] != '"') p += deftext::CharLength(buf_, len_, p);
    if (p >= len_) {
        pos_ = len_ + 1;
        return nullptr;
    }
    size_t start = ++p;
    while (p < len_ && buf_[p] != '"') p += deftext::CharLength(buf_, len_, p);
    ended_ = '"';
    if (p >= len_) {
        // No closing quote: the text runs to the end.
        pos_ = len_ + 1;
    } else {
        buf_[p] = 0;
        pos_ = p + 1;
    }
    current_ = buf_ + start;
    return current_;
}

// Drops the rest of the current word's line. A word ended by the line feed
// itself has no rest, so nothing of the next line is dropped.
void DefineFile::df_SkipLine() {
    if (!buf_ || fresh_ || pos_ == 0 || pos_ > len_) return;
    if (ended_ == '\n') return;
    if (buf_[pos_] == '\n') return;
    size_t p = pos_;
    while (p < len_ && buf_[p] != '\n') p++;
    pos_ = p;
}

void DefineFile::df_Mark() { mark_ = current_ ? size_t(current_ - buf_) : 0; }

char* DefineFile::df_Restart(long position) {
    if (!fileOpen_ && givenText_.empty()) return nullptr;
    if (!ReloadBuffer()) return nullptr;
    size_t p = position < 0 ? mark_ : size_t(position);
    if (p > len_) p = len_ + 1;
    fresh_ = false;
    pos_ = p;
    return df_NextWord();
}

void DefineFile::df_CloseFile() {
    free(buf_);
    buf_ = nullptr;
    len_ = 0;
    if (file_) fclose(file_);
    file_ = nullptr;
    fileOpen_ = false;
    givenText_.clear();
}

void DefineFile::df_Close() {
    df_CloseFile();
    current_ = nullptr;
    pos_ = 0;
    mark_ = 0;
    fresh_ = true;
    ended_ = 0;
}
