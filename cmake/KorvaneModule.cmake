# One library target per module folder, one GoogleTest executable per module.
#
# A module folder holds a CMakeLists.txt of a few lines:
#
#   korvane_library(KorvaneHome PUBLIC Concurrency PRIVATE Crypto)
#
# builds every .cpp of the folder and its subfolders into the library KorvaneHome; headers are
# included as "KorvaneHome/OrderedJSON.h" or "KorvaneCore/json/JSONValue.h" (the folder's parent
# is on the include path).
#
#   korvane_tests(KorvaneHome DEPS KorvaneHome testing)
#
# in tests/KorvaneHome/CMakeLists.txt builds every .cpp there into KorvaneHomeTests,
# registered with ctest one test case at a time so that ctest -j runs them in parallel.

# Unity builds (KORVANE_UNITY): the files of a target compiled sixteen at a time as one, which
# parses each shared header and instantiates each shared template once per group instead of once
# per file: a cold build takes about half the processor time (groups of sixteen a tenth less than
# groups of eight, within the memory scripts/test allows a compile). A file that cannot share its
# translation unit with the files before it (a file-local helper of the same name as another's)
# is compiled on its own: cmake/KorvaneUnitySeparate.cmake lists those.
# With KORVANE_PRECOMPILED_HEADERS a unity build also parses the headers nearly every file
# includes (the standard library's, and GoogleTest's in the tests) once per target
# (cmake/KorvanePrecompiled.h) rather than once per group of files. Only grouped builds
# precompile, so that a build file by file (and scripts/check-alone.py) still shows an include a
# file lacks.
option(KORVANE_UNITY "Compile each target's files in groups (a cold build's time)" OFF)
set(KORVANE_UNITY_BATCH 16 CACHE STRING "Files compiled as one in a unity build")
option(KORVANE_PRECOMPILED_HEADERS "In a unity build, precompile each target's common headers" OFF)
include(KorvaneUnitySeparate)
function(korvane_unity target)
  if(NOT KORVANE_UNITY)
    return()
  endif()
  set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${KORVANE_UNITY_BATCH})
  if(KORVANE_PRECOMPILED_HEADERS)
    target_precompile_headers(${target} PRIVATE "$<$<COMPILE_LANGUAGE:CXX>:${CMAKE_SOURCE_DIR}/cmake/KorvanePrecompiled.h>")
  endif()
  get_target_property(sources ${target} SOURCES)
  foreach(source IN LISTS sources)
    file(RELATIVE_PATH relative "${CMAKE_SOURCE_DIR}" "${source}")
    if(relative IN_LIST KORVANE_UNITY_SEPARATE)
      set_source_files_properties("${source}" PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
    endif()
  endforeach()
endfunction()

# Adds every folder matching the glob (relative to the source root) that has a
# CMakeLists.txt, honouring KORVANE_ONLY.
function(korvane_add_modules pattern)
  file(GLOB dirs LIST_DIRECTORIES true RELATIVE "${CMAKE_SOURCE_DIR}" "${CMAKE_SOURCE_DIR}/${pattern}")
  list(SORT dirs)
  foreach(dir IN LISTS dirs)
    if(NOT IS_DIRECTORY "${CMAKE_SOURCE_DIR}/${dir}" OR NOT EXISTS "${CMAKE_SOURCE_DIR}/${dir}/CMakeLists.txt")
      continue()
    endif()
    if(KORVANE_ONLY)
      get_filename_component(leaf "${dir}" NAME)
      set(wanted FALSE)
      foreach(only IN LISTS KORVANE_ONLY)
        get_filename_component(onlyleaf "${only}" NAME)
        if(dir STREQUAL only OR leaf STREQUAL onlyleaf)
          set(wanted TRUE)
        endif()
      endforeach()
      if(NOT wanted)
        continue()
      endif()
    endif()
    add_subdirectory("${dir}")
  endforeach()
endfunction()

# korvane_library(NAME [PUBLIC targets...] [PRIVATE targets...] [SOURCES extra...])
#
# Every .cpp below the folder, subfolders included, goes into the library. PUBLIC names what
# the module's headers include (users of the module get it too), PRIVATE what only its sources
# include; scripts/check-tree.py holds every module to that.
function(korvane_library name)
  cmake_parse_arguments(ARG "" "" "PUBLIC;PRIVATE;SOURCES" ${ARGN})
  if(ARG_UNPARSED_ARGUMENTS)
    message(FATAL_ERROR "korvane_library(${name}): say PUBLIC or PRIVATE before ${ARG_UNPARSED_ARGUMENTS}")
  endif()
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/*.cpp")
  # A module folder nested in this one (testing/qt) is a library of its own.
  file(GLOB_RECURSE nested_lists RELATIVE "${CMAKE_CURRENT_SOURCE_DIR}" "${CMAKE_CURRENT_SOURCE_DIR}/*/CMakeLists.txt")
  foreach(nested IN LISTS nested_lists)
    get_filename_component(nested_dir "${nested}" DIRECTORY)
    list(FILTER sources EXCLUDE REGEX "^${CMAKE_CURRENT_SOURCE_DIR}/${nested_dir}/")
  endforeach()
  list(APPEND sources ${ARG_SOURCES})
  get_filename_component(parent "${CMAKE_CURRENT_SOURCE_DIR}" DIRECTORY)
  # A module made of one library per subfolder names the folder its includes start from.
  if(KORVANE_MODULE_ROOT)
    set(parent "${KORVANE_MODULE_ROOT}")
  endif()
  if(sources)
    # Built only where a program or a test links it, so that a build of some of the tests (CI's
    # sanitized and optimised halves) compiles nothing they do not use.
    add_library(${name} STATIC EXCLUDE_FROM_ALL ${sources})
    korvane_unity(${name})
    target_include_directories(${name} PUBLIC "${parent}")
    target_link_libraries(${name} PRIVATE korvane_warnings)
    target_link_libraries(${name} PUBLIC ${ARG_PUBLIC} PRIVATE ${ARG_PRIVATE})
  else()
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE "${parent}")
    target_link_libraries(${name} INTERFACE ${ARG_PUBLIC} ${ARG_PRIVATE})
  endif()
endfunction()

# korvane_tests(MODULE [OWN_MAIN] [DEPS targets...] [ENVIRONMENT VAR=value...])
#
# OWN_MAIN: the folder brings its own main() (for example one that makes a QApplication
# before the tests run) instead of testing/main's (GoogleTest's, with the program's allocator).
function(korvane_tests module)
  cmake_parse_arguments(ARG "OWN_MAIN" "" "DEPS;ENVIRONMENT" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/*.cpp")
  set(exe ${module}Tests)
  add_executable(${exe} ${sources})
  korvane_unity(${exe})
  if(KORVANE_UNITY AND KORVANE_PRECOMPILED_HEADERS)
    target_precompile_headers(${exe} PRIVATE "$<$<COMPILE_LANGUAGE:CXX>:<gtest/gtest.h>>" "$<$<COMPILE_LANGUAGE:CXX>:<gmock/gmock.h>>")
  endif()
  set(gtest_main testingMain)
  if(ARG_OWN_MAIN)
    set(gtest_main "")
  endif()
  target_link_libraries(${exe} PRIVATE korvane_warnings ${module} ${ARG_DEPS} GTest::gtest GTest::gmock ${gtest_main})
  # Under a sanitizer the test program's own code (its cases, fixtures and matchers) is built
  # without optimisation, the code under test keeping its own: instrumenting optimised test code
  # is most of a sanitizer build's time (a test file compiles four times faster at -O0), and
  # nothing a test measures runs in it.
  if(KORVANE_SANITIZE)
    target_compile_options(${exe} PRIVATE -O0)
  endif()
  # The folder itself, for golden files: __FILE__ is relative where ccache rewrites paths.
  target_compile_definitions(${exe} PRIVATE KORVANE_TEST_BINARY_DIR="${CMAKE_CURRENT_BINARY_DIR}"
    KORVANE_TEST_SOURCE_DIR="${CMAKE_CURRENT_SOURCE_DIR}")
  # Each test is labelled with its module (one label: the discovered tests take no list), so
  # that a stage can run one module's tests by label (ctest -L) in a build that holds others too.
  set(props LABELS ${module})
  if(ARG_ENVIRONMENT)
    list(APPEND props ENVIRONMENT "${ARG_ENVIRONMENT}")
  endif()
  gtest_discover_tests(${exe} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 30
    WORKING_DIRECTORY "${CMAKE_CURRENT_BINARY_DIR}" PROPERTIES ${props} TIMEOUT 300)
endfunction()
