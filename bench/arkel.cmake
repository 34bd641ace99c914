# The file library: positioned reads through an open file, and safe replacement with its flushes.
tavorin_add_bench(arkel_bench
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/ArkelBench.cpp
  LIBS arkel)
