# Helpers shared by every folder.
#
#   omd_program_link(<targets...>)        link these libraries into OMDeskClient
#   omd_program_module(<targets...>)      modules OMDeskClient opens at run time: built with it
#   omd_test(<name> SOURCES ... LIBS ... [QT_APP] [XVFB [OPENBOX]] [TSAN] [MAIN_TREE_ONLY] [OWN_MAIN]
#            [LABELS ...] [TIMEOUT s] [ENV k=v ...])
#            XVFB runs the test on its own X server; OPENBOX adds a window manager beside it.
#   omd_fuzzer(<name> SOURCES ... LIBS ... [CORPUS dir])
#   omd_benchmark(<name> SOURCES ... LIBS ...)
#
# The build trees (OMD_BUILD_MODE) and what each builds and runs:
#   main  gcc: the program, every test (omd_all_tests), the benchmarks
#   asan  clang with AddressSanitizer and UndefinedBehaviorSanitizer: every test that is not
#         MAIN_TREE_ONLY (omd_asan_tests) and the libFuzzer targets (omd_fuzzers)
#   tsan  clang with ThreadSanitizer: the tests marked TSAN (omd_tsan_tests)

set_property(GLOBAL PROPERTY OMD_PROGRAM_LIBS "")

function(omd_program_link)
  set_property(GLOBAL APPEND PROPERTY OMD_PROGRAM_LIBS ${ARGN})
endfunction()

# Modules the program opens itself at run time (built with it, into bin/, not linked).
set_property(GLOBAL PROPERTY OMD_PROGRAM_MODULES "")
function(omd_program_module)
  set_property(GLOBAL APPEND PROPERTY OMD_PROGRAM_MODULES ${ARGN})
endfunction()

if(NOT TARGET omd_all_tests)
  add_custom_target(omd_all_tests)
  add_custom_target(omd_asan_tests)
  add_custom_target(omd_fuzzers)
  add_custom_target(omd_tsan_tests)
endif()

# Warnings in every tree; third-party headers come in as system headers and are not checked.
# scripts/build.sh fails a build that printed any warning (also one replayed from the compiler
# cache), so every tree is kept warning-free.
add_compile_options(-Wall -Wextra)

# The sanitizer trees build at -O1 with line tables only: enough for the reports' stack
# traces, and much quicker to compile and link than the main tree's full debug information.
if(OMD_BUILD_MODE STREQUAL "asan")
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer -O1 -gline-tables-only)
  add_link_options(-fsanitize=address,undefined)
elseif(OMD_BUILD_MODE STREQUAL "tsan")
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer -O1 -gline-tables-only)
  add_link_options(-fsanitize=thread)
endif()

# The fuzzers' coverage instrumentation (fuzzer-no-link) serves only code that a fuzz target
# links: the test programs, their support code and the simulators are built without it, with
# the same sanitizers. It makes their compiles 10-20% shorter (the tests' large bodies carry
# a coverage counter and comparison hook on every branch).
function(omd_without_fuzz_coverage name)
  if(OMD_BUILD_MODE STREQUAL "asan")
    get_target_property(options ${name} COMPILE_OPTIONS)
    if(options)
      list(TRANSFORM options REPLACE "^-fsanitize=fuzzer-no-link,address,undefined$" "-fsanitize=address,undefined")
      set_property(TARGET ${name} PROPERTY COMPILE_OPTIONS ${options})
    endif()
  endif()
endfunction()

# lld links the many test programs of each tree about three times faster than the default
# linker. Only the link changes, so compiled objects in the compiler cache stay valid.
find_program(OMD_LLD NAMES ld.lld)
if(OMD_LLD)
  add_link_options(-fuse-ld=lld)
endif()

# What the sanitizers do when they find something: stop the program with a report.
set(OMD_SANITIZER_ENV
  "ASAN_OPTIONS=detect_leaks=1 detect_stack_use_after_return=1 check_initialization_order=1"
  "LSAN_OPTIONS=suppressions=${CMAKE_SOURCE_DIR}/tests/lsan.supp print_suppressions=0"
  "UBSAN_OPTIONS=halt_on_error=1 print_stacktrace=1"
  "TSAN_OPTIONS=halt_on_error=1 second_deadlock_stack=1")

find_file(OMD_SOFTWARE_GL_DRIVER swrast_dri.so PATHS /usr/lib/x86_64-linux-gnu/dri NO_DEFAULT_PATH)

# Test and benchmark programs of the main tree: function names and line tables (for failures,
# crashes and profiles) without the full debug information of the program and its libraries,
# which costs a third of a test's compile time (its test macros expand into much code).
function(omd_line_tables_only name)
  if(OMD_BUILD_MODE STREQUAL "main")
    target_compile_options(${name} PRIVATE -g1)
  endif()
endfunction()

# The test programs' own code is compiled for quick builds; the code under test comes from the
# libraries, which keep their tree's optimisation (-O2 in the main tree, -O1 in the sanitizer
# trees). In the main tree -Og takes about a fifth off a test source's compile and still runs
# close to -O2; in the sanitizer trees -O0 takes about half off (the instrumented -O1 pipeline is
# most of a test source's cost there) and the test code, mostly set-up and checks, runs a little
# slower. The clang trees' shared precompiled header is built at the same level. Warnings do not
# change: clang's come from its front end, and gcc's flow warnings still run at -Og. Benchmarks
# keep -O2.
function(omd_test_code_optimisation name)
  if(OMD_BUILD_MODE STREQUAL "main")
    target_compile_options(${name} PRIVATE -Og)
  else()
    target_compile_options(${name} PRIVATE -O0)
  endif()
endfunction()

# A test program gets the moc and uic steps only when one of the files they would look at asks
# for them: its listed sources and the headers beside them with the same base name (what AUTOMOC
# scans) declaring Q_OBJECT, Q_GADGET or Q_NAMESPACE or including a .moc file, or a source
# including a ui_*.h form. The others would each run an empty step and compile its empty
# output in every tree. The files are read when CMake configures: a test that gains Q_OBJECT
# later fails to link ("undefined reference to vtable") until CMake runs again.
function(omd_prune_autogen name)
  set(scan "")
  foreach(src ${ARGN})
    get_filename_component(path "${src}" ABSOLUTE)
    list(APPEND scan "${path}")
    get_filename_component(dir "${path}" DIRECTORY)
    get_filename_component(base "${path}" NAME_WE)
    foreach(ext h hpp)
      if(EXISTS "${dir}/${base}.${ext}")
        list(APPEND scan "${dir}/${base}.${ext}")
      endif()
    endforeach()
  endforeach()
  list(REMOVE_DUPLICATES scan)
  set(moc OFF)
  set(uic OFF)
  foreach(file ${scan})
    if(EXISTS "${file}")
      file(STRINGS "${file}" hits REGEX "Q_OBJECT|Q_GADGET|Q_NAMESPACE|#include[ \t]*[\"<][^\">]*\\.moc[\">]|#include[ \t]*[\"<]moc_")
      if(hits)
        set(moc ON)
      endif()
      file(STRINGS "${file}" hits REGEX "#include[ \t]*[\"<]ui_[^\">]*\\.h")
      if(hits)
        set(uic ON)
      endif()
    endif()
  endforeach()
  set_target_properties(${name} PROPERTIES AUTOMOC ${moc} AUTOUIC ${uic})
endfunction()

function(omd_test name)
  cmake_parse_arguments(T "XVFB;OPENBOX;TSAN;OWN_MAIN;QT_APP;MAIN_TREE_ONLY;E2E" "TIMEOUT;COST" "SOURCES;LIBS;LABELS;ENV;SUITES" ${ARGN})
  if(OMD_BUILD_MODE STREQUAL "tsan" AND NOT T_TSAN)
    return()
  endif()
  if(OMD_BUILD_MODE STREQUAL "asan" AND T_MAIN_TREE_ONLY)
    return()
  endif()
  # E2E: the test drives the whole program or main window against the simulators. The
  # sanitizer tree builds these only with OMD_ASAN_E2E; it always builds every other test.
  if(OMD_BUILD_MODE STREQUAL "asan" AND T_E2E AND NOT OMD_ASAN_E2E)
    return()
  endif()
  if(T_E2E)
    list(APPEND T_LABELS e2e)
  endif()
  add_executable(${name} ${T_SOURCES})
  target_compile_definitions(${name} PRIVATE OMD_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
  omd_line_tables_only(${name})
  omd_test_code_optimisation(${name})
  omd_prune_autogen(${name} ${T_SOURCES})
  omd_without_fuzz_coverage(${name})
  # The shared precompiled header of the clang trees (tests/support/TestPch.h). _REENTRANT,
  # which some libraries' flags bring in and the C library's headers read (to no effect beside
  # _GNU_SOURCE), is set in every test program so that the header fits them all.
  if(TARGET omd_test_pch)
    target_compile_definitions(${name} PRIVATE _REENTRANT)
    target_precompile_headers(${name} REUSE_FROM omd_test_pch)
  endif()
  target_link_libraries(${name} PRIVATE ${T_LIBS} omd_test_support GTest::gtest Threads::Threads)
  if(T_QT_APP)
    target_link_libraries(${name} PRIVATE omd_test_main)
  elseif(NOT T_OWN_MAIN)
    target_link_libraries(${name} PRIVATE GTest::gtest_main)
  endif()
  if(OMD_BUILD_MODE STREQUAL "tsan")
    add_dependencies(omd_tsan_tests ${name})
  elseif(OMD_BUILD_MODE STREQUAL "asan")
    add_dependencies(omd_asan_tests ${name})
  else()
    add_dependencies(omd_all_tests ${name})
  endif()
  set(env "SDL_AUDIODRIVER=dummy" "OMD_SOURCE_DIR=${CMAKE_SOURCE_DIR}" "OMD_BINARY_DIR=${CMAKE_BINARY_DIR}"
      "QTWEBENGINE_DISABLE_SANDBOX=1" ${OMD_SANITIZER_ENV})
  if(T_XVFB)
    if(T_OPENBOX)
      # the X server with a window manager (openbox) running beside the test
      set(cmd ${CMAKE_SOURCE_DIR}/scripts/with-xvfb.sh ${CMAKE_SOURCE_DIR}/scripts/with-openbox.sh $<TARGET_FILE:${name}>)
    else()
      set(cmd ${CMAKE_SOURCE_DIR}/scripts/with-xvfb.sh $<TARGET_FILE:${name}>)
    endif()
    list(APPEND env "QT_QPA_PLATFORM=xcb")
    list(APPEND T_LABELS xvfb)
    # The X server's software OpenGL driver is unloaded before the leak check runs, which
    # leaves its own allocations without a name the suppressions could match: keep it loaded.
    if(OMD_BUILD_MODE STREQUAL "asan" AND OMD_SOFTWARE_GL_DRIVER)
      list(APPEND env "LD_PRELOAD=${OMD_SOFTWARE_GL_DRIVER}")
    endif()
  else()
    set(cmd $<TARGET_FILE:${name}>)
    list(APPEND env "QT_QPA_PLATFORM=offscreen")
  endif()
  # later entries win: a test's own settings (a suppression file, another audio driver)
  list(APPEND env ${T_ENV})
  if(T_TSAN)
    list(APPEND T_LABELS tsan)
  endif()
  # A time limit stops a hung test, never a slow one: on a machine kept busy by other work, with
  # several tests to each core, a test can take ten times its usual time. None is below 300 s.
  if(NOT T_TIMEOUT OR T_TIMEOUT LESS 300)
    set(T_TIMEOUT 300)
  endif()
  # The sanitizers slow everything down several times: the time limits and the tests' own
  # waits (tests/support/WaitFor.h) are stretched in their trees.
  if(OMD_BUILD_MODE STREQUAL "asan" OR OMD_BUILD_MODE STREQUAL "tsan")
    math(EXPR T_TIMEOUT "${T_TIMEOUT} * 3")
    list(APPEND env "OMD_TEST_WAIT_SCALE=3")
  endif()
  # SUITES: one test per GoogleTest suite of the program (name.Suite), each with its own time
  # limit and run beside the others; otherwise the whole program is one test.
  set(tests "")
  if(T_SUITES)
    foreach(suite ${T_SUITES})
      add_test(NAME ${name}.${suite} COMMAND ${cmd} --gtest_filter=${suite}.*
        WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
      list(APPEND tests ${name}.${suite})
    endforeach()
  else()
    add_test(NAME ${name} COMMAND ${cmd} WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
    set(tests ${name})
  endif()
  set_tests_properties(${tests} PROPERTIES ENVIRONMENT "${env}" TIMEOUT ${T_TIMEOUT} LABELS "${T_LABELS}")
  # COST: about how many seconds the test runs on a loaded two-core machine. ctest starts the
  # dearest tests first, so that a long test does not start last and run on alone; a clean tree
  # has no timings of earlier runs to go by (ctest's own cost data replaces these once it has).
  if(T_COST)
    set_tests_properties(${tests} PROPERTIES COST ${T_COST})
  endif()
endfunction()

function(omd_fuzzer name)
  cmake_parse_arguments(F "" "CORPUS" "SOURCES;LIBS" ${ARGN})
  if(NOT OMD_BUILD_MODE STREQUAL "asan")
    return()
  endif()
  add_executable(${name} ${F_SOURCES})
  omd_prune_autogen(${name} ${F_SOURCES})
  # exit() wrapped: what a harness hands omdtest::AtFuzzEnd (tests/support/FuzzEnd.h) ends its
  # threads, requests and application before the exit handlers and static objects go
  target_link_libraries(${name} PRIVATE ${F_LIBS} omd_fuzz_end)
  target_link_options(${name} PRIVATE -fsanitize=fuzzer -Wl,--wrap=exit)
  add_dependencies(omd_fuzzers ${name})
  set(corpus ${CMAKE_CURRENT_BINARY_DIR}/${name}_corpus)
  file(MAKE_DIRECTORY ${corpus})
  set(seeds "")
  if(F_CORPUS)
    set(seeds ${F_CORPUS})
  endif()
  add_test(NAME ${name}
    COMMAND ${name} -max_total_time=${OMD_FUZZ_SECONDS} -rss_limit_mb=2048 -timeout=20 -print_final_stats=1 ${corpus} ${seeds}
    WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
  # A sanitizer's report fails the run whatever the exit status: one from another thread while
  # the process ends can lose the race to the exit status 0 of the main thread.
  set_tests_properties(${name} PROPERTIES LABELS fuzz TIMEOUT 900 COST ${OMD_FUZZ_SECONDS}
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen;ASAN_OPTIONS=detect_leaks=0;UBSAN_OPTIONS=halt_on_error=1 print_stacktrace=1"
    FAIL_REGULAR_EXPRESSION "ERROR: AddressSanitizer;AddressSanitizer:DEADLYSIGNAL;runtime error:;ERROR: LeakSanitizer")
endfunction()

function(omd_benchmark name)
  cmake_parse_arguments(B "" "" "SOURCES;LIBS" ${ARGN})
  if(NOT OMD_BUILD_MODE STREQUAL "main")
    return()
  endif()
  find_package(benchmark REQUIRED)
  add_executable(${name} ${B_SOURCES})
  omd_line_tables_only(${name})
  omd_prune_autogen(${name} ${B_SOURCES})
  target_link_libraries(${name} PRIVATE ${B_LIBS} benchmark::benchmark Threads::Threads)
endfunction()

# Called once at the end of the top-level file. The program is built where a test runs it.
function(omd_finish_program)
  if(OMD_BUILD_MODE STREQUAL "tsan")
    return()
  endif()
  get_property(libs GLOBAL PROPERTY OMD_PROGRAM_LIBS)
  add_executable(OMDeskClient ${CMAKE_SOURCE_DIR}/app/main.cpp)
  target_link_libraries(OMDeskClient PRIVATE ${libs} VQLog Qt5::Widgets)
  # FFmpeg, SDL2 and a few C libraries through their stand-ins (platform/lazyload): the libraries
  # themselves, then needed by nothing, are left out of the program and opened on first use.
  if(TARGET omd_lazy_media)
    target_link_libraries(OMDeskClient PRIVATE omd_lazy_media)
    target_link_options(OMDeskClient PRIVATE LINKER:--as-needed)
  endif()
  get_property(modules GLOBAL PROPERTY OMD_PROGRAM_MODULES)
  if(modules)
    add_dependencies(OMDeskClient ${modules})
  endif()
  set_target_properties(OMDeskClient PROPERTIES
    RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bin
    BUILD_RPATH "$ORIGIN")
  # set/config.ini beside the program, as the log library expects it
  add_custom_command(TARGET OMDeskClient POST_BUILD
    COMMAND ${CMAKE_COMMAND} -E make_directory $<TARGET_FILE_DIR:OMDeskClient>/set
    COMMAND ${CMAKE_COMMAND} -E copy_if_different ${CMAKE_SOURCE_DIR}/resources/config.ini
            $<TARGET_FILE_DIR:OMDeskClient>/set/config.ini)
endfunction()
