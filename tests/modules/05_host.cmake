kl_add_test(host
  SOURCES
    host/utf8_convert_test.cpp
    ${CMAKE_SOURCE_DIR}/host/common/utf8_convert.cpp)
target_include_directories(test_host PRIVATE ${CMAKE_SOURCE_DIR}/host/common)
