/*
 * Writes two text tables of messages, one to the shared script folder and one to the folder of the
 * configured world. MessageDocument builds the complete text in memory with the line ending it is
 * given, and WriteText puts it on disk byte for byte. Both files are attempted even if the first
 * fails, and the result is true only when both were written completely.
 */
#include <cstdio>
#include <filesystem>
#include <string>

#include "tools/worldgen/DataTables.h"
#include "tools/worldgen/WorldGen.h"

// The "#"-command text tables of the sample world.
namespace worldgen {

namespace {

// Replaces any file already at the path, and makes the missing parent folders first so that it
// works on an empty output folder.
bool WriteText(const std::filesystem::path& path, const std::string& text) {
    std::error_code ec;
    // The error code overload keeps this from throwing on a file system error. The code itself is
    // not examined; if the folder is really missing, the fopen below fails and reports the path.
    std::filesystem::create_directories(path.parent_path(), ec);
    // Binary mode keeps the line endings as built. In text mode Windows would turn "\n" into
    // "\r\n" and so spoil both the LF and the CRLF file.
    FILE* f = fopen(path.string().c_str(), "wb");
    if (!f) {
        fprintf(stderr, "cannot write %s\n", path.string().c_str());
        return false;
    }
    // A short write counts as a failure. An empty text passes, as 0 bytes written equals its size.
    bool ok = fwrite(text.data(), 1, text.size(), f) == text.size();
    // fclose stands first so that the file is closed even after a short write. Its result counts
    // because buffered bytes may only reach the disk, and fail, at this point.
    return fclose(f) == 0 && ok;
}

// A message document: one keyed table "Script" of index and text.
std::string MessageDocument(const char* title, std::initializer_list<std::pair<const char*, const char*>> texts,
                            const char* eol) {
    std::string s = std::string("; ") + title + eol;
    s += std::string("#table\tScript") + eol;
    s += std::string("#columntype\tindex\tstring[256]") + eol;
    s += std::string("#columnname\tScrIndex\tScrString") + eol;
    for (const auto& [key, text] : texts) s += std::string("#record\t") + key + "\t" + text + eol;
    s += std::string("#end") + eol;
    return s;
}

} // namespace

// Texts go into their records unescaped, so a tab or line break inside one would split the record.
// Placeholders such as %d and %s are written as they stand and belong to whoever formats the
// message later.
bool WriteTextTables(const GenOptions& o) {
    const std::filesystem::path data = DataFolder(o);
    // "ETC" lies in the shared folder (written with CRLF, as the data tool
    // does); "MenuString" in the world's own folder.
    bool ok = WriteText(data / "Script" / "ETC.txt",
                        MessageDocument("Server messages",
                                        {{"DeamonDead", "The daemon has been defeated."},
                                         {"ServerNotice", "Welcome to the sample world."},
                                         {"Yes", "Yes"},
                                         {"No", "No"},
                                         {"LevelLimit", "Only levels %d to %d may pass."},
                                         {"PartyLimitedField", "No parties may pass."},
                                         {"RecallDisableField", "Recall cannot be used here."},
                                         {"KQEntryMapErr0", "You cannot enter the kingdom quest from here."},
                                         {"KQEntryMapErr1", "Go to an ordinary field first."},
                                         {"KQEntryInCamp0", "You cannot enter the kingdom quest from a booth."},
                                         {"KQEntryInCamp1", "Close your booth first."},
                                         {"GTEntryMapErr0", "You cannot enter the guild tournament from here."},
                                         {"GTEntryMapErr1", "Go to an ordinary field first."},
                                         {"Cancel", "Cancel"}},
                                        "\r\n"));
    // WriteText stands to the left of && ok on purpose: the other way round, a failure of the
    // first file would skip this one.
    ok = WriteText(data / "World" / o.worldName / "Script" / "MenuString.txt",
                   MessageDocument("Menu texts", {{"MenuClose", "Close"}, {"MenuOk", "OK"}, {"LinkTitle", "Travel to %s?"},
                                                    {"PresentBoxInvenFull", "Your inventory is full."},
                                                    {"SilverWingTitle", "Silver wing"},
                                                    {"SilverWingPortal", "Return to the saved place"},
                                                    {"SilverWingLocSet", "Save this place"}}, "\n")) &&
         ok;
    return ok;
}

} // namespace worldgen
