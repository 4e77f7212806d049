# Fails the build when the pictures decoded on first showing do not lie in a mapping of their
# own in PROGRAM (see resources/CMakeLists.txt): start-up would then map some of them in with
# the pages it reads.
execute_process(COMMAND ${READELF} -lW ${PROGRAM} OUTPUT_VARIABLE segments RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "${READELF} could not read ${PROGRAM}")
endif()
execute_process(COMMAND ${READELF} -SW ${PROGRAM} OUTPUT_VARIABLE sections)
# The segment list ends with each segment's sections, one line each: ".lrodata" must be alone.
string(REGEX MATCH "\n +[0-9]+ +\\.lrodata *\n" alone "${segments}")
string(REGEX MATCH "\\.lrodata +PROGBITS +[0-9a-f]+ +[0-9a-f]+ +([0-9a-f]+)" large "${sections}")
if(NOT alone OR NOT large)
  message(FATAL_ERROR "${PROGRAM}: the pictures are not in a segment of their own (.lrodata)")
endif()
math(EXPR bytes "0x${CMAKE_MATCH_1}")
if(bytes LESS ${MIN_BYTES})
  message(FATAL_ERROR "${PROGRAM}: .lrodata holds ${bytes} bytes, fewer than the pictures' ${MIN_BYTES}")
endif()
