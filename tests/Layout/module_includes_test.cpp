#include "Layout/module_includes.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace fs = std::filesystem;
using kl::layout::checkIncludes;
using kl::layout::checkLayers;
using kl::layout::checkMap;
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

std::string lines(const std::vector<std::string>& problems) {
    std::string all;
    for (const auto& p : problems)
        all += "  " + p + "\n";
    return all;
}

std::set<std::string> uiModulesOf(const kl::layout::ModuleManifest& m) {
    std::set<std::string> ui;
    for (const auto& name : m.order)
        if (kl::layout::isUiModule(name)) ui.insert(name);
    return ui;
}

// ARCHITECTURE.md's map says what the build declares: every "Uses" line, every path, the order.
TEST(ModuleIncludes, TheMapMatchesTheCode) {
    const auto manifest = parseManifest(readAll(KL_MODULE_MANIFEST));
    ASSERT_FALSE(manifest.order.empty());
    const auto problems = checkMap(readAll(KL_ARCHITECTURE), manifest, KL_REPO_DIR);
    EXPECT_TRUE(problems.empty()) << lines(problems);
}

// Each module stands above what it uses, and nothing below the pages links Qt Quick.
TEST(ModuleIncludes, TheLayersHold) {
    const auto manifest = parseManifest(readAll(KL_MODULE_MANIFEST));
    ASSERT_FALSE(manifest.order.empty());
    const auto problems = checkLayers(manifest, uiModulesOf(manifest));
    EXPECT_TRUE(problems.empty()) << lines(problems);
}

// A map of two modules over a small tree: each way the map can part from the code is reported,
// with the line and what the code has.
TEST(ModuleIncludes, AMapThatPartsFromTheCodeIsReported) {
    const fs::path root = fs::temp_directory_path() / "kl_layout_map";
    fs::remove_all(root);
    writeFile(root / "app/Low/low.h", "#pragma once\n");
    const auto manifest = parseManifest("module low\nfile 10_low\nqt Core\n"
                                        "module high\nfile 20_high\ndep low\nqt Quick\n");
    const std::string low = "### `low` (10_low.cmake)\n\nHolds the base (`Low/low.h`). Uses Qt "
                            "Core.\n\n";
    const std::string high = "### `high` (20_high.cmake)\n\nHolds the top. Uses low,\nQt Quick.\n";
    const std::string good = "# Map\n\n## Modules\n\n" + low + high;
    EXPECT_TRUE(checkMap(good, manifest, root).empty()) << lines(checkMap(good, manifest, root));

    auto replaced = [&](const std::string& from, const std::string& to) {
        std::string t = good;
        const auto at = t.find(from);
        if (at == std::string::npos) {
            ADD_FAILURE() << "the fixture has no \"" << from << "\"";
            return t;
        }
        return t.replace(at, from.size(), to);
    };
    const struct {
        std::string map;
        std::string expected;
    } cases[] = {
        {replaced("Uses low,\nQt Quick.", "Uses Qt Quick."),
         "`high`: \"Uses Qt Quick.\" names (nothing); the module declares low"},
        {replaced("Uses low,\nQt Quick.", "Uses low and core, Qt Quick."),
         "names core, low; the module declares low (less what those bring)"},
        {replaced("Uses low,\nQt Quick.", "Uses low."),
         "leaves out Qt Quick, which the module links"},
        {replaced("Uses Qt Core.", "Uses Qt Quick."),
         "names Qt Quick, which the module does not link"},
        {replaced("`Low/low.h`", "`Low/gone.h`"), "names `Low/gone.h`, which does not exist"},
        {replaced("(20_high.cmake)", "(30_high.cmake)"), "the module is defined in 20_high.cmake"},
        {"## Modules\n\n" + high + low, "`high` stands where `low` belongs"},
        {"## Modules\n\n" + low, "no paragraph for `high`"},
        {good + "\n### `gone` (30_gone.cmake)\n\nUses low.\n", "which the build does not declare"},
    };
    for (const auto& c : cases) {
        const auto problems = checkMap(c.map, manifest, root);
        EXPECT_NE(lines(problems).find(c.expected), std::string::npos)
            << "expected \"" << c.expected << "\" in:\n"
            << lines(problems) << "for:\n"
            << c.map;
    }
    fs::remove_all(root);
}

// A module below the pages that reaches Qt Quick through another, and one that stands at or
// above a module it uses, are reported with the chain.
TEST(ModuleIncludes, QuickBelowThePagesIsReported) {
    const auto manifest =
        parseManifest("module widgets\nfile 40_widgets\nqt Quick\n"
                      "module engine\nfile 30_engine\n"
                      "module store\nfile 35_store\ndep engine\n"
                      "module pages_x\nfile 70_pages_x\ndep store\ndep widgets\n");
    EXPECT_TRUE(checkLayers(manifest, uiModulesOf(manifest)).empty());

    auto broken = manifest;
    broken.deps["engine"].insert("widgets");
    const std::string problems = lines(checkLayers(broken, uiModulesOf(broken)));
    EXPECT_NE(problems.find("30_engine depends on 40_widgets, which does not stand below it"),
              std::string::npos)
        << problems;
    EXPECT_NE(problems.find("store is below the pages but links Qt Quick: store -> engine -> "
                            "widgets -> Qt Quick"),
              std::string::npos)
        << problems;
    EXPECT_EQ(problems.find("pages_x is below"), std::string::npos) << problems;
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

// Qt's include root comes with Qt Core, so a Qt Quick or Qt Qml header compiles anywhere once
// a module above links it: an engine-side module that names one, in any spelling, is reported,
// and a module that links Qt Quick, or uses one that does, may name it.
TEST(ModuleIncludes, AQtQuickIncludeBelowThePagesIsReported) {
    const fs::path root = fs::temp_directory_path() / "kl_layout_qt";
    const std::string manifest = "module engine\nqt Network\nsrc Engine/engine.cpp\n"
                                 "module view\nqt Quick\nsrc View/view.cpp\n"
                                 "module page\ndep view\nsrc Page/page.cpp\n";
    const struct {
        std::string include;
        std::string qt; // the Qt module named, or empty when the include is fine everywhere
    } cases[] = {
        {"<QtQuick/QQuickItem>", "Quick"},
        {"<QQuickWindow>", "Quick"},
        {"<QtQuick>", "Quick"},
        {"\"QtQuick/QQuickItem\"", "Quick"},
        {"<QtQml/qqml.h>", "Qml"},
        {"<QQmlEngine>", "Qml"},
        {"<QtQml>", "Qml"},
        {"<QJSValue>", "Qml"},
        {"<QQuickStyle>", "QuickControls2"},
        {"<QtNetwork/QUdpSocket>", ""},
        {"<QQueue>", ""},
        {"<QtCore/QJsonObject>", ""},
    };
    for (const auto& c : cases) {
        fs::remove_all(root);
        const std::string line = "#include " + c.include + "\n";
        writeFile(root / "Engine/engine.cpp", line);
        writeFile(root / "View/view.cpp", c.qt == "QuickControls2" ? "" : line);
        writeFile(root / "Page/page.cpp", c.qt == "QuickControls2" ? "" : line);
        const std::string problems = lines(checkIncludes(root, parseManifest(manifest)));
        if (c.qt.empty()) {
            EXPECT_EQ(problems, "") << c.include;
            continue;
        }
        EXPECT_NE(problems.find("Engine/engine.cpp (engine) includes " + c.include + " of Qt " +
                                c.qt + ", which engine does not link"),
                  std::string::npos)
            << c.include << ":\n"
            << problems;
        EXPECT_EQ(problems.find("View/"), std::string::npos) << c.include << ":\n" << problems;
        EXPECT_EQ(problems.find("Page/"), std::string::npos) << c.include << ":\n" << problems;
    }
    fs::remove_all(root);
}
