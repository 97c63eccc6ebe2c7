# The built-in RDM parameter definition table (a data file and its parser) and the definition
# records the test responder, the audit and the manual request tool decode from it.
kl_add_module(rdm_table
  SOURCES
    Models/Data/rdm/raw_rdm_pid_definitions.h
    Models/Data/rdm/raw_rdm_pid_definitions.cpp
    Models/Data/rdm/rdm_pid_table_file.h
    Models/Data/rdm/rdm_pid_table_file.cpp
  DEPS kl_core Qt6::Core
)
qt_add_resources(kl_rdm_table "rdm_table_data" PREFIX "/" BASE ${CMAKE_CURRENT_SOURCE_DIR}
  FILES
    Models/Data/rdm/rdm_pid_table.json
)
