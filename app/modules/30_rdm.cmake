# RDM, the pure layer: the E1.20 frame and UID and the protocol's numbers, the device state
# records, the transaction executor (it sends through a function it is given), the
# transaction log and the conformance audit. No sockets; the controllers sit above the
# Art-Net engine (rdm_network).
kl_add_module(rdm
  SOURCES
    Models/Data/rdm/rdm_constants.h
    Models/Data/rdm/rdm.h
    Models/Data/rdm/rdm.cpp
    Models/Data/rdm/rdm_async.h
    Models/Data/rdm/rdm_state.h
    Models/Data/rdm/rdm_state.cpp
    Models/Data/rdm/rdm_audit_analyzer.h
    Models/Data/rdm/rdm_audit_analyzer.cpp
    Controllers/Network/rdm_transaction_executor.h
    Controllers/Network/rdm_transaction_executor.cpp
    Providers/network/rdm_transaction_log_provider.h
    Providers/network/rdm_transaction_log_provider.cpp
  DEPS kl_model kl_core
)
