# The Windows download: the one 32-bit timedkey.exe, stripped, with the licence and a short readme in Chinese
# and English in a zip, a file of SHA-256 sums beside it, and the exe's symbols in a zip of their own for
# reading a crash report. Built with the program: build/windows-i686/timedkey-<version>-win32.zip and
# timedkey-<version>-win32-symbols.zip.
if(NOT CMAKE_SIZEOF_VOID_P EQUAL 4)
  return()
endif()
set(TIMEDKEY_DOWNLOAD_NAME timedkey-${PROJECT_VERSION}-win32.zip)
set(download_dir ${PROJECT_BINARY_DIR}/download)
set(download_zip ${PROJECT_BINARY_DIR}/${TIMEDKEY_DOWNLOAD_NAME})
set(symbols_zip ${PROJECT_BINARY_DIR}/timedkey-${PROJECT_VERSION}-win32-symbols.zip)
# Windows programs open a text with a byte-order mark and CRLF line ends as UTF-8 wherever they run; the
# licence is ASCII, and Notepad reads it with CRLF line ends alone.
configure_file(${PROJECT_SOURCE_DIR}/res/windows/readme.txt.in ${download_dir}/readme.txt @ONLY NEWLINE_STYLE CRLF)
configure_file(${PROJECT_SOURCE_DIR}/LICENSE ${download_dir}/LICENSE.txt @ONLY NEWLINE_STYLE CRLF)
# The symbols go to a file of their own that the stripped exe names (a debug link, with the file's CRC), so
# that a debugger given both finds them; the exe users run is a third of the size without them. objcopy
# stamps the PE files it writes with the time, or with SOURCE_DATE_EPOCH: 0, the linked exe's own (none).
set(objcopy ${CMAKE_COMMAND} -E env SOURCE_DATE_EPOCH=0 ${CMAKE_OBJCOPY})
# The zips get fixed times and no owner or access times (-X), so that the same program gives the same zips;
# zip writes local times, hence UTC.
find_program(ZIP_PROGRAM zip REQUIRED)
set(fixed_time "2026-12-15 00:00:00 UTC")
set(zip_here ${CMAKE_COMMAND} -E chdir ${download_dir} ${CMAKE_COMMAND} -E env TZ=UTC ${ZIP_PROGRAM} -X -D -q)
add_custom_command(OUTPUT ${download_zip} ${symbols_zip} ${PROJECT_BINARY_DIR}/SHA256SUMS
  COMMAND ${objcopy} --only-keep-debug $<TARGET_FILE:timedkey> ${download_dir}/timedkey.exe.debug
  COMMAND ${CMAKE_COMMAND} -E chdir ${download_dir}
          ${objcopy} --strip-all --add-gnu-debuglink=timedkey.exe.debug $<TARGET_FILE:timedkey>
          timedkey.exe
  COMMAND ${CMAKE_COMMAND} -E rm -f ${download_zip} ${symbols_zip}
  COMMAND ${CMAKE_COMMAND} -E chdir ${download_dir}
          touch -d ${fixed_time} timedkey.exe timedkey.exe.debug readme.txt LICENSE.txt
  COMMAND ${zip_here} ${download_zip} timedkey.exe readme.txt LICENSE.txt
  COMMAND ${zip_here} ${symbols_zip} timedkey.exe.debug
  COMMAND ${CMAKE_COMMAND} -DFILE=${download_zip} -DOUTPUT=${PROJECT_BINARY_DIR}/SHA256SUMS
          -P ${PROJECT_SOURCE_DIR}/cmake/sha256sums.cmake
  DEPENDS timedkey ${download_dir}/readme.txt ${download_dir}/LICENSE.txt
          ${PROJECT_SOURCE_DIR}/cmake/sha256sums.cmake
  VERBATIM)
add_custom_target(download ALL DEPENDS ${download_zip})
