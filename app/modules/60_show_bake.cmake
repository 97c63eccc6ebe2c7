# Show baking: the frame buffer of a baked show, the bake and its reverse, and the ".spb"
# file codec. Pure computations over the show model; no store, file or device.
kl_add_module(show_bake
  SOURCES
    Models/Data/show_playback_buffer.h
    Models/Data/show_playback_buffer.cpp
    Models/Data/show_playback_buffer_codec.h
    Models/Data/show_playback_buffer_codec.cpp
  DEPS kl_model_show kl_model kl_core Qt6::Core
)
