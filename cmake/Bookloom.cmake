# bookloom_library(<target> [SOURCES ...] [HEADERS ...] [DEPS ...])
#   One library per folder; DEPS are linked PUBLIC so the folder graph is
#   enforced by the build. HEADERS lists the headers that have no source file
#   of their own, so that every header of the folder has one owner (the
#   include-graph check, scripts/check-includes, reads these lists). A folder
#   with headers only becomes an INTERFACE library.
function(bookloom_library target)
  cmake_parse_arguments(ARG "" "" "SOURCES;HEADERS;DEPS" ${ARGN})
  if(ARG_SOURCES)
    add_library(${target} STATIC ${ARG_SOURCES} ${ARG_HEADERS})
    target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR})
    target_link_libraries(${target} PUBLIC ${ARG_DEPS})
  else()
    add_library(${target} INTERFACE ${ARG_HEADERS})
    target_include_directories(${target} INTERFACE ${PROJECT_SOURCE_DIR})
    target_link_libraries(${target} INTERFACE ${ARG_DEPS})
  endif()
endfunction()

# Test programs share one precompiled header of GoogleTest and the standard
# headers they use most, built once with the shared test main. Without it
# (the sanitizer trees: the precompiled file differs in every folder, so a
# checkout in another folder could take no test object from the compiler
# cache) each test source includes the same headers first, plainly.
option(BOOKLOOM_TEST_PCH "Precompile the common headers of the test programs" ON)
set(BOOKLOOM_TEST_COMMON_HEADERS
  <gtest/gtest.h>
  <algorithm> <cmath> <cstdint> <filesystem> <fstream> <functional> <map> <memory>
  <optional> <sstream> <string> <string_view> <vector>)

# bookloom_test_common_headers(<target>): the common headers for <target>,
# precompiled (REUSE: from the shared test main) or included first.
function(bookloom_test_common_headers target)
  cmake_parse_arguments(ARG "REUSE" "" "" ${ARGN})
  if(BOOKLOOM_TEST_PCH)
    bookloom_use_test_pch(${target})
    if(ARG_REUSE)
      target_precompile_headers(${target} REUSE_FROM bookloom_test_main)
    else()
      target_precompile_headers(${target} PRIVATE ${BOOKLOOM_TEST_COMMON_HEADERS})
    endif()
    return()
  endif()
  set(header ${PROJECT_BINARY_DIR}/tests/bookloom_test_common.h)
  set(text "// The headers every test source sees first (bookloom_test_common_headers).\n#pragma once\n")
  foreach(name IN LISTS BOOKLOOM_TEST_COMMON_HEADERS)
    string(APPEND text "#include ${name}\n")
  endforeach()
  # (Written only when its text changes, so that nothing is compiled again
  # for a new configuration.)
  file(CONFIGURE OUTPUT ${header} CONTENT "${text}" @ONLY)
  target_compile_options(${target} PRIVATE "SHELL:-include ${header}")
endfunction()

# 0: every test is a CTest test of its own (names and labels for -R and -L).
# N > 0: each test program is N CTest tests, each running a share of its
# tests in one process (the full runs of scripts/test).
set(BOOKLOOM_TEST_SHARDS 0 CACHE STRING "Processes per test program in CTest (0: one per test)")

# bookloom_use_test_pch(<target>): compiles <target> with the flags the shared
# precompiled header needs and lets ccache cache files that use it (ccache
# skips them unless told to trust the header's macros and time stamps).
function(bookloom_use_test_pch target)
  set_target_properties(${target} PROPERTIES POSITION_INDEPENDENT_CODE OFF)
  target_compile_options(${target} PRIVATE -pthread)
  if(BOOKLOOM_CCACHE)
    set_target_properties(${target} PROPERTIES CXX_COMPILER_LAUNCHER
      "${CMAKE_COMMAND};-E;env;CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime;${BOOKLOOM_CCACHE}")
  endif()
endfunction()

# The longest a test process may run before CTest ends it (a hung test; no
# test is meant to come near it, even on two busy cores under the sanitizers).
set(BOOKLOOM_TEST_TIMEOUT 1800 CACHE STRING "Seconds before CTest ends a test process")

# bookloom_test_paths(<program> <NAME> <path> ...)
#   Gives a test program paths of this checkout and build (generator
#   expressions allowed): each NAME is a macro giving a constant string. The
#   strings are defined in a small source of their own, not on the compile
#   lines of the test sources, so that a fresh checkout in another folder
#   compiles those to the same text and the compiler cache serves them.
function(bookloom_test_paths program)
  get_property(count TARGET ${program} PROPERTY BOOKLOOM_TEST_PATH_FILES)
  if(NOT count)
    set(count 0)
  endif()
  math(EXPR count "${count} + 1")
  set_property(TARGET ${program} PROPERTY BOOKLOOM_TEST_PATH_FILES ${count})
  set(base ${CMAKE_CURRENT_BINARY_DIR}/${program}_paths_${count})
  set(header "// The paths of this build that the test program is given (bookloom_test_paths).\n#pragma once\n")
  set(source "#include \"${program}_paths_${count}.h\"\n")
  set(rest ${ARGN})
  while(rest)
    list(POP_FRONT rest name path)
    string(APPEND header "extern const char bookloom_test_path_${name}[];\n")
    string(APPEND source "const char bookloom_test_path_${name}[] = R\"bookloom(${path})bookloom\";\n")
    # (An expression, never taken for a declaration: std::string(NAME).)
    target_compile_definitions(${program} PRIVATE "${name}=(bookloom_test_path_${name} + 0)")
  endwhile()
  file(GENERATE OUTPUT ${base}.h CONTENT "${header}")
  file(GENERATE OUTPUT ${base}.cpp CONTENT "${source}")
  target_sources(${program} PRIVATE ${base}.cpp)
  set_source_files_properties(${base}.cpp PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON SKIP_PRECOMPILE_HEADERS ON)
  target_compile_options(${program} PRIVATE "SHELL:-include ${base}.h")
endfunction()

# bookloom_test(<program> LABEL <label> SOURCES ... [DEPS ...] [GMOCK] [SHARDS <n>])
#   One GoogleTest program per folder, labelled by folder. The shared main
#   resets every process-wide state before and after each test. GMOCK links
#   GoogleMock, for the programs that use it. SHARDS gives a program more
#   processes than BOOKLOOM_TEST_SHARDS in the full runs. The programs of the
#   label "web" wait in real time for the headless browser, each test for
#   long: in the full runs too every one of their tests is a CTest test of
#   its own, started before the others, so that the long ones run side by
#   side and no process holds several of them.
function(bookloom_test program)
  cmake_parse_arguments(ARG "GMOCK" "LABEL;SHARDS" "SOURCES;DEPS" ${ARGN})
  add_executable(${program} ${ARG_SOURCES})
  target_link_libraries(${program} PRIVATE bookloom_test_main ${ARG_DEPS} GTest::gtest)
  if(ARG_GMOCK)
    target_link_libraries(${program} PRIVATE GTest::gmock)
  endif()
  # A precompiled header is compiled for bookloom_test_main, whose flags
  # these programs match: no -fPIC/-fPIE of their own (the compiler's
  # default) and -pthread, which the drawing libraries bring to most of them.
  bookloom_test_common_headers(${program} REUSE)
  if(CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    # The tests check the dynamic type of what a smart pointer holds with
    # typeid(*pointer), on purpose; clang counts the operator* call as a side
    # effect of the typeid operand.
    target_compile_options(${program} PRIVATE -Wno-potentially-evaluated-expression)
  endif()
  bookloom_test_paths(${program}
    BOOKLOOM_SOURCE_DIR "${PROJECT_SOURCE_DIR}"
    BOOKLOOM_BINARY_DIR "${PROJECT_BINARY_DIR}")
  set(test_env "ASAN_OPTIONS=detect_leaks=1;SDL_AUDIODRIVER=dummy;SDL_VIDEODRIVER=offscreen")
  set(shards ${BOOKLOOM_TEST_SHARDS})
  if(ARG_SHARDS AND shards GREATER 0 AND ARG_SHARDS GREATER shards)
    set(shards ${ARG_SHARDS})
  endif()
  if(shards GREATER 0 AND NOT ARG_LABEL STREQUAL "web")
    # A few processes per program, each running its share of the tests
    # (GoogleTest's own sharding): starting a sanitizer program and its
    # fonts costs about half a second, paid once per shard instead of once
    # per test.
    math(EXPR last "${shards} - 1")
    foreach(shard RANGE ${last})
      add_test(NAME ${program}/${shard} COMMAND ${program})
      set_tests_properties(${program}/${shard} PROPERTIES
        LABELS ${ARG_LABEL}
        TIMEOUT ${BOOKLOOM_TEST_TIMEOUT}
        ENVIRONMENT "${test_env};GTEST_TOTAL_SHARDS=${shards};GTEST_SHARD_INDEX=${shard}")
    endforeach()
    return()
  endif()
  set(first_cost)
  if(shards GREATER 0)
    # CTest starts the tests of the highest cost first (until it has timed
    # them once in this tree): the browser's long tests go first.
    set(first_cost COST 1000)
  endif()
  # The list of tests is read when CTest starts: a sanitizer program on a busy
  # machine can take longer than the default 5 s to start and list them.
  gtest_discover_tests(${program}
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 120
    PROPERTIES LABELS ${ARG_LABEL} TIMEOUT ${BOOKLOOM_TEST_TIMEOUT} ${first_cost}
    ENVIRONMENT "${test_env}")
endfunction()
