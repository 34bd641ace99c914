# The bindings' readers of stored forms: the tempo-map form, file types and file-spec lists.
tavorin_add_fuzz(bindings_stored_forms SOURCES BindingsStoredFormsFuzz.cpp LIBS tavorin_bindings)
