kl_add_test(profile_forms
  SOURCES
    Providers/forms/profile_checks_test.cpp
    Providers/forms/fixture_profile_form_test.cpp
    Providers/actions/fixture_profile_actions_test.cpp
    Providers/profiles/fixture_profile_providers_test.cpp
  DEPS kl_profile_forms PkgConfig::SQLITE3)

# The wizard's test output reaches a fake node over loopback on the shared Art-Net port.
list(APPEND KL_LOOPBACK_SUITES profile_dmx)
kl_add_test(profile_dmx
  SOURCES
    Providers/forms/channel_wizard_dmx_test.cpp
  DEPS kl_profile_forms PkgConfig::SQLITE3)
