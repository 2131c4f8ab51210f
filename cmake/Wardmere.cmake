# The build's pattern: one library per layer slice (scripts/layers.txt), declaring what it uses.
#
#   wm_library(<target> [SOURCES <files...>] [EXCLUDE <files...>]
#              [PUBLIC <libs...>] [PRIVATE <libs...>])
#     A static library of every .cpp in the calling folder (not its subfolders), or of the
#     SOURCES given. PUBLIC: what its headers include; PRIVATE: what only its .cpp files use.
#     Files another target lists in its SOURCES are left out of the folder's glob.
#   wm_sources(<target> [EXCLUDE <files...>])
#     Adds every .cpp of the calling folder to a library made elsewhere (a subfolder of a slice).
#
# A new folder gets a CMakeLists.txt with one of these lines and a slice line in
# scripts/layers.txt. New files in an existing folder build without any edit.

set(WM_ROOT ${CMAKE_CURRENT_LIST_DIR}/..)

# Headers read as "Anvelle/Logger.h" (a stand-in) or "shared/portable/lib/Url/UrlQuery.h" (our sources);
# every library carries these two include folders to its users. Which header a file may include
# is checked by scripts/check-layers.sh, not by the include path.
add_library(wm_includes INTERFACE)
target_include_directories(wm_includes INTERFACE ${WM_ROOT} ${WM_ROOT}/platform)

# Precompiled headers: the standard headers nearly every file includes (and GoogleTest for the
# tests) are parsed once per target instead of once per file, which is most of the compile time
# of a small file. Only for targets with enough files to pay for building the header. On in the
# sanitizer and fuzz builds, and CI turns it on for its optimised build (-DWARDMERE_PCH=ON: the
# precompiled headers are standard ones, so it still shows a missing template body); the plain
# build that ./test.sh and ./run.sh make goes without, so it still finds a file that does not
# include a standard header it uses.
if(WARDMERE_SANITIZE OR WARDMERE_FUZZ)
  set(wm_pch_default ON)
else()
  set(wm_pch_default OFF)
endif()
option(WARDMERE_PCH "Precompile the common standard (and GoogleTest) headers per target"
  ${wm_pch_default})
set(WM_PCH_HEADERS <algorithm> <atomic> <chrono> <cstdint> <filesystem> <fstream> <functional>
  <map> <memory> <mutex> <optional> <set> <sstream> <string> <thread> <vector>)
set(WM_PCH_MIN_SOURCES 4)

# Unity builds: the sanitizer and fuzz builds compile a target's files in batches, one
# translation unit per batch, so the project's own headers are parsed once per batch instead of
# once per file (with the precompiled standard headers, most of what a cold CI run spends).
# Only those builds: the plain and optimised builds still compile each file alone, so they find
# a file that misses an include of the project or a template body. A file that
# cannot share a translation unit (a helper name another file of its target also defines at
# namespace scope) is listed in WM_UNITY_ALONE.
option(WARDMERE_UNITY "Compile each target's files in batches (unity build)" ${wm_pch_default})
set(WM_UNITY_BATCH 16)
include(${CMAKE_CURRENT_LIST_DIR}/UnityAlone.cmake)

# Marks the files of WM_UNITY_ALONE that belong to the target's folder as compiled alone.
function(wm_unity_alone target)
  foreach(file ${WM_UNITY_ALONE})
    set_source_files_properties(${WM_ROOT}/${file} TARGET_DIRECTORY ${target}
      PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
  endforeach()
endfunction()

# The sanitizer and fuzz builds link with lld (Debian's lld, scripts/deps.sh): their test
# executables carry the instrumented station and its line tables, which the default linker takes
# several times as long to write. The plain and optimised builds keep the default linker, so the
# build that checks the programs link (CI's optimised stage) links as a user's build does.
if(WARDMERE_SANITIZE OR WARDMERE_FUZZ)
  find_program(WM_LLD ld.lld)
  if(WM_LLD)
    add_link_options(-fuse-ld=lld)
  endif()
endif()

function(wm_precompile target)
  get_target_property(sources ${target} SOURCES)
  get_target_property(done ${target} WM_PRECOMPILED)
  list(LENGTH sources count)
  if(NOT WARDMERE_PCH OR done OR count LESS WM_PCH_MIN_SOURCES)
    return()
  endif()
  set_target_properties(${target} PROPERTIES WM_PRECOMPILED ON)
  set(headers ${WM_PCH_HEADERS} ${ARGN})
  get_target_property(links ${target} LINK_LIBRARIES)
  if("JsonCpp::JsonCpp" IN_LIST links)
    list(APPEND headers <json/json.h>)
  endif()
  target_precompile_headers(${target} PRIVATE ${headers})
  if(WARDMERE_UNITY)
    set_target_properties(${target} PROPERTIES
      UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${WM_UNITY_BATCH})
    wm_unity_alone(${target})
    # In a batch a local name shadows what another file's headers declared, which no file
    # alone does: such reports stay warnings there (the optimised build checks the programs'
    # code with -Wshadow as an error, each file alone).
    # A test fixture in an unnamed namespace is reported as if a header held it, because in a
    # batch its file is an included one: that report means nothing here.
    target_compile_options(${target} PRIVATE -Wno-error=shadow -Wno-subobject-linkage)
  endif()
endfunction()

function(wm_folder_sources out)
  cmake_parse_arguments(ARG "" "" "EXCLUDE" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  get_property(claimed GLOBAL PROPERTY WM_CLAIMED_SOURCES)
  foreach(file ${ARG_EXCLUDE})
    list(APPEND claimed ${CMAKE_CURRENT_SOURCE_DIR}/${file})
  endforeach()
  if(claimed)
    list(REMOVE_ITEM sources ${claimed})
  endif()
  set(${out} ${sources} PARENT_SCOPE)
endfunction()

function(wm_library target)
  cmake_parse_arguments(ARG "" "" "SOURCES;EXCLUDE;PUBLIC;PRIVATE" ${ARGN})
  if(ARG_SOURCES)
    set(sources)
    foreach(file ${ARG_SOURCES})
      get_filename_component(file ${file} ABSOLUTE)
      list(APPEND sources ${file})
    endforeach()
    set_property(GLOBAL APPEND PROPERTY WM_CLAIMED_SOURCES ${sources})
  else()
    wm_folder_sources(sources EXCLUDE ${ARG_EXCLUDE})
  endif()
  add_library(${target} STATIC ${sources})
  target_link_libraries(${target} PUBLIC wm_includes ${ARG_PUBLIC} PRIVATE ${ARG_PRIVATE})
  wm_precompile(${target})
  set_property(GLOBAL APPEND PROPERTY WM_LIBRARIES ${target})
endfunction()

# Writes each library's links to <build>/link-graph.txt ("target: libs..."), which the test
# link_graph_has_no_cycle reads: static libraries that need each other would need the linker
# to pass over them several times.
function(wm_write_link_graph)
  get_property(libraries GLOBAL PROPERTY WM_LIBRARIES)
  set(text "")
  foreach(lib ${libraries})
    get_target_property(links ${lib} LINK_LIBRARIES)
    string(APPEND text "${lib}: ${links}\n")
  endforeach()
  file(WRITE ${CMAKE_BINARY_DIR}/link-graph.txt "${text}")
endfunction()

function(wm_sources target)
  wm_folder_sources(sources ${ARGN})
  target_sources(${target} PRIVATE ${sources})
  # A library whose files all live in subfolders (the station) had too few to precompile for
  # when it was made; it precompiles once its folders have added enough.
  wm_precompile(${target})
endfunction()

# wm_test(<target> [SOURCES <files...>] [EXCLUDE <files...>] LIBS <libs...>
#         [ASAN_OPTIONS <options>] [TSAN_OPTIONS <options>] [CHROMIUM_SUITES <suites...>]
#         [LABELS <labels...>])
# One GoogleTest executable, named after the folder it tests; by default every .cpp of the
# calling folder (EXCLUDE the helper programs built beside it). Its cases are listed to CTest
# when the tests run, labelled with the executable's name. ASAN_OPTIONS / TSAN_OPTIONS: what its
# tests need of a sanitizer build (a child crashed on purpose, an impossible allocation).
# CHROMIUM_SUITES: the test suites whose tests start Chromium; they share the resource lock
# "chromium", so `ctest -j` never runs two of them at once (each starts a browser of several
# processes and holds bounds that a second one on the same cores would make it miss).
# LABELS: CTest labels its tests carry beside the executable's name (a group of executables that
# scripts select together, such as the station's suites of scripts/tsan.sh).
function(wm_test target)
  cmake_parse_arguments(ARG "" "ASAN_OPTIONS;TSAN_OPTIONS"
    "SOURCES;EXCLUDE;LIBS;CHROMIUM_SUITES;LABELS" ${ARGN})
  if(NOT ARG_SOURCES)
    wm_folder_sources(ARG_SOURCES EXCLUDE ${ARG_EXCLUDE})
  endif()
  add_executable(${target} ${ARG_SOURCES})
  target_include_directories(${target} PRIVATE ${WM_ROOT}/tests)
  target_link_libraries(${target} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gmock GTest::gtest_main)
  # CTest starts the executable once per test case; as a position-independent executable the
  # loader would first apply millions of relocations (a third of a sanitizer test's start).
  # ThreadSanitizer's memory layout expects position-independent programs: those stay as they are.
  if(NOT WARDMERE_SANITIZE STREQUAL "thread")
    target_link_options(${target} PRIVATE -no-pie)
  endif()
  wm_precompile(${target} <gtest/gtest.h>)
  # A product root of its own, so no test writes under the user's home folder; tests that
  # write files still make their own temporary root (tests/support/TempProductRoot.h).
  # The sanitizers read their defaults from these functions of the executable (and its forks).
  set(options "")
  foreach(tool asan tsan)
    string(TOUPPER ${tool} upper)
    if(ARG_${upper}_OPTIONS)
      string(APPEND options "extern \"C\" const char* __${tool}_default_options() { return \"${ARG_${upper}_OPTIONS}\"; }\n")
    endif()
  endforeach()
  if(options)
    file(CONFIGURE OUTPUT ${CMAKE_CURRENT_BINARY_DIR}/${target}_sanitizer_options.cpp CONTENT "${options}")
    target_sources(${target} PRIVATE ${CMAKE_CURRENT_BINARY_DIR}/${target}_sanitizer_options.cpp)
  endif()
  gtest_discover_tests(${target} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
    PROPERTIES TIMEOUT 120 LABELS ${target}
      ENVIRONMENT "WARDMERE_ROOT=${CMAKE_BINARY_DIR}/test-roots/${target}")
  if(ARG_CHROMIUM_SUITES OR ARG_LABELS)
    wm_test_properties_script(${target} "${ARG_CHROMIUM_SUITES}" "${ARG_LABELS}")
  endif()
endfunction()

# The test names are known only once CTest has listed them from the executable, so the lock and
# the labels are set by a CTest script that runs after the listing (which leaves the names in
# <target>_TESTS). A test that starts Chromium may walk a person's use in real time (the working
# day takes two minutes, more under a sanitizer): it gets 300 s instead of the 120 of the rest.
function(wm_test_properties_script target chromium_suites labels)
  set(script ${CMAKE_CURRENT_BINARY_DIR}/${target}_properties.cmake)
  set(text "foreach(test IN LISTS ${target}_TESTS)\n")
  if(labels)
    string(APPEND text
      "  set_tests_properties(\"\${test}\" PROPERTIES LABELS \"${target};${labels}\")\n")
  endif()
  if(chromium_suites)
    list(JOIN chromium_suites "|" suites)
    string(APPEND text
      "  if(test MATCHES \"(^|/)(${suites})\\\\.\")\n"
      "    set_tests_properties(\"\${test}\" PROPERTIES RESOURCE_LOCK chromium TIMEOUT 300)\n"
      "  endif()\n")
  endif()
  string(APPEND text "endforeach()\n")
  file(WRITE ${script} "${text}")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${script})
endfunction()
