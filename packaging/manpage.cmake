# Writes the manual page rotorduel.6 and its gzipped copy rotorduel.6.gz from
# the template, with the version, the release date, and the keys and pad
# buttons and the default coordinator as `rotorduel --help` prints them, so
# that the two never differ.
# Run as: cmake -DGAME=... -DTEMPLATE=... -DOUTPUT=... -DPROJECT_VERSION=...
#               -DROTORDUEL_RELEASE_DATE=... -P manpage.cmake
execute_process(COMMAND "${GAME}" --help OUTPUT_VARIABLE help RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${GAME} --help failed (${status})")
endif()
# The controls run from the keys of a match to the pads' last line, just
# before the data files.
string(FIND "${help}" "Keys in a match:" start)
string(FIND "${help}" "\nData files" end)
if(start EQUAL -1 OR end LESS start)
  message(FATAL_ERROR "no keys and pads in the help:\n${help}")
endif()
# The coordinator used unless told otherwise, as the help names it.
if(NOT help MATCHES "instead of ([^ \n]+) or the")
  message(FATAL_ERROR "no default coordinator in the help:\n${help}")
endif()
set(DEFAULT_COORDINATOR "${CMAKE_MATCH_1}")
math(EXPR length "${end} - ${start}")
string(SUBSTRING "${help}" ${start} ${length} CONTROLS)
string(STRIP "${CONTROLS}" CONTROLS)
# Taken as text by roff: backslashes written as \e, a line starting with a
# dot or an apostrophe guarded by \&, blank lines kept as blank lines.
string(REPLACE "\\" "\\e" CONTROLS "${CONTROLS}")
string(REGEX REPLACE "(^|\n)([.'])" "\\1\\\\&\\2" CONTROLS "${CONTROLS}")
string(REPLACE "\n\n" "\n.sp\n" CONTROLS "${CONTROLS}")
configure_file("${TEMPLATE}" "${OUTPUT}" @ONLY)
# gzip -n: no name or time stamp in the header, the same bytes every build.
execute_process(COMMAND gzip -9nfk "${OUTPUT}" RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "gzip ${OUTPUT} failed")
endif()
# configure_file leaves an unchanged page as it was, and gzip gives the copy
# the page's time: both are marked new, or the build would write them again
# every time.
file(TOUCH "${OUTPUT}" "${OUTPUT}.gz")
