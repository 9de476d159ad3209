find_package(GTest REQUIRED)
include(GoogleTest)

# tavi_add_test(<name> SOURCES <files...> LIBS <targets...>)
# One GoogleTest executable; its cases are discovered when ctest runs, so a
# sanitizer build never executes test binaries at build time.
function(tavi_add_test name)
  cmake_parse_arguments(T "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gtest_main)
  target_compile_definitions(${name} PRIVATE TAVI_TEST_DATA_DIR="${CMAKE_SOURCE_DIR}/tests/data"
                                             TAVI_TEST_OUTPUT_DIR="${CMAKE_BINARY_DIR}/test-output")
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
                       PROPERTIES TIMEOUT 300)
endfunction()
file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/test-output)
