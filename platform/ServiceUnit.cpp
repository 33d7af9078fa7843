/*
 * Installs, finds and deletes a systemd unit file, with the file itself as the only record of an
 * installed service. Folder and user are read from the environment at each call, so install,
 * lookup and removal agree only while those settings stay the same. InstallServiceUnit checks its
 * inputs before ServiceUnitText puts them into the unit; the path functions take names that
 * IsValidServiceName has passed.
 */
#include "platform/ServiceUnit.h"

#include <cstdio>
#include <filesystem>

#include "platform/Process.h"
#include "platform/ResourceLimits.h"

namespace platform {

std::string ServiceUnitFolder() { return Setting("ZONE_UNIT_DIR", "/etc/systemd/system"); }
std::string ServiceUser() { return Setting("ZONE_SERVICE_USER", "zoneserver"); }

bool IsValidServiceName(const std::string& name) {
    if (name.empty() || name.size() > 200 || name[0] == '.' || name[0] == '-') return false;
    for (unsigned char c : name) {
        // '/' is not in the set, so the name stays a single path component below the unit folder.
        bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
                  c == '-' || c == '.' || c == ':';
        if (!ok) return false;
    }
    return true;
}

std::string ServiceUnitPath(const std::string& name) {
    return (std::filesystem::path(ServiceUnitFolder()) / (name + ".service")).string();
}

namespace {
// A path as systemd reads it: '%' starts a specifier, so it is doubled; in
// ExecStart= the path is also quoted.
std::string Escaped(const std::string& s) {
    std::string out;
    for (char c : s) {
        if (c == '%') out += '%';
        out += c;
    }
    return out;
}
std::string Quoted(const std::string& s) {
    std::string out = "\"";
    // Percent signs are doubled first, then quotes and backslashes get a backslash: /a%b"c becomes
    // "/a%%b\"c", outer quotes included.
    for (char c : Escaped(s)) {
        if (c == '"' || c == '\\') out += '\\';
        out += c;
    }
    return out + "\"";
}
bool IsPlainText(const std::string& s) {
    // A line break inside a value would begin a new directive in the unit. The unsigned type
    // matters: bytes of UTF-8 text are 0x80 and up and pass, where a signed char would make them
    // negative and refuse them.
    for (unsigned char c : s)
        if (c < 0x20 || c == 0x7f) return false;
    return true;
}
} // namespace

std::string ServiceUnitText(const std::string& binaryPath, const std::string& displayName) {
    std::filesystem::path bin(binaryPath);
    // An unfit display name is replaced and does not fail the install.
    std::string description = IsPlainText(displayName) ? displayName : "Zone server";
    std::string text;
    text += "[Unit]\n";
    text += "Description=" + description + "\n";
    text += "After=network.target\n\n";
    text += "[Service]\n";
    text += "Type=simple\n";
    text += "User=" + ServiceUser() + "\n";
    text += "WorkingDirectory=" + Escaped(bin.parent_path().string()) + "\n";
    text += "ExecStart=" + Quoted(bin.string()) + "\n";
    text += "KillSignal=SIGTERM\n";
    // Every client session holds a descriptor; the default soft limit of 1,024 is far too low.
    text += "LimitNOFILE=" + std::to_string(kUnitDescriptorLimit) + "\n";
    text += "NoNewPrivileges=yes\n\n";
    text += "[Install]\n";
    text += "WantedBy=multi-user.target\n";
    return text;
}

bool InstallServiceUnit(const std::string& binaryPath, const std::string& displayName, const std::string& name) {
    if (!IsValidServiceName(name) || !IsPlainText(binaryPath) || binaryPath.empty() || binaryPath[0] != '/')
        return false;
    // The user name goes into the unit text as it is, so it must pass the same character rule.
    if (!IsValidServiceName(ServiceUser())) return false;
    std::string path = ServiceUnitPath(name);
    std::error_code ec;
    if (std::filesystem::exists(path, ec)) return false;
    // The x mode makes fopen fail if the file has appeared since the check above, so an existing
    // unit is not overwritten.
    FILE* f = fopen(path.c_str(), "wx");
    if (!f) return false;
    std::string text = ServiceUnitText(binaryPath, displayName);
    bool ok = fwrite(text.data(), 1, text.size(), f) == text.size();
    // fclose stands first so that it runs even after a short write. It also flushes, so a full
    // disk may show only here.
    ok = fclose(f) == 0 && ok;
    // A partly written file would count as installed and block the next attempt.
    if (!ok) std::filesystem::remove(path, ec);
    return ok;
}

bool RemoveServiceUnit(const std::string& name) {
    if (!IsValidServiceName(name)) return false;
    std::error_code ec;
    if (!std::filesystem::is_directory(ServiceUnitFolder(), ec)) return false;
    // A missing file leaves ec clear, so removing a unit that is not there still succeeds.
    std::filesystem::remove(ServiceUnitPath(name), ec);
    return !ec;
}

bool ServiceUnitExists(const std::string& name) {
    if (!IsValidServiceName(name)) return false;
    std::error_code ec;
    return std::filesystem::exists(ServiceUnitPath(name), ec);
}

} // namespace platform
