if(TARGET kelvora AND TARGET app)
  # The floor that the start-up is also measured against.
  add_executable(bench_bare_quick_window bare_quick_window.cpp
                 ${PROJECT_SOURCE_DIR}/host/linux/renderer_choice.cpp)
  target_include_directories(bench_bare_quick_window PRIVATE ${PROJECT_SOURCE_DIR}/host/linux)
  target_link_libraries(bench_bare_quick_window PRIVATE Qt6::Quick Qt6::QuickControls2)

  add_executable(bench_startup startup_bench.cpp)
  # The X server's view of the first frames is read over libxcb.
  target_link_libraries(bench_startup PRIVATE benchmark::benchmark Qt6::Core xcb)
  target_compile_definitions(bench_startup PRIVATE KELVORA_BIN="$<TARGET_FILE:kelvora>"
                             BARE_QUICK_BIN="$<TARGET_FILE:bench_bare_quick_window>")
  add_dependencies(bench_startup kelvora app bench_bare_quick_window)
  # The signed-in start runs against the local cloud, which the test support library starts.
  if(TARGET kl_test_support)
    target_link_libraries(bench_startup PRIVATE kl_test_support)
    target_include_directories(bench_startup PRIVATE ${PROJECT_SOURCE_DIR}/tests)
    target_compile_definitions(bench_startup PRIVATE KL_BENCH_SIGNED_IN)
  endif()
endif()
