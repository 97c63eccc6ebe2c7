#include "Layout/module_includes.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace fs = std::filesystem;
using kl::layout::checkIncludes;
using kl::layout::parseManifest;

namespace {

std::string readAll(const fs::path& p) {
    std::ifstream in(p);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

void writeFile(const fs::path& p, const std::string& text) {
    fs::create_directories(p.parent_path());
    std::ofstream(p) << text;
}

} // namespace

TEST(ModuleIncludes, TheTreeKeepsItsLayers) {
    const auto manifest = parseManifest(readAll(KL_MODULE_MANIFEST));
    ASSERT_FALSE(manifest.deps.empty()) << "empty module manifest at " << KL_MODULE_MANIFEST;
    const auto problems = checkIncludes(KL_APP_DIR, manifest);
    std::string all;
    for (const auto& p : problems)
        all += "  " + p + "\n";
    EXPECT_TRUE(problems.empty()) << all;
}

// The architecture map has a paragraph for every module the build declares.
TEST(ModuleIncludes, EveryModuleIsOnTheMap) {
    const auto manifest = parseManifest(readAll(KL_MODULE_MANIFEST));
    ASSERT_FALSE(manifest.deps.empty());
    const std::string map = readAll(KL_ARCHITECTURE);
    const auto modules = map.find("## Modules");
    ASSERT_NE(modules, std::string::npos);
    const std::string section = map.substr(modules);
    for (const auto& [module, deps] : manifest.deps)
        EXPECT_NE(section.find("\n### `" + module + "` ("), std::string::npos)
            << "no paragraph for " << module << " in ARCHITECTURE.md's map of the modules";
}

// A small tree of two modules shows that the check sees a wrong include, resolves includes
// both from the app folder and beside the file, and gives headers to their .cpp's module.
TEST(ModuleIncludes, AWrongIncludeIsReported) {
    const fs::path root = fs::temp_directory_path() / "kl_layout_check";
    fs::remove_all(root);
    writeFile(root / "Low/low.h", "#pragma once\n");
    writeFile(root / "Low/low.cpp", "#include \"low.h\"\n");
    writeFile(root / "High/high.h", "#pragma once\n#include \"Low/low.h\"\n");
    writeFile(root / "High/high.cpp", "#include \"High/high.h\"\n");
    const std::string base =
        "module low\nsrc Low/low.cpp\nmodule high\ndep low\nsrc High/high.cpp\n";

    EXPECT_TRUE(checkIncludes(root, parseManifest(base)).empty());

    writeFile(root / "Low/low.cpp", "#include \"low.h\"\n#include \"High/high.h\"\n");
    const auto problems = checkIncludes(root, parseManifest(base));
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_NE(problems[0].find("Low/low.cpp (low) includes High/high.h of high"), std::string::npos)
        << problems[0];

    writeFile(root / "Low/stray.h", "#pragma once\n");
    EXPECT_EQ(checkIncludes(root, parseManifest(base)).size(), 2u);
    fs::remove_all(root);
}
