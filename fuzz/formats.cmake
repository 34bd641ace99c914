# The KOBA decoders (fast and reference, which must agree) over arbitrary streams, and the
# VEK2 chunk readers over arbitrary files and chunk bodies.
tavorin_add_fuzz(formats_koba_decoder SOURCES FormatsKobaDecoderFuzz.cpp LIBS tavorin_formats)
tavorin_add_fuzz(formats_vek2_chunks SOURCES FormatsVek2ChunksFuzz.cpp LIBS tavorin_formats)
# The loop-file reader of every kind and the loop object over arbitrary files.
tavorin_add_fuzz(formats_loop_file SOURCES FormatsLoopFileFuzz.cpp LIBS tavorin_formats)
# The Standard MIDI File reader over arbitrary files, every event with its data operation.
tavorin_add_fuzz(formats_midi_file SOURCES FormatsMidiFileFuzz.cpp LIBS tavorin_formats)
# Both SoundFont bank readers and the sample extraction over arbitrary files.
tavorin_add_fuzz(formats_soundfont SOURCES FormatsSoundFontFuzz.cpp LIBS tavorin_formats)
