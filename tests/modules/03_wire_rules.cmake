# The rules a rig's output keeps, as functions of what a node received (tests/support), on
# recordings made by hand; and the test's own node, which binds the Art-Net port on loopback.
list(APPEND KL_LOOPBACK_SUITES wire_rules)
kl_add_test(wire_rules
  SOURCES
    support/wire_rules_test.cpp
    support/wire_node_test.cpp
  DEPS Qt6::Network)
