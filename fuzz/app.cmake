# The application's readers of outside data: the preferences file and the recent-documents list.
tavorin_add_fuzz(app_preferences_file SOURCES AppPreferencesFileFuzz.cpp LIBS tavorin_app)
