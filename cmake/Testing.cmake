find_package(GTest REQUIRED)
include(GoogleTest)

# Test sources are compiled in batches, several files to one compiler run:
# most of a test file's compile time goes to reading the same GoogleTest and
# project headers as every other. Files in a batch share one translation
# unit, anonymous namespaces included: a test file's helpers need names that
# no other file of its program uses. 0 puts a target's files in one batch,
# which shows every such clash at once.
set(TAVI_TEST_UNITY_BATCH 8 CACHE STRING "Test source files per compiler run")

# tavi_add_test(<name> [WINDOWS] [STEADY_CLOCK <test>...] SOURCES <files...> LIBS <targets...>)
# One GoogleTest executable; its cases are discovered when ctest runs, so a
# sanitizer build never executes test binaries at build time.
#
# WINDOWS marks tests that open real windows. Each runs through
# window_test.sh on an X server of its own, in a working folder of its own,
# so they run side by side like any other test. They also keep the software
# OpenGL rasteriser on the calling thread: with its worker threads alive at
# exit, the leak checker's stop-the-world pass in the sanitizer build crashes
# now and then while it walks their thread storage.
#
# STEADY_CLOCK names the cases (Suite.Case) that measure real time or depend
# on the frame rate: ctest runs them one at a time.
function(tavi_add_test name)
  cmake_parse_arguments(T "WINDOWS" "" "STEADY_CLOCK;SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gtest_main)
  target_compile_definitions(${name} PRIVATE TAVI_TEST_DATA_DIR="${CMAKE_SOURCE_DIR}/tests/data"
                                             TAVI_TEST_OUTPUT_DIR="${CMAKE_BINARY_DIR}/test-output")
  set_target_properties(${name} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${TAVI_TEST_UNITY_BATCH})
  # The test files themselves are optimised less than the code under test,
  # which keeps its own flags in its libraries: at -O1 in the release build,
  # which compiles them in about two thirds of the time -O2 takes, and not at
  # all in the AddressSanitizer build, where -O1 would double their compile
  # time while the long renders and parses they drive run in the libraries.
  if(TAVI_SANITIZE)
    target_compile_options(${name} PRIVATE -O0)
  else()
    target_compile_options(${name} PRIVATE $<$<CONFIG:Release>:-O1>)
  endif()
  # In the AddressSanitizer build every instrumented global gives a test
  # program a relocation of its own, a quarter of a million in the larger
  # ones, which the loader applies at each start; ctest starts a program for
  # every case. Linked at a fixed address they start about a fifth faster.
  # The program users run stays position-independent.
  if(TAVI_SANITIZE)
    target_link_options(${name} PRIVATE -no-pie)
  endif()
  # A file that compiles a header-only library's implementation (stb's PNG
  # writer) stays on its own: two of them in one batch define it all twice.
  foreach(src IN LISTS T_SOURCES)
    get_filename_component(path ${src} ABSOLUTE)
    file(STRINGS ${path} implementation REGEX "^#define [A-Z_]+_IMPLEMENTATION$")
    if(implementation)
      set_source_files_properties(${src} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
    endif()
  endforeach()
  set(properties TIMEOUT 300)
  if(T_WINDOWS)
    # Discovery runs through the wrapper too; it starts no server for a listing.
    set_target_properties(${name} PROPERTIES CROSSCOMPILING_EMULATOR ${PROJECT_SOURCE_DIR}/cmake/window_test.sh)
    list(APPEND properties ENVIRONMENT LP_NUM_THREADS=0)
  endif()
  set(discover DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60)
  if(T_STEADY_CLOCK)
    list(JOIN T_STEADY_CLOCK ":" steady)
    gtest_discover_tests(${name} ${discover} TEST_FILTER "-${steady}" PROPERTIES ${properties})
    gtest_discover_tests(${name} ${discover} TEST_FILTER "${steady}"
                         PROPERTIES ${properties} RESOURCE_LOCK steady_clock)
  else()
    gtest_discover_tests(${name} ${discover} PROPERTIES ${properties})
  endif()
endfunction()
file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/test-output)

# tavi_add_folder_tests(<prefix> [FOLDERS <sub-folders...>] [EXCEPT <files...>] LIBS <targets...>)
# The *_test.cpp files of the folder and of the sub-folders named (less those
# excepted, given relative to the folder) in one executable, <prefix>_tests.
# A file that replaces the global operator new and delete (through
# allocation_counter.h or failing_allocator.h) gets an executable of its own,
# <prefix>_<file>: the replacement is for its program alone.
function(tavi_add_folder_tests prefix)
  cmake_parse_arguments(F "" "" "FOLDERS;EXCEPT;LIBS" ${ARGN})
  set(patterns ${CMAKE_CURRENT_SOURCE_DIR}/*_test.cpp)
  foreach(sub IN LISTS F_FOLDERS)
    list(APPEND patterns ${CMAKE_CURRENT_SOURCE_DIR}/${sub}/*_test.cpp)
  endforeach()
  file(GLOB files CONFIGURE_DEPENDS ${patterns})
  list(TRANSFORM F_EXCEPT PREPEND ${CMAKE_CURRENT_SOURCE_DIR}/)
  if(F_EXCEPT)
    list(REMOVE_ITEM files ${F_EXCEPT})
  endif()
  set(shared)
  foreach(src IN LISTS files)
    file(STRINGS ${src} allocator REGEX "#include \"tests/(allocation_counter|failing_allocator)\\.h\"")
    if(allocator)
      get_filename_component(name ${src} NAME_WE)
      tavi_add_test(${prefix}_${name} SOURCES ${src} LIBS ${F_LIBS})
    else()
      list(APPEND shared ${src})
    endif()
  endforeach()
  tavi_add_test(${prefix}_tests SOURCES ${shared} LIBS ${F_LIBS})
endfunction()
