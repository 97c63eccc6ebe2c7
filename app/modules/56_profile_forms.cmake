# Fixture profile editing: the profile providers as domain objects, the profile form with its
# channel operations and segment checks, the channel list and channel card states that drive
# the test layer of the DMX output, and the profile actions that store and delete profiles as
# user writes.
kl_add_module(profile_forms
  SOURCES
    Providers/profiles/fixture_profile_providers.h
    Providers/profiles/fixture_profile_providers.cpp
    Providers/forms/profile_checks.h
    Providers/forms/profile_checks.cpp
    Providers/forms/form_watch.h
    Providers/forms/fixture_profile_form.h
    Providers/forms/fixture_profile_form.cpp
    Providers/forms/channel_wizard_state.h
    Providers/forms/channel_wizard_state.cpp
    Providers/forms/channel_list_tab_state.h
    Providers/forms/channel_list_tab_state.cpp
    Providers/actions/fixture_profile_actions.h
    Providers/actions/fixture_profile_actions.cpp
  DEPS kl_repos kl_network kl_widgets kl_cloud kl_model kl_core Qt6::Qml Qt6::Quick
)
