kl_add_test(model
  SOURCES
    Models/Data/common/date_time_test.cpp
    Models/Data/common/json_util_test.cpp
    Models/Data/flat/snapshot_support_test.cpp
    Models/Data/flat/fixture_snapshots_test.cpp
    Models/Data/value_types_test.cpp
    Models/Data/fixture_profile_test.cpp
    Models/Data/fixture_test.cpp
    Models/Data/fixture_group_test.cpp
    Models/Data/user_product_test.cpp
    Models/Data/small_records_test.cpp
    Controllers/Validators/validators_test.cpp
    Models/Data/color_to_dmx_test.cpp
    Models/Data/recording_readers_test.cpp
  DEPS kl_model)
