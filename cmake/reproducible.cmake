# The same sources give the same bytes wherever and whenever they are built: no build or source folder
# and no time of building end up in a program.
# Paths in __FILE__ and debug information are written relative to the source and build folders. gcc applies
# the last matching map, so the build folder (often inside the source folder) comes second.
add_compile_options("-ffile-prefix-map=${PROJECT_SOURCE_DIR}/=" "-ffile-prefix-map=${PROJECT_BINARY_DIR}/=")
if(WIN32)
  # A PE header carries the link time unless told not to; the resource compiler writes no time of its own,
  # and the version record sets no file date.
  add_link_options(-Wl,--no-insert-timestamp)
endif()
