# Test helpers shared by every component: GoogleTest under CTest, labelled by component folder.
#
# Build time is what a test run mostly costs, so tests are built for speed:
#   - a component's test files form one test program (or a few where they need different
#     libraries), not one program each: shared test support is compiled and linked once;
#   - GoogleTest's headers are precompiled once (kx_test_main) and reused by every test program;
#   - in optimised builds test code is compiled at -O1 with line tables only (-g1); the libraries
#     and programs under test keep the build type's flags, so benchmarks and programs stay what
#     they are;
#   - tests are listed by running the program when CTest starts (PRE_TEST), not after each link.
enable_testing()
find_package(GTest REQUIRED)
include(GoogleTest)

# Compile options for test code.
set(KX_TEST_COMPILE_OPTIONS -Winvalid-pch)
if(CMAKE_BUILD_TYPE MATCHES "^(RelWithDebInfo|Release|MinSizeRel)$")
  list(APPEND KX_TEST_COMPILE_OPTIONS -O1 -g1)
endif()

# The main of every test program (each test in a temporary folder of its own) and the
# precompiled GoogleTest headers the test programs reuse. A header precompiled for a library
# would be position-independent code (-fPIC) and refused by executables (-fPIE): this one is
# compiled as executables are.
add_library(kx_test_main STATIC ${CMAKE_SOURCE_DIR}/platform/tests/main/test_main.cpp)
target_link_libraries(kx_test_main PUBLIC GTest::gtest GTest::gmock)
set_target_properties(kx_test_main PROPERTIES POSITION_INDEPENDENT_CODE OFF)
target_compile_options(kx_test_main PRIVATE -fPIE ${KX_TEST_COMPILE_OPTIONS})
target_precompile_headers(kx_test_main PRIVATE <gtest/gtest.h> <gmock/gmock.h>)

# kx_add_gtest(<target> LABEL <label> SOURCES <files...> [LIBS <libs...>] [TIMEOUT <seconds>]
#              [PRECOMPILE <headers...>])
# Builds one GoogleTest program from the given test files and registers each of its tests with
# CTest under <label>. Each test runs as a process of its own. PRECOMPILE: headers the program
# precompiles for itself with GoogleTest's instead of reusing the shared ones (Qt's: Qt makes
# the code that uses it position-independent, -fPIC, which the shared header was not built as).
function(kx_add_gtest target)
  cmake_parse_arguments(ARG "" "LABEL;TIMEOUT" "SOURCES;LIBS;PRECOMPILE" ${ARGN})
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 120)
  endif()
  add_executable(${target} ${ARG_SOURCES})
  target_link_libraries(${target} PRIVATE ${ARG_LIBS} kx_test_main)
  target_compile_options(${target} PRIVATE ${KX_TEST_COMPILE_OPTIONS})
  # A program that links the Qt host (or a library of it, such as the dialog gallery) is
  # position-independent code too: it precompiles its own.
  set(uses_qt FALSE)
  foreach(lib IN LISTS ARG_LIBS)
    if(lib MATCHES "^kx_ui_qt")
      set(uses_qt TRUE)
    endif()
  endforeach()
  if(ARG_PRECOMPILE OR uses_qt)
    target_precompile_headers(${target} PRIVATE <gtest/gtest.h> <gmock/gmock.h> ${ARG_PRECOMPILE})
  else()
    target_precompile_headers(${target} REUSE_FROM kx_test_main)
  endif()
  # Names of parameterised tests are the names their cases give, without a print of the value.
  gtest_discover_tests(${target}
    DISCOVERY_MODE PRE_TEST
    NO_PRETTY_VALUES
    WORKING_DIRECTORY ${CMAKE_BINARY_DIR}/bin
    PROPERTIES LABELS ${ARG_LABEL} TIMEOUT ${ARG_TIMEOUT}
               ENVIRONMENT "QT_QPA_PLATFORM=offscreen;KX_BIN_DIR=${CMAKE_BINARY_DIR}/bin")
endfunction()

# kx_add_test_folder(<target> LABEL <label> [LIBS <libs...>] [SUPPORT <files...>] [TIMEOUT <s>])
# The usual form of a folder's tests: one test program <target> from tests/*_test.cpp and the
# shared helpers tests/support/*.cpp of the current source folder (plus SUPPORT files).
function(kx_add_test_folder target)
  cmake_parse_arguments(ARG "" "LABEL;TIMEOUT" "LIBS;SUPPORT" ${ARGN})
  file(GLOB tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tests/*_test.cpp)
  file(GLOB support CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tests/support/*.cpp)
  set(timeout)
  if(ARG_TIMEOUT)
    set(timeout TIMEOUT ${ARG_TIMEOUT})
  endif()
  kx_add_gtest(${target} LABEL ${ARG_LABEL} ${timeout}
    SOURCES ${tests} ${support} ${ARG_SUPPORT} LIBS ${ARG_LIBS})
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

# kx_add_include_layers_test(<name> LABEL <label> FOLDERS <folders...>)
# A test that fails when the sub-folders of one of FOLDERS include each other in a cycle, or when
# a product file includes test or demo support (cmake/check_include_layers.cmake).
function(kx_add_include_layers_test name)
  cmake_parse_arguments(ARG "" "LABEL" "FOLDERS" ${ARGN})
  list(JOIN ARG_FOLDERS "," folders)
  add_test(NAME ${name}
    COMMAND ${CMAKE_COMMAND} -DROOT=${CMAKE_SOURCE_DIR} -DFOLDERS=${folders}
            -P ${CMAKE_SOURCE_DIR}/cmake/check_include_layers.cmake)
  set_tests_properties(${name} PROPERTIES LABELS ${ARG_LABEL})
endfunction()
