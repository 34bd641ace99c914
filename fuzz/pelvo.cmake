# The AIFF reader over arbitrary bytes, and the writer over what it read.
tavorin_add_fuzz(pelvo_reader SOURCES PelvoReaderFuzz.cpp LIBS pelvo_impl)
