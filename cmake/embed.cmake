# Turns a data file into a C++ source defining `std::string_view <function>()` that returns its bytes.
# Run as: cmake -DINPUT=file -DOUTPUT=file.cpp -DFUNCTION=name -P embed.cmake
file(READ "${INPUT}" content HEX)
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "'\\\\x\\1'," bytes "${content}")
file(WRITE "${OUTPUT}.tmp"
  "// Generated from ${INPUT}; do not edit.\n#include <string_view>\n"
  "namespace { constexpr char kData[] = {${bytes} 0}; }\n"
  "std::string_view ${FUNCTION}() { return {kData, sizeof kData - 1}; }\n")
file(COPY_FILE "${OUTPUT}.tmp" "${OUTPUT}" ONLY_IF_DIFFERENT)
