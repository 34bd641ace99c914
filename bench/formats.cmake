# KOBA decoding and compression throughput (frames/s) on a drum loop; bench/compare-flac.sh
# times flac -d on the same audio.
tavorin_add_bench(formats_koba_bench SOURCES formats_koba_bench.cpp LIBS tavorin_formats)
# KOBA next to libFLAC decoding the same audio in one process (bench/compare-flac.sh).
find_library(KOBA_BENCH_FLAC FLAC)
find_library(KOBA_BENCH_SNDFILE sndfile)
if(KOBA_BENCH_FLAC AND KOBA_BENCH_SNDFILE)
  tavorin_add_bench(koba_flac_bench SOURCES koba_flac_bench.cpp LIBS tavorin_formats ${KOBA_BENCH_FLAC}
                    ${KOBA_BENCH_SNDFILE})
endif()
# A per-slice WAV export from the sequencer to the disk, for 1000, 2000 and 4000 slices (the growth);
# bench/compare-sox-export.sh times the whole process next to sox writing the same cuts.
tavorin_add_bench(formats_export_bench SOURCES formats_export_bench.cpp LIBS tavorin_formats)
