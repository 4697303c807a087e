# One library target per module folder, one GoogleTest executable per module.
#
# A module folder holds a CMakeLists.txt of a few lines:
#
#   korvane_library(KorvaneHome DEPS Concurrency Crypto)
#
# builds every .cpp of the folder into the library KorvaneHome; headers are included
# as "KorvaneHome/OrderedJSON.h" (the folder's parent is on the include path).
#
#   korvane_tests(KorvaneHome DEPS KorvaneHome testing)
#
# in tests/KorvaneHome/CMakeLists.txt builds every .cpp there into KorvaneHomeTests,
# registered with ctest one test case at a time so that ctest -j runs them in parallel.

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

# korvane_library(NAME [DEPS targets...] [SOURCES extra...])
function(korvane_library name)
  cmake_parse_arguments(ARG "" "" "DEPS;SOURCES" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/*.cpp")
  list(APPEND sources ${ARG_SOURCES})
  if(sources)
    add_library(${name} STATIC ${sources})
    set(scope PUBLIC)
  else()
    add_library(${name} INTERFACE)
    set(scope INTERFACE)
  endif()
  get_filename_component(parent "${CMAKE_CURRENT_SOURCE_DIR}" DIRECTORY)
  target_include_directories(${name} ${scope} "${parent}")
  if(sources)
    target_link_libraries(${name} PRIVATE korvane_warnings)
  endif()
  target_link_libraries(${name} ${scope} ${ARG_DEPS})
endfunction()

# korvane_tests(MODULE [OWN_MAIN] [DEPS targets...] [LABELS labels...] [ENVIRONMENT VAR=value...])
#
# OWN_MAIN: the folder brings its own main() (for example one that makes a QApplication
# before the tests run) instead of GoogleTest's.
function(korvane_tests module)
  cmake_parse_arguments(ARG "OWN_MAIN" "" "DEPS;LABELS;ENVIRONMENT" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/*.cpp")
  set(exe ${module}Tests)
  add_executable(${exe} ${sources})
  set(gtest_main GTest::gtest_main)
  if(ARG_OWN_MAIN)
    set(gtest_main "")
  endif()
  target_link_libraries(${exe} PRIVATE korvane_warnings ${module} ${ARG_DEPS} GTest::gtest GTest::gmock ${gtest_main})
  target_compile_definitions(${exe} PRIVATE KORVANE_TEST_BINARY_DIR="${CMAKE_CURRENT_BINARY_DIR}")
  set(props "")
  if(ARG_LABELS)
    list(APPEND props LABELS "${ARG_LABELS}")
  endif()
  if(ARG_ENVIRONMENT)
    list(APPEND props ENVIRONMENT "${ARG_ENVIRONMENT}")
  endif()
  gtest_discover_tests(${exe} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 30
    WORKING_DIRECTORY "${CMAKE_CURRENT_BINARY_DIR}" PROPERTIES ${props} TIMEOUT 300)
endfunction()
