# The engine's application object, under its own entry (the other suites use a plain one).
add_executable(test_engine_application host/guarded_application_test.cpp)
target_link_libraries(test_engine_application PRIVATE klengine GTest::gtest Qt6::Gui)
gtest_discover_tests(test_engine_application
  DISCOVERY_TIMEOUT 60
  PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen" TIMEOUT 120)
