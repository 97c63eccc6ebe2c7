kl_add_test(layout
  SOURCES
    Layout/module_includes.h
    Layout/module_includes.cpp
    Layout/module_includes_test.cpp)
target_compile_definitions(test_layout PRIVATE
  KL_MODULE_MANIFEST="${KL_MODULE_MANIFEST_FILE}" KL_APP_DIR="${PROJECT_SOURCE_DIR}/app"
  KL_ARCHITECTURE="${PROJECT_SOURCE_DIR}/ARCHITECTURE.md" KL_REPO_DIR="${PROJECT_SOURCE_DIR}")
