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
};

// Lines "module NAME", "dep NAME", "src PATH" (PATH relative to the app folder).
ModuleManifest parseManifest(const std::string& text);

// One line per include that crosses into an undeclared module, and per source file under
// appRoot that no module owns (appRoot/entry is the shared library's own and exempt).
std::vector<std::string> checkIncludes(const std::filesystem::path& appRoot,
                                       const ModuleManifest& manifest);

} // namespace kl::layout
