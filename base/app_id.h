// The program's app id on Linux desktops: the name of its desktop file (com.example.timedkey.desktop), its
// AppStream id, its Wayland app id and the name it registers with the desktop's portal, one name throughout.
#pragma once

#include <string_view>

inline constexpr std::string_view kAppId = "com.example.timedkey";
