# Writes OUTPUT, a sums file as sha256sum writes it, for FILE. Run as: cmake -DFILE=f -DOUTPUT=o -P sha256sums.cmake
file(SHA256 "${FILE}" sum)
get_filename_component(name "${FILE}" NAME)
file(WRITE "${OUTPUT}" "${sum}  ${name}\n")
