kl_add_bench(show_bake SOURCES show_bake_bench.cpp DEPS kl_show_bake kl_model_show kl_model kl_shell_helpers kl_core)
