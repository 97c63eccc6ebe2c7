# Live control: its pure rules, and its holders driving the real DMX output and node commands,
# captured as ArtDmx on fake nodes over loopback.
kl_add_test(live_control
  SOURCES
    Controllers/LiveControl/live_control_maths_test.cpp
  DEPS kl_live_control)

list(APPEND KL_LOOPBACK_SUITES live_control_dmx)
kl_add_test(live_control_dmx
  SOURCES
    Controllers/LiveControl/live_control_dmx_test.cpp
  DEPS kl_live_control kl_repos PkgConfig::SQLITE3)
