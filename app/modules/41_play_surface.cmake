# The play surface of pages whose tiles several fingers play at once (the show-queue page's
# override strip; the queue playback panels): the coordinator that routes pointers to tiles,
# and the layers that feed it from the window's mouse and touch events (one on top of the tiles,
# one around them that listens without taking the pointers).
kl_add_module(play_surface
  SOURCES
    Pages/Show/Show_Queue/panel_play_surface.h
    Pages/Show/Show_Queue/panel_play_surface.cpp
  DEPS kl_core Qt6::Gui Qt6::Quick
)
