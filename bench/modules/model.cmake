# kl_core holds the clock that the model's "now" reads.
kl_add_bench(model SOURCES model_bench.cpp DEPS kl_model kl_core)
