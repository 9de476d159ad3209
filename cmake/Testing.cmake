find_package(GTest REQUIRED)
include(GoogleTest)

# tavi_add_test(<name> [WINDOWS] SOURCES <files...> LIBS <targets...>)
# One GoogleTest executable; its cases are discovered when ctest runs, so a
# sanitizer build never executes test binaries at build time. WINDOWS marks
# tests that open real windows: they share one X screen, where a window of
# one test (a maximised one above all) could cover another's and take its
# pointer events or pixels, so ctest runs them one at a time. They also keep
# the software OpenGL rasteriser on the calling thread: with its worker
# threads alive at exit, the leak checker's stop-the-world pass in the
# sanitizer build crashes now and then while it walks their thread storage.
function(tavi_add_test name)
  cmake_parse_arguments(T "WINDOWS" "" "SOURCES;LIBS" ${ARGN})
  set(lock)
  if(T_WINDOWS)
    set(lock RESOURCE_LOCK x11_screen ENVIRONMENT LP_NUM_THREADS=0)
  endif()
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gtest_main)
  target_compile_definitions(${name} PRIVATE TAVI_TEST_DATA_DIR="${CMAKE_SOURCE_DIR}/tests/data"
                                             TAVI_TEST_OUTPUT_DIR="${CMAKE_BINARY_DIR}/test-output")
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
                       PROPERTIES TIMEOUT 300 ${lock})
endfunction()
file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/test-output)
