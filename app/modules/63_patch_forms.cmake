# Patches, fixtures, fixture groups and brands: the shared rules of the patch screens (field
# numbers, universe fit, the list orders, the library filter), the patch map model, and the
# action holders that store them as user writes.
kl_add_module(patch_forms
  SOURCES
    Controllers/Patch/patch_rules.h
    Controllers/Patch/patch_rules.cpp
    Controllers/Patch/fixture_list_filter.h
    Controllers/Patch/fixture_list_filter.cpp
    Controllers/Patch/patch_map_model.h
    Controllers/Patch/patch_map_model.cpp
    Controllers/Patch/fixture_hydration.h
    Controllers/Patch/fixture_hydration.cpp
    Controllers/Patch/rdm_patch.h
    Controllers/Patch/rdm_patch.cpp
    Providers/forms/patch_forms.h
    Providers/forms/patch_forms.cpp
    Providers/forms/fixture_form.h
    Providers/forms/fixture_form.cpp
    Providers/actions/patch_actions.h
    Providers/actions/patch_actions.cpp
    Providers/actions/patch_action_providers.h
    Providers/actions/patch_action_providers.cpp
  DEPS kl_show_actions kl_show_editing kl_cloud kl_repos kl_database kl_rdm kl_model
       kl_core Qt6::Core Qt6::Gui
)
