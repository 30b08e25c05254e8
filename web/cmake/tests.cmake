# The engine tests that make sense in a wasm32 runtime (core, physics, storage),
# run under node: a fault that only shows with 32-bit pointers fails here. Storage
# reaches the real file system through NODERAWFS. The kill tests stay desktop-only:
# they fork and SIGKILL a child, which a wasm program cannot do.
find_package(GTest REQUIRED CONFIG)
find_program(NODE_EXECUTABLE node REQUIRED)

file(GLOB support_srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/support/*.cpp)
# The folders' paths are in one generated file, so the rest compiles the same in every clone.
configure_file(${PROJECT_SOURCE_DIR}/cmake/test_paths.cpp.in ${CMAKE_CURRENT_BINARY_DIR}/test_paths.cpp @ONLY)
add_library(test_support STATIC ${support_srcs} ${CMAKE_CURRENT_SOURCE_DIR}/support/main.cpp
  ${CMAKE_CURRENT_BINARY_DIR}/test_paths.cpp)
target_include_directories(test_support PUBLIC ${PROJECT_SOURCE_DIR}/src ${CMAKE_CURRENT_SOURCE_DIR})
target_link_libraries(test_support PUBLIC engine_core GTest::gtest)

set(web_engine_tests)
foreach(area core physics storage)
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/engine/${area}/*.cpp)
  # The temporary-name test watches the folder with inotify, which wasm32 has not.
  list(FILTER srcs EXCLUDE REGEX ".*(_kill_test|temp_names_test)\\.cpp$")
  set(name wasm_test_engine_${area})
  add_executable(${name} ${srcs})
  set_target_properties(${name} PROPERTIES SUFFIX ".js")
  target_link_libraries(${name} PRIVATE test_support engine_${area})
  target_link_options(${name} PRIVATE -sENVIRONMENT=node,worker -sNODERAWFS=1 -sEXIT_RUNTIME=1
    -sALLOW_MEMORY_GROWTH=1 -sINITIAL_MEMORY=64MB -sPTHREAD_POOL_SIZE=4 -sUSE_SDL=0)
  # Node 20 has threads and would reject the flag emcmake's default emulator adds.
  # flock is a no-op in a wasm program (one process, no other to exclude), so the
  # second-copy checks stay desktop tests; on the web the second copy is a tab,
  # held off by the browser's lock manager (the browser test opens one).
  add_test(NAME wasm32_engine_${area} COMMAND ${NODE_EXECUTABLE} --no-experimental-fetch $<TARGET_FILE:${name}>
    --gtest_filter=-HostileSettingsTest.ASecondCopy*
    WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
  list(APPEND web_engine_tests ${name})
endforeach()

# The game itself under node, headless: the same seeded duel as the desktop's
# fixed-seed test must end with the same checked-in fingerprint, bit for bit, so a
# run recorded in a browser replays to the same result in the service's (native)
# replayer. NODERAWFS: the fonts, the summary and replays are the host's files.
add_executable(tallowmoor_node ${PROJECT_SOURCE_DIR}/src/app/main.cpp)
set_target_properties(tallowmoor_node PROPERTIES SUFFIX ".js")
target_link_libraries(tallowmoor_node PRIVATE app)
target_link_options(tallowmoor_node PRIVATE -sUSE_SDL=0 -sENVIRONMENT=node,worker -sNODERAWFS=1 -sEXIT_RUNTIME=1
  -sALLOW_MEMORY_GROWTH=1 -sINITIAL_MEMORY=64MB -sPTHREAD_POOL_SIZE=6
  -sDEFAULT_LIBRARY_FUNCS_TO_INCLUDE=@${PROJECT_SOURCE_DIR}/web/cmake/library_funcs.json)
add_test(NAME wasm32_fixed_seed_fingerprint
  COMMAND ${CMAKE_COMMAND} -DNODE=${NODE_EXECUTABLE} -DGAME=$<TARGET_FILE:tallowmoor_node>
          -DEXPECTED=${PROJECT_SOURCE_DIR}/tests/app/data/fixed_seed_fingerprint.txt
          -P ${PROJECT_SOURCE_DIR}/web/cmake/fingerprint_check.cmake
  WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
list(APPEND web_engine_tests tallowmoor_node)
add_custom_target(web_engine_tests DEPENDS ${web_engine_tests})
