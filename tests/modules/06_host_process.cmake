# It starts the whole application, so it belongs to the passes that build it.
if(TARGET kelvora AND TARGET app AND NOT KL_SKIP_PAGE_TESTS)
  kl_add_test(host_process SOURCES host/host_process_test.cpp DEPS Qt6::Core)
  target_compile_definitions(test_host_process PRIVATE
    KELVORA_BIN="$<TARGET_FILE:kelvora>" KELVORA_ENGINE_LIB="$<TARGET_FILE:klengine>")
  add_dependencies(test_host_process kelvora app)
endif()
