# The local cloud: its own node test suite, and the C++ helper that starts it for tests.
kl_add_test(local_cloud
  SOURCES support/local_cloud_test.cpp)

if(KL_NODE_EXECUTABLE)
  file(GLOB KL_LOCAL_CLOUD_TESTS CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/tools/local-cloud/test/*.test.js)
  add_test(NAME local_cloud_node
    COMMAND ${KL_NODE_EXECUTABLE} --test ${KL_LOCAL_CLOUD_TESTS}
    WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}/tools/local-cloud)
  set_tests_properties(local_cloud_node PROPERTIES TIMEOUT 240)
endif()
