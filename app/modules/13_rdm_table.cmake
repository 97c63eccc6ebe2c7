# The built-in RDM parameter definition table (generated data) and the definition records the
# test responder, the audit and the manual request tool decode from it.
kl_add_module(rdm_table
  SOURCES
    Models/Data/rdm/raw_rdm_pid_definitions.h
    Models/Data/rdm/raw_rdm_pid_definitions.cpp
    Models/Data/rdm/raw_rdm_pid_table_entries.cpp
  DEPS kl_core Qt6::Core
)
