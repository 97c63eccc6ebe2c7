kl_add_bench(timeline_page SOURCES timeline_page_bench.cpp
  DEPS Qt6::Gui Qt6::Qml Qt6::Quick Qt6::QuickControls2 Qt6::Test)
# The page's QML types register themselves from static initialisers, as in app.so: the whole
# archives first, then the libraries again for what they need of the others.
target_link_libraries(bench_timeline_page PRIVATE
  "-Wl,--whole-archive" $<TARGET_FILE:kl_pages_timeline> $<TARGET_FILE:kl_widgets>
  "-Wl,--no-whole-archive" kl_pages_timeline kl_widgets)
add_dependencies(bench_timeline_page kl_pages_timeline kl_widgets)
