# The RDM parameter classes: the base with its test-mode answers and answer checks, the factory,
# the offline test responder and one class per supported parameter, family by family.
kl_add_module(rdm_pids
  SOURCES
    Models/Data/rdm/rdm_pid_task.h
    Models/Data/rdm/rdm_pid_result.h
    Models/Data/rdm/rdm_pid_result.cpp
    Models/Data/rdm/rdm_pid_factory.h
    Models/Data/rdm/rdm_pid_factory.cpp
    Models/Data/rdm/rdm_test_responder.h
    Models/Data/rdm/rdm_test_responder.cpp
    Models/Data/rdm/pid_classes/generic_pid_class.h
    Models/Data/rdm/pid_classes/generic_pid_class.cpp
    Models/Data/rdm/pid_classes/esta/iso639.inc
    Models/Data/rdm/pid_classes/esta/identity_pids.h
    Models/Data/rdm/pid_classes/esta/identity_pids.cpp
    Models/Data/rdm/pid_classes/value_pid_class.h
    Models/Data/rdm/pid_classes/esta/status_pids.h
    Models/Data/rdm/pid_classes/esta/status_pids.cpp
    Models/Data/rdm/pid_classes/esta/parameter_pids.h
    Models/Data/rdm/pid_classes/esta/parameter_pids.cpp
    Models/Data/rdm/pid_classes/esta/dmx_setup_pids.h
    Models/Data/rdm/pid_classes/esta/dmx_setup_pids.cpp
    Models/Data/rdm/pid_classes/esta/sensor_pids.h
    Models/Data/rdm/pid_classes/esta/sensor_pids.cpp
    Models/Data/rdm/pid_classes/esta/device_settings_pids.h
    Models/Data/rdm/pid_classes/esta/device_settings_pids.cpp
    Models/Data/rdm/pid_classes/esta/dimmer_pids.h
    Models/Data/rdm/pid_classes/esta/dimmer_pids.cpp
    Models/Data/rdm/pid_classes/esta/preset_lock_pids.h
    Models/Data/rdm/pid_classes/esta/preset_lock_pids.cpp
    Models/Data/rdm/pid_classes/esta/network_pids.h
    Models/Data/rdm/pid_classes/esta/network_pids.cpp
    Models/Data/rdm/pid_classes/zazezevu/maker_pids.h
    Models/Data/rdm/pid_classes/zazezevu/maker_pids.cpp
  DEPS kl_rdm kl_rdm_table kl_model kl_core
)
