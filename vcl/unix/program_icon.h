// The program's own icon for its windows, from the images built into it.
#pragma once

#include <QIcon>

#include <string_view>
#include <vector>

// The PNG images of the icon, one per size, as the build embeds them.
std::vector<std::string_view> ProgramIconPngs();

QIcon ProgramIcon();
