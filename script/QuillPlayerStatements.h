#pragma once
// What the statements that talk to players share with their tests.
#include <string>

// The dialog window's text: each "%s" of the format takes the next of the
// texts (an empty text once they run out), "%%" gives '%', and any other
// conversion stays as written. The format is data from a dialog script:
// it never reaches a printf of its own.
std::string QuillFormatDialog(const char* format, const std::string* texts, int count);
