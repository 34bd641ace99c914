# loopctl: opens a sound or loop file into a loop document and prints what it holds (info, slices),
# or exports it (export).
add_executable(loopctl ${CMAKE_CURRENT_LIST_DIR}/loopctl/LoopCtl.cpp)
target_link_libraries(loopctl PRIVATE tavorin_startup tavorin_document end_signals)
# The program's alert texts, so that failures read in words.
tavorin_add_resources(loopctl MANIFEST ${CMAKE_CURRENT_LIST_DIR}/loopctl/resources.list)

# On files sox makes: the format as soxi reads it, slices where the made-up hits are, and exports
# that sox, midicsv and fluidsynth read.
tavorin_add_test(loopctl_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/tests/LoopCtlTests.cpp)
if(TARGET loopctl_test)
  # A disk whose reads fail after a while, preloaded into loopctl.
  add_library(loopctl_failing_reads MODULE ${CMAKE_CURRENT_LIST_DIR}/tests/FailingReads.cpp)
  target_link_libraries(loopctl_failing_reads PRIVATE ${CMAKE_DL_LIBS})
  target_compile_definitions(loopctl_test PRIVATE LOOPCTL_PATH="$<TARGET_FILE:loopctl>"
    LOOP_FILE_CORPUS="${PROJECT_SOURCE_DIR}/fuzz/corpus/formats_loop_file"
    FAILING_READS_PATH="$<TARGET_FILE:loopctl_failing_reads>")
  # The file, AIFF and WAV libraries are opened at run time.
  add_dependencies(loopctl_test loopctl arkel pelvo vindel loopctl_failing_reads)
endif()

# What is planted where the KOBA commands write (links, pipes, sockets, other users' files): never
# used, never waited on.
tavorin_add_test(loopctl_koba_out_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/tests/LoopCtlKOBAOutTests.cpp)
if(TARGET loopctl_koba_out_test)
  target_compile_definitions(loopctl_koba_out_test PRIVATE LOOPCTL_PATH="$<TARGET_FILE:loopctl>")
  add_dependencies(loopctl_koba_out_test loopctl arkel pelvo vindel)
endif()

# End signals loopctl cannot wait for: two while a file is written, one while its output waits for a
# reader.
tavorin_add_test(loopctl_signals_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/tests/LoopCtlSignalsTests.cpp)
if(TARGET loopctl_signals_test)
  target_compile_definitions(loopctl_signals_test PRIVATE LOOPCTL_PATH="$<TARGET_FILE:loopctl>")
  add_dependencies(loopctl_signals_test loopctl arkel pelvo vindel)
endif()
