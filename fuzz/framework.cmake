# Both chunk reader generations, the level stack and the chunk dump over memory.
tavorin_add_fuzz(framework_chunk_readers SOURCES FrameworkChunkReadersFuzz.cpp LIBS tavorin_framework)
# A medium read as text and the sectioned text lists.
tavorin_add_fuzz(framework_text_readers SOURCES FrameworkTextReadersFuzz.cpp LIBS tavorin_framework)
# The version record read from a program file's ELF sections.
tavorin_add_fuzz(framework_elf_version SOURCES FrameworkElfVersionFuzz.cpp LIBS tavorin_framework)
