#pragma once
// Splits a command line into tokens in one pass, code page 949 aware: a
// double-byte character is one character and its trail byte never counts
// as a separator, quote or escape.
//   separators  end a non-empty token (runs give no empty tokens);
//   singles     become a token of their own;
//   quotes      open a quoted run that the same character closes (not kept);
//   escapes     take the next character as it is (a trailing one is dropped).
// Any set may be null or empty. The operator commands use " ", none, "\"" and
// "\\".
#include <string>
#include <vector>

void SplitCommandArguments(const char* text, std::vector<std::string>& out, const char* separators,
                           const char* singles, const char* quotes, const char* escapes);
