# The Windows download: the one 32-bit timedkey.exe and a short readme in Chinese in a zip, with a file of
# SHA-256 sums beside it. Built with the program: build/windows-i686/timedkey-<version>-win32.zip.
if(NOT CMAKE_SIZEOF_VOID_P EQUAL 4)
  return()
endif()
set(TIMEDKEY_DOWNLOAD_NAME timedkey-${PROJECT_VERSION}-win32.zip)
set(download_dir ${PROJECT_BINARY_DIR}/download)
set(download_zip ${PROJECT_BINARY_DIR}/${TIMEDKEY_DOWNLOAD_NAME})
# Windows programs open a text with a byte-order mark and CRLF line ends as UTF-8 wherever they run.
configure_file(${PROJECT_SOURCE_DIR}/res/windows/readme.txt.in ${download_dir}/readme.txt @ONLY NEWLINE_STYLE CRLF)
# The zip gets fixed times and no owner or access times (-X), so that the same program gives the same zip;
# zip writes local times, hence UTC.
find_program(ZIP_PROGRAM zip REQUIRED)
set(fixed_time "2026-12-15 00:00:00 UTC")
add_custom_command(OUTPUT ${download_zip} ${PROJECT_BINARY_DIR}/SHA256SUMS
  COMMAND ${CMAKE_COMMAND} -E copy $<TARGET_FILE:timedkey> ${download_dir}/timedkey.exe
  COMMAND ${CMAKE_COMMAND} -E rm -f ${download_zip}
  COMMAND ${CMAKE_COMMAND} -E chdir ${download_dir} touch -d ${fixed_time} timedkey.exe readme.txt
  COMMAND ${CMAKE_COMMAND} -E chdir ${download_dir}
          ${CMAKE_COMMAND} -E env TZ=UTC ${ZIP_PROGRAM} -X -D -q ${download_zip} timedkey.exe readme.txt
  COMMAND ${CMAKE_COMMAND} -DFILE=${download_zip} -DOUTPUT=${PROJECT_BINARY_DIR}/SHA256SUMS
          -P ${PROJECT_SOURCE_DIR}/cmake/sha256sums.cmake
  DEPENDS timedkey ${download_dir}/readme.txt ${PROJECT_SOURCE_DIR}/cmake/sha256sums.cmake
  VERBATIM)
add_custom_target(download ALL DEPENDS ${download_zip})
