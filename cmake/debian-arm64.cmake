# Cross-builds for Debian's arm64 on a Debian amd64 machine that has arm64 as a foreign architecture
# (multiarch): crossbuild-essential-arm64, the -dev packages as PACKAGE:arm64, Qt's host tools (moc, uic,
# rcc: qt6-base-dev-tools) from amd64, which Debian's Qt packages find with no QT_HOST_PATH.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(CMAKE_C_COMPILER aarch64-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER aarch64-linux-gnu-g++)
set(CMAKE_LIBRARY_ARCHITECTURE aarch64-linux-gnu)
# Programs (wayland-scanner) are the machine's; libraries, headers and CMake packages the arm64 ones.
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
# pkg-config reads the arm64 libraries' files alone, never the machine's.
set(ENV{PKG_CONFIG_LIBDIR} /usr/lib/aarch64-linux-gnu/pkgconfig:/usr/share/pkgconfig)
# ctest runs the arm64 test programs through qemu-user where it is installed (Debian 13's runs them about four
# times as fast as Debian 12's does through binfmt_misc), else as they are (binfmt_misc may run them).
find_program(QEMU_AARCH64 qemu-aarch64)
if(QEMU_AARCH64 AND NOT DEFINED CMAKE_CROSSCOMPILING_EMULATOR)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${QEMU_AARCH64})
endif()
# The package is for arm64, whatever dpkg's own architecture.
set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE arm64)
