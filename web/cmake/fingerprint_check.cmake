# Runs the wasm32 game headless under node with the fixed seed and compares the
# fingerprint of its summary with the checked-in one the desktop test also reads.
#   cmake -DNODE=node -DGAME=tallowmoor_node.js -DEXPECTED=fixed_seed_fingerprint.txt -P fingerprint_check.cmake
execute_process(
  COMMAND ${NODE} --no-experimental-fetch ${GAME} --headless --autoplay --frames 6000 --seed 1 --summary -
  OUTPUT_VARIABLE summary ERROR_VARIABLE log RESULT_VARIABLE status TIMEOUT 600)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "the wasm32 game exited with ${status}:\n${log}")
endif()
string(REGEX MATCH "\"fingerprint\": *\"([0-9a-f]+)\"" _ "${summary}")
set(got "${CMAKE_MATCH_1}")
file(STRINGS ${EXPECTED} lines REGEX "^[0-9a-f]+$")
list(GET lines 0 want)
if(NOT got STREQUAL want)
  message(FATAL_ERROR "wasm32 under node ended with fingerprint '${got}', the desktop's checked-in one is '${want}'")
endif()
message(STATUS "wasm32 fingerprint ${got} = the desktop's")
