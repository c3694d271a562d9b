#pragma once
// Whether the background service (`twinfold daemon` as a systemd user unit) is enabled, so the
// schedule runs without the window.

#include <string>

namespace twinfold::platform {

inline constexpr char kUserServiceName[] = "twinfold.service";

// True when the unit is wanted by a target of the user's systemd (enabled by the user in
// $XDG_CONFIG_HOME/systemd/user, or for every user in /etc/systemd/user).
bool UserServiceEnabled(const std::string& unit = kUserServiceName);

}  // namespace twinfold::platform
