kl_add_bench(patch SOURCES patch_bench.cpp DEPS kl_patch_forms kl_show_actions kl_show_editing kl_repos)
