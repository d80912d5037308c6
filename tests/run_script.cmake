# Runs one console script headless on a fresh profile. A script's first lines may carry
#   #! args: --system-language Turkish --now 2026-12-23T10:00:00
# to add command-line arguments.
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK}/profile)
file(STRINGS ${SCRIPT} header LIMIT_COUNT 5)
set(extra "")
foreach(line ${header})
  if(line MATCHES "^#! args: (.*)$")
    separate_arguments(more UNIX_COMMAND "${CMAKE_MATCH_1}")
    list(APPEND extra ${more})
  endif()
endforeach()
execute_process(
  COMMAND ${BIN} --headless --profile ${WORK}/profile --set net.probeUrl=http://127.0.0.1:9/
          --set promotion.checkUrl=http://127.0.0.1:9/check --set promotion.linkUrl=http://127.0.0.1:9/link
          --set promotion.imageUrl=http://127.0.0.1:9/image ${extra} --script ${SCRIPT}
  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "script ${SCRIPT} failed (${rc})\n--- stdout\n${out}\n--- stderr\n${err}")
endif()
