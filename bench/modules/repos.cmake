kl_add_bench(repos SOURCES repos_bench.cpp DEPS kl_repos)
