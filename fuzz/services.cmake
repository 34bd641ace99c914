# The platform services' readers: private clipboard data and file-dialog state records.
tavorin_add_fuzz(services_stored_records SOURCES ServicesStoredRecordsFuzz.cpp LIBS tavorin_framework_services)
