# Shared compile settings and the helpers every folder uses.

# No -Wpedantic: the TRY macro is a GCC statement expression.
set(VANTORY_WARNINGS -Wall -Wextra -Wnon-virtual-dtor -Wcast-align
    -Woverloaded-virtual -Wimplicit-fallthrough -Wno-missing-field-initializers)
# Shadowed locals: each compiler spells the check its own way.
if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
  list(APPEND VANTORY_WARNINGS -Wshadow-uncaptured-local)
else()
  list(APPEND VANTORY_WARNINGS -Wshadow=local)
endif()
if(VANTORY_WERROR)
  list(APPEND VANTORY_WARNINGS -Werror)
endif()

if(VANTORY_SANITIZE)
  string(REPLACE "," ";" _vantory_san "${VANTORY_SANITIZE}")
  foreach(s IN LISTS _vantory_san)
    add_compile_options(-fsanitize=${s})
    add_link_options(-fsanitize=${s})
  endforeach()
  add_compile_options(-fno-omit-frame-pointer -fno-sanitize-recover=undefined)
endif()

# vantory_library(<target> [DEPS ...] [PRIVATE_DEPS ...])
# One library per folder: sources under src/, public headers under include/.
function(vantory_library target)
  cmake_parse_arguments(ARG "" "" "DEPS;PRIVATE_DEPS" ${ARGN})
  file(GLOB_RECURSE _src CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/src/*.cpp)
  add_library(${target} STATIC ${_src})
  target_include_directories(${target} PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/include
                                       PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/src)
  target_compile_options(${target} PRIVATE ${VANTORY_WARNINGS})
  target_link_libraries(${target} PUBLIC ${ARG_DEPS} PRIVATE ${ARG_PRIVATE_DEPS})
endfunction()

# The time one test may take before the watchdog stops its program: long
# enough that only a hang reaches it on a loaded two-core machine, short
# enough that a deadlock fails within about a minute. Sanitizer builds run
# several times slower, so every limit there (stated ones too) doubles; the
# environment's VANTORY_TEST_TIME_SCALE multiplies on top.
set(VANTORY_TEST_TIME_LIMIT_MS 60000)
set(VANTORY_TEST_TIME_SCALE 1)
if(VANTORY_SANITIZE)
  set(VANTORY_TEST_TIME_SCALE 2)
endif()

# vantory_test(<target> SOURCES ... DEPS ... [INTERNALS <library>...] [LABELS ...])
# A GoogleTest program registered with CTest, labelled 'unit' unless told
# otherwise. Its main (tests/support) runs every test under a watchdog.
# INTERNALS names the libraries whose internal headers (their src/) the
# tests include.
function(vantory_test target)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS;INTERNALS;LABELS" ${ARGN})
  add_executable(${target} ${ARG_SOURCES} ${PROJECT_SOURCE_DIR}/tests/support/test_main.cpp)
  target_compile_options(${target} PRIVATE ${VANTORY_WARNINGS})
  target_include_directories(${target} PRIVATE ${PROJECT_SOURCE_DIR}/tests/support)
  foreach(library IN LISTS ARG_INTERNALS)
    get_target_property(_library_dir ${library} SOURCE_DIR)
    target_include_directories(${target} PRIVATE ${_library_dir}/src)
  endforeach()
  target_link_libraries(${target} PRIVATE ${ARG_DEPS} ${ARG_INTERNALS} GTest::gtest GTest::gmock)
  target_compile_definitions(${target} PRIVATE
      VANTORY_TEST_DATA_DIR="${CMAKE_CURRENT_SOURCE_DIR}/fixtures"
      VANTORY_TEST_TIME_LIMIT_MS=${VANTORY_TEST_TIME_LIMIT_MS}
      VANTORY_TEST_TIME_SCALE=${VANTORY_TEST_TIME_SCALE})
  if(NOT ARG_LABELS)
    set(ARG_LABELS unit)
  endif()
  add_test(NAME ${target} COMMAND ${target})
  set_tests_properties(${target} PROPERTIES LABELS "${ARG_LABELS}" TIMEOUT 600)
  vantory_labelled_program(${target} ${ARG_LABELS})
endfunction()

# vantory_labelled_program(<target> <label>...)
# Records the program a test of these labels runs, for
# vantory_define_label_target.
function(vantory_labelled_program target)
  foreach(label IN LISTS ARGN)
    set_property(GLOBAL APPEND PROPERTY VANTORY_PROGRAMS_${label} ${target})
  endforeach()
endfunction()

# vantory_define_label_target(<name> <label>...)
# A target that builds just the programs the tests of these labels run, so
# that a tree which runs only those (the sanitizer trees) builds nothing else.
function(vantory_define_label_target name)
  add_custom_target(${name})
  foreach(label IN LISTS ARGN)
    get_property(programs GLOBAL PROPERTY VANTORY_PROGRAMS_${label})
    if(programs)
      add_dependencies(${name} ${programs})
    endif()
  endforeach()
endfunction()

# vantory_check_not_linked(<target> <library>)
# Fails the configuration when <target> links <library>, directly or through
# the libraries it links.
function(vantory_check_not_linked target library)
  set(_seen "")
  set(_queue ${target})
  while(_queue)
    list(POP_FRONT _queue _current)
    string(REGEX REPLACE "^\\$<LINK_ONLY:(.*)>$" "\\1" _current "${_current}")
    if(NOT TARGET "${_current}" OR _current IN_LIST _seen)
      continue()
    endif()
    list(APPEND _seen ${_current})
    if(_current STREQUAL library)
      message(FATAL_ERROR "${target} links ${library}, which only test programs may link")
    endif()
    get_target_property(_type ${_current} TYPE)
    if(NOT _type STREQUAL "INTERFACE_LIBRARY")
      get_target_property(_direct ${_current} LINK_LIBRARIES)
      if(_direct)
        list(APPEND _queue ${_direct})
      endif()
    endif()
    get_target_property(_interface ${_current} INTERFACE_LINK_LIBRARIES)
    if(_interface)
      list(APPEND _queue ${_interface})
    endif()
  endwhile()
endfunction()
