# The loop document: opening a loop into a document with analysis, slice edits on a long slice
# list, and the export-size recomputation. bench/compare-onsets.sh times a whole open of a
# 10-minute WAV (loopctl slices) next to aubioonset.
tavorin_add_bench(document_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/document_bench.cpp LIBS tavorin_document)

# The whole-sample operations and the sample-rate converter: frames per second on 10 minutes of
# stereo audio, and --quality for THD+N, ripple and alias rejection next to sox (compare-sox-rate.sh).
tavorin_add_bench(document_processing_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/document_processing_bench.cpp
  LIBS tavorin_document)
