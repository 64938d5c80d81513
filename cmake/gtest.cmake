# GoogleTest from Debian's source package, built with the project for either build.
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
set(gtest_force_shared_crt ON CACHE BOOL "" FORCE)
add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
if(NOT LM_WIN32 AND (LM_SANITIZE OR LM_TSAN))
  target_compile_options(gtest PRIVATE -fsanitize=${LM_SANITIZERS})
  target_compile_options(gtest_main PRIVATE -fsanitize=${LM_SANITIZERS})
endif()

# lm_test(NAME SOURCES files... [WINDOW] [WIN32_ONLY] [HOST_ONLY] [NO_MAIN] [TIMEOUT s])
#   WINDOW: needs the shared virtual display; such tests run one at a time.
#   Each test runs in a folder of its own under the build tree (Log.txt lands there).
function(lm_test name)
  cmake_parse_arguments(T "WINDOW;WIN32_ONLY;HOST_ONLY;NO_MAIN" "TIMEOUT" "SOURCES;LIBS" ${ARGN})
  if(T_WIN32_ONLY AND NOT LM_WIN32)
    return()
  endif()
  if(T_HOST_ONLY AND LM_WIN32)
    return()
  endif()
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE lm_test_support ${T_LIBS})
  if(T_NO_MAIN)
    target_link_libraries(${name} PRIVATE gtest)
  else()
    target_link_libraries(${name} PRIVATE gtest_main)
  endif()
  # LM_SOURCE_ROOT: the source tree as the test program sees it (files kept in the tree).
  if(LM_WIN32)
    # Wine maps the Unix root to drive Z:.
    target_compile_definitions(${name} PRIVATE LM_SOURCE_ROOT="Z:${CMAKE_SOURCE_DIR}")
  else()
    target_compile_definitions(${name} PRIVATE LM_SOURCE_ROOT="${CMAKE_SOURCE_DIR}")
  endif()
  set(dir ${CMAKE_BINARY_DIR}/testrun/${name})
  file(MAKE_DIRECTORY ${dir})
  add_test(NAME ${name} COMMAND ${name} WORKING_DIRECTORY ${dir})
  # Most tests take a few seconds (under Wine on a loaded machine up to 15): a minute is ample
  # and a hang fails fast, naming the test. Longer tests give their own TIMEOUT (about four
  # times their time on a loaded machine).
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 60)
  endif()
  set_tests_properties(${name} PROPERTIES TIMEOUT ${T_TIMEOUT})
  if(T_WINDOW)
    set_tests_properties(${name} PROPERTIES RESOURCE_LOCK display LABELS window)
  endif()
endfunction()
