# Settings shared by the MinGW-w64 toolchain files.
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
# One file to ship: no MinGW runtime DLLs beside the program.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
add_compile_definitions(UNICODE _UNICODE WINVER=0x0601 _WIN32_WINNT=0x0601)
# ctest runs the Windows test programs through Wine: the loader given on the command line, else the one
# WINE names, else wine.
if(NOT DEFINED CMAKE_CROSSCOMPILING_EMULATOR)
  if(DEFINED ENV{WINE})
    set(CMAKE_CROSSCOMPILING_EMULATOR $ENV{WINE})
  else()
    set(CMAKE_CROSSCOMPILING_EMULATOR wine)
  endif()
endif()
