# Build helpers shared by every folder.

add_compile_options(-Wall -Wextra)
if(TAVORIN_WERROR)
  add_compile_options(-Werror)
endif()

if(TAVORIN_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
endif()

# ThreadSanitizer, for the tests where threads share state (the engine's render and UI threads).
if(TAVORIN_TSAN)
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
  add_link_options(-fsanitize=thread)
endif()

if(TAVORIN_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    message(FATAL_ERROR "The fuzz build needs clang (CC=clang CXX=clang++)")
  endif()
  set(TAVORIN_TESTS OFF)
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
  # Code that checks what a fuzzer cannot forge (checksums) may skip it in this build only.
  add_compile_definitions(FUZZING_BUILD_MODE_UNSAFE_FOR_PRODUCTION)
  add_link_options(-fsanitize=address,undefined)
  add_custom_target(fuzzers)
endif()

if(TAVORIN_TESTS)
  enable_testing()
  find_package(GTest REQUIRED)
  set(TAVORIN_TEST_HOME ${CMAKE_BINARY_DIR}/test-home)
endif()

# The program opens its shared libraries at run time by absolute path and links none of them;
# every other executable (tests, tools, benchmarks, fuzz targets) links the ones it uses. A static
# library lists a shared one as $<${TAVORIN_LINKS_LIBRARIES}:name>, which drops it from the link of
# an executable marked with the property TAVORIN_OPENS_LIBRARIES.
set(TAVORIN_LINKS_LIBRARIES "$<NOT:$<BOOL:$<TARGET_PROPERTY:TAVORIN_OPENS_LIBRARIES>>>")

# tavorin_add_test(<name> SOURCES <files...> [LIBS <targets...>] [ENV <VAR=value...>] [REAL_TIME])
# One executable, one CTest entry. Tests run with a private home and XDG folders, and with SDL's
# dummy audio device unless ENV names another, so no test reaches a real card, and with no system
# or session bus (no test takes a lock of the machine's login manager or talks to the desktop).
# REAL_TIME tests check sound produced at the device's pace and run alone, so a loaded machine does
# not starve them.
function(tavorin_add_test name)
  if(NOT TAVORIN_TESTS)
    return()
  endif()
  cmake_parse_arguments(ARG "REAL_TIME" "" "SOURCES;LIBS;ENV" ${ARGN})
  # What CTest gives the binary besides its folders, for a start outside CTest to give itself
  # (base/tests/TestLaunch.cpp).
  set(environment "")
  foreach(entry IN LISTS ARG_ENV)
    string(REPLACE "\\" "\\\\" entry "${entry}")
    string(REPLACE "\"" "\\\"" entry "${entry}")
    string(APPEND environment "\"${entry}\", ")
  endforeach()
  set(environment_source ${CMAKE_CURRENT_BINARY_DIR}/${name}_environment.cpp)
  file(CONFIGURE OUTPUT ${environment_source} @ONLY CONTENT
    "#include \"base/tests/TestLaunch.h\"\n\nnamespace NSTestLaunch {\n\nconst char* const kTestName = \"${name}\";\nconst char* const kTestHomes = \"${TAVORIN_TEST_HOME}\";\nconst char* const kTestEnvironment[] = {${environment}nullptr};\n\n} // namespace NSTestLaunch\n")
  add_executable(${name} ${ARG_SOURCES} ${environment_source})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} tavorin_test_launch GTest::gtest GTest::gtest_main GTest::gmock)
  target_compile_definitions(${name} PRIVATE
    TAVORIN_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
    TAVORIN_BINARY_DIR="${CMAKE_BINARY_DIR}")
  add_test(NAME ${name} COMMAND ${name} --gtest_brief=1)
  set(home ${TAVORIN_TEST_HOME}/${name})
  set_tests_properties(${name} PROPERTIES
    TIMEOUT 600
    ENVIRONMENT "TAVORIN_TEST_HOME=${home};HOME=${home};XDG_CONFIG_HOME=${home}/.config;XDG_DATA_HOME=${home}/.local/share;XDG_CACHE_HOME=${home}/.cache;TMPDIR=${home}/tmp;SDL_AUDIODRIVER=dummy;DBUS_SYSTEM_BUS_ADDRESS=unix:path=${home}/no-system-bus;DBUS_SESSION_BUS_ADDRESS=unix:path=${home}/no-session-bus;${ARG_ENV}")
  if(ARG_REAL_TIME)
    set_tests_properties(${name} PROPERTIES RUN_SERIAL TRUE)
  endif()
  file(MAKE_DIRECTORY ${home}/tmp)
endfunction()

# tavorin_add_fuzz(<name> SOURCES <files...> [LIBS <targets...>])
# A libFuzzer target; its seed corpus, if any, is fuzz/corpus/<name>/.
function(tavorin_add_fuzz name)
  if(NOT TAVORIN_FUZZ)
    return()
  endif()
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS})
  target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/fuzzers)
  add_dependencies(fuzzers ${name})
endfunction()

# tavorin_add_bench(<name> SOURCES <files...> [LIBS <targets...>])
function(tavorin_add_bench name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  find_package(benchmark REQUIRED)
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} benchmark::benchmark)
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/benchmarks)
endfunction()

# tavorin_shared_library(<name> SOURCES <files...> EXPORTS <symbols...> [LIBS <targets...>])
# A shared library that exports exactly the listed C functions. Everything it links
# statically (its own copy of the base library among them) stays private to it.
function(tavorin_shared_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;EXPORTS;LIBS" ${ARGN})
  set(script ${CMAKE_CURRENT_BINARY_DIR}/${name}.exports.map)
  list(JOIN ARG_EXPORTS "; " symbols)
  file(WRITE ${script} "{\n  global: ${symbols};\n  local: *;\n};\n")
  add_library(${name} SHARED ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS})
  target_link_options(${name} PRIVATE "LINKER:--version-script=${script}")
  if(NOT TAVORIN_SANITIZE AND NOT TAVORIN_FUZZ)
    # Sanitized builds leave the sanitizer runtime to the executable.
    target_link_options(${name} PRIVATE "LINKER:--no-undefined")
  endif()
  # One library needs another (the window library the pixel library) from its own folder only.
  set_target_properties(${name} PROPERTIES LINK_DEPENDS ${script}
    LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/lib BUILD_RPATH_USE_ORIGIN ON)
endfunction()

# tavorin_add_resources(<target> MANIFEST <file>)
# Compiles the resources a manifest lists into <target>; they are found at run
# time through platform/resources/Resources.h.
function(tavorin_add_resources target)
  cmake_parse_arguments(ARG "" "MANIFEST" "" ${ARGN})
  get_filename_component(manifest ${ARG_MANIFEST} ABSOLUTE)
  set(out ${CMAKE_CURRENT_BINARY_DIR}/${target}_resources.cpp)
  add_custom_command(OUTPUT ${out}
    COMMAND tavorin_rescomp ${manifest} ${out} ${out}.d
    DEPENDS tavorin_rescomp ${manifest}
    DEPFILE ${out}.d
    COMMENT "Compiling the resources of ${target}")
  target_sources(${target} PRIVATE ${out})
  target_link_libraries(${target} PRIVATE resources)
endfunction()
