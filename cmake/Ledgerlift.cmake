# Helpers shared by every module, test, fuzz target and benchmark.
include(GoogleTest)

add_library(ll_warnings INTERFACE)
target_compile_options(ll_warnings INTERFACE -Wall -Wextra -Wshadow -Wnon-virtual-dtor -Woverloaded-virtual
  -Wformat=2 -Wsuggest-override -Wold-style-cast -Wcast-qual -Wundef $<$<BOOL:${LEDGERLIFT_WERROR}>:-Werror>)
# The program's own Qt code takes text into Qt only as UTF-8 said so
# (QString::fromUtf8, QStringLiteral): no silent conversions between char
# strings, QString and QUrl. (Tests compare QStrings with literals freely.)
add_library(ll_qt_strict INTERFACE)
target_compile_definitions(ll_qt_strict INTERFACE QT_NO_CAST_FROM_ASCII QT_NO_CAST_TO_ASCII QT_NO_URL_CAST_FROM_STRING)
# GCC 12 reports -Wrestrict inside libstdc++'s own string code where there is no
# overlap (GCC bug 105329); keep it visible but never fatal there.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  target_compile_options(ll_warnings INTERFACE -Wno-error=restrict)
endif()

add_library(ll_sanitize INTERFACE)
if(LEDGERLIFT_SANITIZE)
  target_compile_options(ll_sanitize INTERFACE -fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  target_link_options(ll_sanitize INTERFACE -fsanitize=address,undefined)
endif()
# ThreadSanitizer for the parallel load and CSV paths; it cannot be combined
# with AddressSanitizer, so it has a build folder of its own.
option(LEDGERLIFT_TSAN "Build with ThreadSanitizer" OFF)
if(LEDGERLIFT_TSAN)
  if(LEDGERLIFT_SANITIZE OR LEDGERLIFT_FUZZ)
    message(FATAL_ERROR "LEDGERLIFT_TSAN cannot be combined with LEDGERLIFT_SANITIZE or LEDGERLIFT_FUZZ")
  endif()
  target_compile_options(ll_sanitize INTERFACE -fsanitize=thread -fno-omit-frame-pointer)
  target_link_options(ll_sanitize INTERFACE -fsanitize=thread)
endif()
if(LEDGERLIFT_FUZZ)
  target_compile_options(ll_sanitize INTERFACE -fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer)
  target_link_options(ll_sanitize INTERFACE -fsanitize=address,undefined)
endif()

# ll_module(NAME DEPENDS ...): one static library per src/ folder, made of every
# .cpp file in that folder. A folder without sources yet makes no library.
function(ll_module name)
  cmake_parse_arguments(ARG "" "" "DEPENDS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  if(NOT sources)
    return()
  endif()
  add_library(ll_${name} STATIC ${sources})
  target_include_directories(ll_${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(ll_${name} PUBLIC ${ARG_DEPENDS} ll_sanitize PRIVATE ll_warnings)
endfunction()

# ll_test(NAME SOURCES ... DEPENDS ... [LABELS ...] [TSAN_FILTER FILTER]): a
# GoogleTest executable whose cases ctest discovers. Core tests carry the label
# "core". The cases that FILTER (a --gtest_filter) selects, those that run code
# on several threads, carry "core-tsan" instead (LABEL-tsan): -L tsan finds
# them to run again under ThreadSanitizer, and -L core still finds them.
# The tests' Qt finds its runtime folder in the build tree: without one it
# would make "runtime-USER" in the temporary folder and leave it there.
set(LL_TEST_RUNTIME_DIR ${CMAKE_BINARY_DIR}/test-runtime)
file(MAKE_DIRECTORY ${LL_TEST_RUNTIME_DIR})
file(CHMOD ${LL_TEST_RUNTIME_DIR} DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE)

function(ll_test name)
  cmake_parse_arguments(ARG "" "TSAN_FILTER" "SOURCES;DEPENDS;LABELS" ${ARGN})
  set(environment ENVIRONMENT "XDG_RUNTIME_DIR=${LL_TEST_RUNTIME_DIR}")
  if(NOT ARG_LABELS)
    set(ARG_LABELS core)
  endif()
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_DEPENDS} ll_testsupport GTest::gmock GTest::gtest_main ll_warnings ll_sanitize)
  target_compile_definitions(${name} PRIVATE
    LEDGERLIFT_CORPUS_DIR="${LEDGERLIFT_CORPUS_DIR}"
    LEDGERLIFT_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
  if(ARG_TSAN_FILTER)
    # One label, since a discovered test cannot carry a list of them here:
    # "core-tsan" is found by -L core as by -L tsan.
    gtest_discover_tests(${name} TEST_FILTER "${ARG_TSAN_FILTER}"
      PROPERTIES LABELS "${ARG_LABELS}-tsan" ${environment} DISCOVERY_TIMEOUT 60)
    gtest_discover_tests(${name} TEST_FILTER "-${ARG_TSAN_FILTER}"
      PROPERTIES LABELS "${ARG_LABELS}" ${environment} DISCOVERY_TIMEOUT 60)
  else()
    gtest_discover_tests(${name} PROPERTIES LABELS "${ARG_LABELS}" ${environment} DISCOVERY_TIMEOUT 60)
  endif()
  if("core" IN_LIST ARG_LABELS)
    add_dependencies(core_tests ${name})
  endif()
endfunction()

add_custom_target(core_tests)

# Includes every *.cmake file of the calling folder, in name order, so that test,
# fuzz and benchmark folders grow one file per topic.
macro(ll_include_parts)
  file(GLOB _ll_parts CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cmake)
  list(SORT _ll_parts)
  foreach(_ll_part IN LISTS _ll_parts)
    include(${_ll_part})
  endforeach()
endmacro()
