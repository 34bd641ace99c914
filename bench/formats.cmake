# KOBA decoding and compression throughput (frames/s) on a drum loop; bench/compare-flac.sh
# times flac -d on the same audio.
tavorin_add_bench(formats_koba_bench SOURCES formats_koba_bench.cpp LIBS tavorin_formats)
