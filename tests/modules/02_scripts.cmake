# The scripts a user runs (scripts/run.sh, scripts/local_cloud.sh, scripts/fake-node.py), each
# run as a user would, with only the build and the application replaced by stand-ins.
find_program(KL_PYTHON3 python3)
add_test(NAME scripts_run COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/scripts/run_script_test.sh)
add_test(NAME scripts_local_cloud_install
  COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/scripts/local_cloud_install_test.sh)
set_tests_properties(scripts_run scripts_local_cloud_install PROPERTIES TIMEOUT 240
  SKIP_RETURN_CODE 77)
if(KL_PYTHON3)
  add_test(NAME scripts_fake_node
    COMMAND ${KL_PYTHON3} ${CMAKE_CURRENT_SOURCE_DIR}/scripts/fake_node_test.py)
  # It answers on the Art-Net port, as the loopback suites do.
  set_tests_properties(scripts_fake_node PROPERTIES TIMEOUT 120 RESOURCE_LOCK loopback_ports)
endif()
