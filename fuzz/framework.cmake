# Both chunk reader generations, the level stack and the chunk dump over memory.
tavorin_add_fuzz(framework_chunk_readers SOURCES FrameworkChunkReadersFuzz.cpp LIBS tavorin_framework)
