# The WAV reader over arbitrary bytes through the program's binding, and the writer over what
# it read.
tavorin_add_fuzz(vindel_wave_reader SOURCES VindelWaveReaderFuzz.cpp LIBS tavorin_bindings)
