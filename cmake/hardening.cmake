# Hardening flags for the programs built (filled in per toolchain).
if(WIN32)
  # ASLR and DEP. ld keeps the base relocations when --dynamicbase is given (binutils 2.36+); without them
  # the loader could not move a 32-bit image and DYNAMIC_BASE would be a flag only.
  add_link_options(-Wl,--dynamicbase,--nxcompat)
  if(CMAKE_SIZEOF_VOID_P EQUAL 8)
    add_link_options(-Wl,--high-entropy-va)
  endif()
else()
  # PIE lets the loader randomise the program's own base; CMake only adds -pie at link time once
  # check_pie_supported() has confirmed the toolchain takes it.
  include(CheckPIESupported)
  check_pie_supported(OUTPUT_VARIABLE pie_output LANGUAGES CXX)
  if(NOT CMAKE_CXX_LINK_PIE_SUPPORTED)
    message(FATAL_ERROR "The C++ toolchain cannot link position-independent executables:\n${pie_output}")
  endif()
  set(CMAKE_POSITION_INDEPENDENT_CODE ON)
  add_compile_options(-fstack-protector-strong)
  # glibc only fortifies calls when optimising, and warns on every file otherwise. Undefined first, as some
  # toolchains already define it to another level.
  add_compile_options("$<$<CONFIG:Release,RelWithDebInfo,MinSizeRel>:-U_FORTIFY_SOURCE;-D_FORTIFY_SOURCE=2>")
  # Full RELRO: resolve every symbol at start-up, then make the GOT read-only.
  add_link_options(-Wl,-z,relro,-z,now)
endif()
