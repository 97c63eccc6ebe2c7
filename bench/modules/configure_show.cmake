kl_add_bench(configure_show SOURCES configure_show_bench.cpp
  DEPS Qt6::Gui Qt6::Qml Qt6::Quick Qt6::QuickControls2)
# The page's QML types register themselves from static initialisers, as in app.so: the whole
# archives first, then the libraries again for what they need of the others.
target_link_libraries(bench_configure_show PRIVATE
  "-Wl,--whole-archive" $<TARGET_FILE:kl_pages_timeline> $<TARGET_FILE:kl_widgets>
  "-Wl,--no-whole-archive" kl_pages_timeline kl_widgets)
add_dependencies(bench_configure_show kl_pages_timeline kl_widgets)
