#pragma once
// The service manager on Linux: a service is "installed" when its systemd unit
// file exists in the unit folder (setting ZONE_UNIT_DIR, default
// /etc/systemd/system). The unit runs the server from its own folder as the
// unprivileged user named by ZONE_SERVICE_USER (default "zoneserver").
#include <string>

namespace platform {

std::string ServiceUnitFolder();
std::string ServiceUser();
// A name systemd accepts as a unit name: letters, digits, '_', '-', '.', ':'
// and no leading '.' or '-', at most 200 characters.
bool IsValidServiceName(const std::string& name);
std::string ServiceUnitPath(const std::string& name);
// The unit file's text.
std::string ServiceUnitText(const std::string& binaryPath, const std::string& displayName);

// Writes the unit file; false for an invalid name, a name already installed,
// or a file that cannot be written.
bool InstallServiceUnit(const std::string& binaryPath, const std::string& displayName, const std::string& name);
// Deletes the unit file. True when the unit folder is there, whether or not the
// unit was installed; false for an invalid name.
bool RemoveServiceUnit(const std::string& name);
// True when the unit file exists.
bool ServiceUnitExists(const std::string& name);

} // namespace platform
