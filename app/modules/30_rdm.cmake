# RDM, the pure layer: the E1.20 frame and UID and the protocol's numbers. No sockets, no
# state holders; the controllers sit above the Art-Net engine.
kl_add_module(rdm
  SOURCES
    Models/Data/rdm/rdm_constants.h
    Models/Data/rdm/rdm.h
    Models/Data/rdm/rdm.cpp
  DEPS kl_model kl_core
)
