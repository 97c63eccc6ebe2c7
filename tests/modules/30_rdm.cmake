kl_add_test(rdm
  SOURCES
    Models/Data/rdm/rdm_frame_test.cpp
    Models/Data/rdm/rdm_records_test.cpp
  DEPS kl_rdm kl_model kl_core)
