#pragma once
// The layering check: every `#include "…"` of an application module names only files of that
// module or of the modules it declares as dependencies in app/modules/*.cmake (and what
// those declare in turn, as the PUBLIC links make them visible). The build
// writes a manifest (module, its kl_ dependencies, its listed sources); a header that is not
// listed belongs to the module that lists the .cpp of the same name beside it.

#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace kl::layout {

struct ModuleManifest {
    std::map<std::string, std::set<std::string>> deps; // module -> declared dependencies
    std::map<std::string, std::string> owner;          // app-relative path -> module
    std::vector<std::string> order;                    // modules in the build's order
    std::map<std::string, std::string> file;           // module -> its file's stem ("31_network")
    std::map<std::string, std::set<std::string>> qt;   // module -> declared Qt modules ("Quick")
};

// Lines "module NAME", "file STEM", "dep NAME", "qt NAME", "src PATH" (PATH relative to the app
// folder).
ModuleManifest parseManifest(const std::string& text);

// One line per include that crosses into an undeclared module, per include of a Qt Quick or
// Qt Qml header (<QtQuick/QQuickItem>, <QQmlEngine>, "QtQml") in a module that neither links
// that Qt module nor depends on one that does, and per source file under appRoot that no module
// owns (appRoot/entry is the shared library's own and exempt).
std::vector<std::string> checkIncludes(const std::filesystem::path& appRoot,
                                       const ModuleManifest& manifest);

// The map of the modules in ARCHITECTURE.md against the build: one paragraph
// "### `name` (STEM.cmake)" per module, in the build's order, whose "Uses ..." sentence names
// exactly the module's declared dependencies less those that another of them brings (and "Qt
// Quick" exactly when it declares Qt Quick; "klengine" and other "Qt ..." names are free); every
// path the document names in backticks exists under repoRoot or repoRoot/app. One line per
// difference, saying which line and what the code has.
std::vector<std::string> checkMap(const std::string& architecture, const ModuleManifest& manifest,
                                  const std::filesystem::path& repoRoot);

// The modules' layers: every dependency's file number is lower than its user's, and no module
// outside `uiModules` links Qt Quick, directly or through the modules it depends on.
std::vector<std::string> checkLayers(const ModuleManifest& manifest,
                                     const std::set<std::string>& uiModules);

// The modules that draw: the pages (pages_*) and these.
bool isUiModule(const std::string& module);

} // namespace kl::layout
