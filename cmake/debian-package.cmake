# The Linux program's desktop files and its Debian packages: cmake --build --preset linux --target package.
# One package per install component: `timedkey`, the program (every install() rule that names no component,
# wherever in the build), and `timedkey-keydevice`, the key device's system configuration (component
# keydevice), which users opt into because it lets every program of theirs create input devices.
set(linux_res ${PROJECT_SOURCE_DIR}/res/linux)
set(package_files ${PROJECT_BINARY_DIR}/package-files)

install(FILES ${linux_res}/com.example.timedkey.desktop DESTINATION share/applications)
foreach(size 16 24 32 48 64 128 256)
  install(FILES ${PROJECT_SOURCE_DIR}/res/icons/${size}/timedkey.png
          DESTINATION share/icons/hicolor/${size}x${size}/apps)
endforeach()
configure_file(${linux_res}/timedkey.metainfo.xml.in ${package_files}/com.example.timedkey.metainfo.xml @ONLY)
install(FILES ${package_files}/com.example.timedkey.metainfo.xml DESTINATION share/metainfo)

# The licence in Debian's machine-readable copyright format: LICENSE's text indented, blank lines as " .".
file(READ ${PROJECT_SOURCE_DIR}/LICENSE license)
string(STRIP "${license}" license)
string(REPLACE "\n\n" "\n.\n" license "${license}")
string(REPLACE "\n" "\n " license "${license}")
file(WRITE ${package_files}/copyright
  "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/\n"
  "Upstream-Name: timedkey\nSource: ${TIMEDKEY_WEBSITE_ADDRESS}\n\n"
  "Files: *\nCopyright: 2026 the timedkey developers\nLicense: Expat\n ${license}\n")

# Each Debian release gets a build of its own (Debian 13's has the portal route, whose libraries Debian 12
# lacks), so the program's version names the release it was built on, in Debian's way for one upstream version
# built for several releases: 1.0.0.0~deb12u1 sorts below 1.0.0.0~deb13u1, and a release upgrade brings the
# newer release's build. CPack gives every package of a build this one version.
file(STRINGS /etc/os-release os_release REGEX "^(VERSION_ID|VERSION_CODENAME)=")
set(TIMEDKEY_DEBIAN_VERSION ${PROJECT_VERSION})
set(TIMEDKEY_DEBIAN_SUITE unstable)
foreach(line IN LISTS os_release)
  if(line MATCHES "^VERSION_ID=\"?([0-9]+)")
    set(TIMEDKEY_DEBIAN_VERSION ${PROJECT_VERSION}~deb${CMAKE_MATCH_1}u1)
  elseif(line MATCHES "^VERSION_CODENAME=([a-z]+)")
    set(TIMEDKEY_DEBIAN_SUITE ${CMAKE_MATCH_1})
  endif()
endforeach()

# Debian wants the change log and the manual page compressed to the maximum, with no name or time inside.
set(compressed)
foreach(file changelog timedkey.1)
  configure_file(${linux_res}/${file} ${package_files}/${file} @ONLY)
  add_custom_command(OUTPUT ${package_files}/${file}.gz
    COMMAND gzip -9nkf ${package_files}/${file}
    DEPENDS ${package_files}/${file})
  list(APPEND compressed ${package_files}/${file}.gz)
endforeach()
add_custom_target(package_files ALL DEPENDS ${compressed})
install(FILES ${package_files}/timedkey.1.gz DESTINATION share/man/man1)
# Each package carries its own copy of the documents Debian requires of every package.
set(packages_docs share/doc/timedkey share/doc/timedkey-keydevice)
set(docs_components program keydevice)
foreach(docs component IN ZIP_LISTS packages_docs docs_components)
  install(FILES ${package_files}/copyright ${package_files}/changelog.gz DESTINATION ${docs}
          COMPONENT ${component})
endforeach()

set(CPACK_GENERATOR DEB)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_PACKAGE_NAME timedkey)
set(CPACK_PACKAGE_VERSION ${TIMEDKEY_DEBIAN_VERSION})
set(CPACK_PACKAGE_CONTACT "the timedkey developers <timedkey@example.com>")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SOURCE timedkey)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE ${TIMEDKEY_WEBSITE_ADDRESS})
set(CPACK_DEBIAN_COMPRESSION_TYPE xz)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set(CPACK_STRIP_FILES ON)

# The program. Lines of the long descriptions stay within 80 columns.
set(CPACK_DEBIAN_PROGRAM_PACKAGE_NAME timedkey)
string(JOIN "" CPACK_DEBIAN_PROGRAM_DESCRIPTION
    "press one chosen key every few seconds\n"
    "A small desktop tool with a Chinese user interface that presses one chosen key\n"
    "at a fixed interval of whole seconds, into whatever window has the keyboard\n"
    "focus, until it is stopped. The key is picked from a list or typed as its\n"
    "Windows virtual-key code.")
# The libraries come from the program itself (dpkg-shlibdeps). Qt loads its platform plugin at run time,
# which no linker record shows; the program cannot open a window without it.
set(CPACK_DEBIAN_PROGRAM_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PROGRAM_PACKAGE_DEPENDS "qt6-qpa-plugins")
# Without a Chinese face the labels show boxes (WenQuanYi Micro Hei first: a 1.6 MB download where Noto's
# CJK faces are 56 MB); without an opener the website link does nothing; without Qt's Wayland platform a
# Wayland session shows the window through XWayland; without Qt's translations the message boxes' buttons
# read English.
set(CPACK_DEBIAN_PROGRAM_PACKAGE_RECOMMENDS
    "fonts-wqy-microhei | fonts-noto-cjk | fonts-wqy-zenhei, xdg-utils, qt6-wayland, qt6-translations-l10n")
# The one route left on a Wayland desktop that offers its users no sanctioned way to send keys.
set(CPACK_DEBIAN_PROGRAM_PACKAGE_SUGGESTS timedkey-keydevice)

# The key device: two files of system configuration and the script that applies them at once.
set(CPACK_DEBIAN_KEYDEVICE_PACKAGE_NAME timedkey-keydevice)
set(CPACK_DEBIAN_KEYDEVICE_PACKAGE_ARCHITECTURE all)
string(JOIN "" CPACK_DEBIAN_KEYDEVICE_DESCRIPTION
    "key device for timedkey on Wayland desktops (uinput access)\n"
    "Gives the user at the local seat access to the kernel's uinput device and\n"
    "loads its module at boot, so that timedkey can press keys through a virtual\n"
    "keyboard of the kernel on a Wayland desktop that offers neither the\n"
    "virtual-keyboard protocol nor the RemoteDesktop portal. Every program of\n"
    "that user may then create input devices and type anywhere in the session.\n"
    "It takes effect at once, and removing the package takes the access back.")
set(CPACK_DEBIAN_KEYDEVICE_PACKAGE_ENHANCES timedkey)
# On installing, the module is loaded and the rule applied at once; on removing, the access is taken back at
# once (see the scripts).
set(CPACK_DEBIAN_KEYDEVICE_PACKAGE_CONTROL_EXTRA ${linux_res}/postinst ${linux_res}/postrm)

# The same sources give the same packages: every time inside them (the archive members', the files') is the
# change log's latest date, as dpkg-buildpackage does, and no package of an earlier version is left beside
# them to be taken for theirs. Read as the packages are made, with dpkg-dev (which making them needs anyway),
# so that a build of the program alone needs none.
file(WRITE ${package_files}/cpack-settings.cmake
  "execute_process(COMMAND dpkg-parsechangelog -l \"${package_files}/changelog\" -S Timestamp\n"
  "  OUTPUT_VARIABLE changelog_time OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)\n"
  "set(ENV{SOURCE_DATE_EPOCH} \${changelog_time})\n"
  "file(GLOB earlier \"${PROJECT_BINARY_DIR}/timedkey_*.deb\" \"${PROJECT_BINARY_DIR}/timedkey-keydevice_*.deb\")\n"
  "if(earlier)\n  file(REMOVE \${earlier})\nendif()\n")
set(CPACK_PROJECT_CONFIG_FILE ${package_files}/cpack-settings.cmake)
include(CPack)
