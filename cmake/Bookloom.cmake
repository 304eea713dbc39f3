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

# bookloom_test(<program> LABEL <label> SOURCES ... [DEPS ...])
#   One GoogleTest program per folder, labelled by folder. The shared main
#   resets every process-wide state before and after each test.
function(bookloom_test program)
  cmake_parse_arguments(ARG "" "LABEL" "SOURCES;DEPS" ${ARGN})
  add_executable(${program} ${ARG_SOURCES})
  target_link_libraries(${program} PRIVATE bookloom_test_main ${ARG_DEPS} GTest::gtest GTest::gmock)
  target_compile_definitions(${program} PRIVATE
    BOOKLOOM_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
    BOOKLOOM_BINARY_DIR="${PROJECT_BINARY_DIR}")
  gtest_discover_tests(${program}
    DISCOVERY_MODE PRE_TEST
    PROPERTIES LABELS ${ARG_LABEL}
    ENVIRONMENT "ASAN_OPTIONS=detect_leaks=1;SDL_AUDIODRIVER=dummy;SDL_VIDEODRIVER=offscreen")
endfunction()
