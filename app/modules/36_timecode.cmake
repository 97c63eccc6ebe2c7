# Timecode: the running timecode from ArtTimeCode or MIDI Time Code, and the MTC listener.
kl_add_module(timecode
  SOURCES
    Providers/network/timecode_position.h
    Providers/network/timecode_position.cpp
  DEPS kl_midi kl_network kl_artnet
)
