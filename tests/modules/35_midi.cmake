kl_add_test(midi
  SOURCES
    Models/Data/midi/midi_binding_test.cpp
    Models/Data/midi/mtc_decoder_test.cpp
    Providers/network/midi_test_backend.h
    Providers/network/midi_engine_test.cpp
    Providers/midi/midi_action_bindings_test.cpp
    Providers/midi/panel_midi_mapper_test.cpp
    host/midi_loopback_test.cpp
  DEPS kl_midi kl_repos kl_database kl_model_show kl_model kl_core kl_host_midi kl_host_plugins
       PkgConfig::RTMIDI PkgConfig::SQLITE3 Qt6::Test)
target_include_directories(test_midi PRIVATE ${CMAKE_SOURCE_DIR}/host/plugins)
# The module kelvora opens on the first MIDI call, as the loader opens it there.
add_dependencies(test_midi kelvora-midi)
target_compile_definitions(test_midi PRIVATE KL_MIDI_MODULE="$<TARGET_FILE:kelvora-midi>")
