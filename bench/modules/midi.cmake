kl_add_bench(midi SOURCES midi_bench.cpp
  DEPS kl_midi kl_repos kl_database kl_model_show kl_model kl_core)
