# The bindings' readers of stored forms: the tempo-map form, file types, file-spec lists and the
# driver settings of the preferences.
tavorin_add_fuzz(bindings_stored_forms SOURCES BindingsStoredFormsFuzz.cpp LIBS tavorin_bindings)
tavorin_add_fuzz(bindings_driver_settings SOURCES BindingsDriverSettingsFuzz.cpp LIBS tavorin_bindings)
