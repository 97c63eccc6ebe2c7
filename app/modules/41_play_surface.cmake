# The play surface of pages whose tiles several fingers play at once (the show-queue page's
# override strip; the queue playback panels): the coordinator that routes pointers to tiles,
# and the listener around the tiles that feeds it from the window's mouse and touch events
# without taking the pointers away from the items inside; the edge auto-scroll of their strips.
kl_add_module(play_surface
  SOURCES
    Pages/Show/Show_Queue/panel_play_surface.h
    Pages/Show/Show_Queue/panel_play_surface.cpp
    Pages/Show/Show_Queue/edge_auto_scroll.h
    Pages/Show/Show_Queue/edge_auto_scroll.cpp
  DEPS kl_core Qt6::Gui Qt6::Qml Qt6::Quick
)
