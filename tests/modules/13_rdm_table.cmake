kl_add_test(rdm_table
  SOURCES
    Models/Data/rdm/rdm_pid_table_test.cpp
  DEPS kl_rdm_table)
