# Test helpers shared by every component: GoogleTest under CTest, labelled by component folder.
enable_testing()
find_package(GTest REQUIRED)
include(GoogleTest)

# kx_add_gtest(<target> LABEL <label> SOURCES <files...> [LIBS <libs...>])
# Builds one GoogleTest executable and registers each of its tests with CTest under <label>.
function(kx_add_gtest target)
  cmake_parse_arguments(ARG "" "LABEL;TIMEOUT" "SOURCES;LIBS" ${ARGN})
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 120)
  endif()
  add_executable(${target} ${ARG_SOURCES})
  target_link_libraries(${target} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gtest_main GTest::gmock)
  gtest_discover_tests(${target}
    DISCOVERY_MODE PRE_TEST
    WORKING_DIRECTORY ${CMAKE_BINARY_DIR}/bin
    PROPERTIES LABELS ${ARG_LABEL} TIMEOUT ${ARG_TIMEOUT}
               ENVIRONMENT "QT_QPA_PLATFORM=offscreen;KX_BIN_DIR=${CMAKE_BINARY_DIR}/bin")
endfunction()

# kx_add_shared_library(<target> OUTPUT_NAME <name> SOURCES ...): a run-time loaded library whose
# file on disk is <name>.so (no "lib" prefix), with hidden visibility so that two copies loaded in
# one process keep separate data.
function(kx_add_loadable_library target)
  cmake_parse_arguments(ARG "" "OUTPUT_NAME" "SOURCES;LIBS" ${ARGN})
  add_library(${target} SHARED ${ARG_SOURCES})
  set_target_properties(${target} PROPERTIES PREFIX "" SUFFIX ".so"
    OUTPUT_NAME ${ARG_OUTPUT_NAME} CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)
  target_link_libraries(${target} PRIVATE ${ARG_LIBS})
endfunction()
