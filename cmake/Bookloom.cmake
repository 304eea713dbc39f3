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
# headers they use most, built once with the shared test main.
option(BOOKLOOM_TEST_PCH "Precompile the common headers of the test programs" ON)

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

# bookloom_test(<program> LABEL <label> SOURCES ... [DEPS ...] [GMOCK])
#   One GoogleTest program per folder, labelled by folder. The shared main
#   resets every process-wide state before and after each test. GMOCK links
#   GoogleMock, for the programs that use it.
function(bookloom_test program)
  cmake_parse_arguments(ARG "GMOCK" "LABEL" "SOURCES;DEPS" ${ARGN})
  add_executable(${program} ${ARG_SOURCES})
  target_link_libraries(${program} PRIVATE bookloom_test_main ${ARG_DEPS} GTest::gtest)
  if(ARG_GMOCK)
    target_link_libraries(${program} PRIVATE GTest::gmock)
  endif()
  if(BOOKLOOM_TEST_PCH)
    # The header is compiled for bookloom_test_main, whose flags these
    # programs match: no -fPIC/-fPIE of their own (the compiler's default)
    # and -pthread, which the drawing libraries bring to most of them.
    bookloom_use_test_pch(${program})
    target_precompile_headers(${program} REUSE_FROM bookloom_test_main)
  endif()
  if(CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    # The tests check the dynamic type of what a smart pointer holds with
    # typeid(*pointer), on purpose; clang counts the operator* call as a side
    # effect of the typeid operand.
    target_compile_options(${program} PRIVATE -Wno-potentially-evaluated-expression)
  endif()
  target_compile_definitions(${program} PRIVATE
    BOOKLOOM_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
    BOOKLOOM_BINARY_DIR="${PROJECT_BINARY_DIR}")
  set(test_env "ASAN_OPTIONS=detect_leaks=1;SDL_AUDIODRIVER=dummy;SDL_VIDEODRIVER=offscreen")
  if(BOOKLOOM_TEST_SHARDS GREATER 0)
    # A few processes per program, each running its share of the tests
    # (GoogleTest's own sharding): starting a sanitizer program and its
    # fonts costs about half a second, paid once per shard instead of once
    # per test.
    math(EXPR last "${BOOKLOOM_TEST_SHARDS} - 1")
    foreach(shard RANGE ${last})
      add_test(NAME ${program}/${shard} COMMAND ${program})
      set_tests_properties(${program}/${shard} PROPERTIES
        LABELS ${ARG_LABEL}
        TIMEOUT 1800
        ENVIRONMENT "${test_env};GTEST_TOTAL_SHARDS=${BOOKLOOM_TEST_SHARDS};GTEST_SHARD_INDEX=${shard}")
    endforeach()
    return()
  endif()
  # The list of tests is read when CTest starts: a sanitizer program on a busy
  # machine can take longer than the default 5 s to start and list them.
  gtest_discover_tests(${program}
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 120
    PROPERTIES LABELS ${ARG_LABEL}
    ENVIRONMENT "${test_env}")
endfunction()
