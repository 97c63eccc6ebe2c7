# MIDI: the binding values and the MIDI Time Code decoder, the MIDI device library (the host
# plugin over the message channels, and a fake), the MIDI engine, the timecode settings, the
# global MIDI action bindings and the panel MIDI maps with their serial panel writer.
kl_add_module(midi
  SOURCES
    Models/Data/midi/midi_message.h
    Models/Data/midi/midi_message.cpp
    Models/Data/midi/midi_binding.h
    Models/Data/midi/midi_binding.cpp
    Models/Data/midi/panel_midi_map.h
    Models/Data/midi/panel_midi_map.cpp
    Models/Data/midi/mtc_decoder.h
    Models/Data/midi/mtc_decoder.cpp
    Controllers/Midi/midi_library.h
    Controllers/Midi/midi_library.cpp
    Controllers/Midi/fake_midi_library.h
    Controllers/Midi/fake_midi_library.cpp
    Controllers/Midi/channel_midi_library.h
    Controllers/Midi/channel_midi_library.cpp
    Providers/network/timecode_settings.h
    Providers/network/timecode_settings.cpp
    Providers/network/midi_engine.h
    Providers/network/midi_engine.cpp
    Providers/midi/midi_action_bindings.h
    Providers/midi/midi_action_bindings.cpp
    Providers/midi/panel_ui_writer.h
    Providers/midi/panel_ui_writer.cpp
    Providers/midi/panel_midi_mapper.h
    Providers/midi/panel_midi_mapper.cpp
  DEPS kl_repos kl_model_show kl_model kl_core klengine
)
