kl_add_test(shell_helpers
  SOURCES
    Controllers/Helpers/app_helpers_test.cpp
    Controllers/Helpers/connection_status_test.cpp
    Controllers/Helpers/keyed_list_model_test.cpp
    Controllers/Helpers/page_tracker_test.cpp
    Controllers/Helpers/store_helpers_test.cpp
    Controllers/Helpers/text_helpers_test.cpp
    Models/Configuration/themes_test.cpp
  DEPS kl_shell_helpers Qt6::Test)

# The palette copies of the themes and channel colours against the shared widget palette.
if(TARGET kl_widgets)
  set(_kl_palette_deps kl_shell_helpers kl_widgets)
  foreach(_m kl_model kl_model_show)
    if(TARGET ${_m})
      list(APPEND _kl_palette_deps ${_m})
    endif()
  endforeach()
  kl_add_test(shell_helpers_palette
    SOURCES Models/Configuration/themes_palette_test.cpp
    DEPS ${_kl_palette_deps})
endif()
