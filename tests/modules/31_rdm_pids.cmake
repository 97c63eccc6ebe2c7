kl_add_test(rdm_pids
  SOURCES
    Models/Data/rdm/rdm_pid_classes_test.cpp
  DEPS kl_rdm_pids kl_rdm_table kl_rdm kl_model kl_core)
