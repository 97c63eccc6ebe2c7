# The test's own Art-Net node (tests/support/wire_node.h), which binds the Art-Net port on
# loopback.
list(APPEND KL_LOOPBACK_SUITES wire_rules)
kl_add_test(wire_rules
  SOURCES
    support/wire_node_test.cpp
  DEPS Qt6::Network)
