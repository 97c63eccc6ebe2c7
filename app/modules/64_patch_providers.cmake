# The read side of the patch screens: patches, fixtures, groups, brands and the fixture library
# as holders of the state container that follow the repositories' snapshot streams, and the
# working copies seeded from them.
kl_add_module(patch_providers
  SOURCES
    Providers/patch/store_query.h
    Providers/patch/store_query.cpp
    Providers/patch/patch_providers.h
    Providers/patch/patch_providers.cpp
  DEPS kl_patch_forms kl_cloud kl_repos kl_database kl_model kl_core Qt6::Core
)
