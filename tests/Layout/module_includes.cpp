/*
 * Checks an application's source tree, its architecture document and its module layering against
 * one manifest of modules. parseManifest has to run first: it turns the manifest text into the
 * lookup tables that the other functions read and leave unchanged. checkIncludes walks the
 * sources, checkMap compares the prose with the declared dependencies, and checkLayers examines
 * the dependency graph. These three return their findings as readable messages, so an empty result
 * means that nothing was found.
 */
#include "Layout/module_includes.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <regex>
#include <sstream>

namespace fs = std::filesystem;

namespace kl::layout {

// The format is line based: a keyword, one space, then a value. A "module" line opens a record,
// and the file, qt, dep and src lines after it belong to that module until the next "module" line.
// Those that come before the first module are dropped, as are unknown keywords and lines with no
// space.
ModuleManifest parseManifest(const std::string& text) {
    ModuleManifest m;
    std::istringstream in(text);
    std::string line, current;
    while (std::getline(in, line)) {
        const auto space = line.find(' ');
        if (space == std::string::npos) continue;
        const std::string kind = line.substr(0, space);
        // Everything after the first space is the value, so a path that contains spaces stays
        // whole.
        const std::string value = line.substr(space + 1);
        if (kind == "module") {
            current = value;
            // Creates the entry even when no "dep" line follows. The checks treat a key in deps as
            // the sign that a module is declared, so a module without dependencies must still have
            // one.
            m.deps[current];
            m.order.push_back(current);
        } else if (kind == "file" && !current.empty()) {
            m.file[current] = value;
        } else if (kind == "qt" && !current.empty()) {
            m.qt[current].insert(value);
        } else if (kind == "dep" && !current.empty()) {
            m.deps[current].insert(value);
        } else if (kind == "src" && !current.empty()) {
            // The key is normalized with forward slashes, for example "a/./b.cpp" becomes
            // "a/b.cpp", to match the relative paths that checkIncludes looks up.
            m.owner[fs::path(value).lexically_normal().generic_string()] = current;
        }
    }
    return m;
}

namespace {

bool isSource(const fs::path& p) {
    const auto ext = p.extension();
    return ext == ".h" || ext == ".cpp";
}

// The module of an app-relative path, or empty when no module owns it.
std::string ownerOf(const ModuleManifest& m, const std::string& rel) {
    // A header listed in the manifest itself takes precedence. Otherwise it belongs to the module
    // of the .cpp beside it: "x/card.h" is looked up again as "x/card.cpp".
    if (auto it = m.owner.find(rel); it != m.owner.end()) return it->second;
    fs::path p(rel);
    if (p.extension() == ".h") {
        p.replace_extension(".cpp");
        if (auto it = m.owner.find(p.generic_string()); it != m.owner.end()) return it->second;
    }
    return {};
}

struct Include {
    std::string name;
    bool angled = false;
};

// Reads the include directives line by line without preprocessing, so includes inside an inactive
// #if block count too. A file that cannot be opened yields an empty list.
std::vector<Include> includesOf(const fs::path& file) {
    // Group 1 is the opening delimiter, which tells angled from quoted, and group 2 is the name.
    // The directive must be the first thing on its line, so one behind // is not matched.
    static const std::regex re(R"re(^\s*#\s*include\s*([<"])([^">]+)[">])re");
    std::vector<Include> out;
    std::ifstream in(file);
    std::string line;
    std::smatch match;
    while (std::getline(in, line))
        if (std::regex_search(line, match, re)) out.push_back({match[2], match[1] == "<"});
    return out;
}

bool startsWith(const std::string& s, const std::string& prefix) {
    // Starting rfind at 0 allows a match at the very beginning only, so the rest of the string is
    // not searched.
    return s.rfind(prefix, 0) == 0;
}

// The Qt module ("Quick", "Qml", "QuickControls2") whose header an include names, or empty for
// any other. Qt's include root comes with Qt Core, so <QtQuick/QQuickItem> and <QQuickItem>
// compile in a module that does not link Qt Quick once anything above links it: only the
// module's own declaration can say whether it may.
std::string qtUiModuleOf(const std::string& include) {
    const auto slash = include.find('/');
    const std::string dir = slash == std::string::npos ? "" : include.substr(0, slash);
    const std::string name = slash == std::string::npos ? include : include.substr(slash + 1);
    // The directory is tested before the header name, so "QtQml/QQmlEngine" is settled by "QtQml".
    // A bare "QQmlEngine" has an empty directory, which matches nothing, and is settled by its
    // name.
    for (const std::string& part : {dir, name}) {
        // Has to come before the Quick test: "QtQuickControls2" and "QQuickStyle" also begin with
        // "QtQuick" and "QQuick" and would be reported as plain Quick.
        if (startsWith(part, "QtQuickControls2") || startsWith(part, "QQuickStyle") ||
            startsWith(part, "qquickstyle"))
            return "QuickControls2";
        if (startsWith(part, "QtQuick") || startsWith(part, "QQuick") || startsWith(part, "qquick"))
            return "Quick";
        if (startsWith(part, "QtQml") || startsWith(part, "QQml") || startsWith(part, "QJS") ||
            startsWith(part, "qqml") || startsWith(part, "qjs"))
            return "Qml";
    }
    return {};
}

// The Qt modules a module may include: those it and its dependencies declare, with what each
// brings (Qt Quick Controls brings Qt Quick, which brings Qt Qml).
std::set<std::string> qtReachable(const ModuleManifest& m, const std::set<std::string>& modules) {
    std::set<std::string> out;
    for (const auto& module : modules)
        if (auto q = m.qt.find(module); q != m.qt.end())
            out.insert(q->second.begin(), q->second.end());
    // The order of these two lines matters. Starting from QuickControls2 alone, the first adds
    // Quick and the second then adds Qml; swapped, Qml would be missed.
    if (out.count("QuickControls2")) out.insert("Quick");
    if (out.count("Quick")) out.insert("Qml");
    return out;
}

} // namespace

// A module may include what its dependencies may include: they are linked PUBLIC, so the
// build sees them too.
std::set<std::string> reachable(const ModuleManifest& m, const std::string& module) {
    // The result contains the starting module itself, which is what lets a module include its own
    // headers.
    std::set<std::string> seen;
    std::vector<std::string> todo{module};
    while (!todo.empty()) {
        const std::string next = todo.back();
        todo.pop_back();
        // A module already seen is not expanded again, so shared dependencies cost nothing extra
        // and a dependency cycle still ends.
        if (!seen.insert(next).second) continue;
        if (auto it = m.deps.find(next); it != m.deps.end())
            todo.insert(todo.end(), it->second.begin(), it->second.end());
    }
    return seen;
}

std::vector<std::string> checkIncludes(const fs::path& appRoot, const ModuleManifest& m) {
    std::vector<std::string> problems;
    // The root is resolved once so that it has the same form as the resolved include targets
    // below; the relative paths computed from both can then be used as manifest keys.
    const fs::path root = fs::weakly_canonical(appRoot);
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        if (!entry.is_regular_file() || !isSource(entry.path())) continue;
        const std::string rel = fs::relative(entry.path(), root).generic_string();
        // Sources under entry/ are exempt: they need no owner and their includes are not checked.
        if (rel.rfind("entry/", 0) == 0) continue;
        const std::string module = ownerOf(m, rel);
        if (module.empty()) {
            problems.push_back(rel + " belongs to no module");
            continue;
        }
        const auto allowed = reachable(m, module);
        const auto qtAllowed = qtReachable(m, allowed);
        for (const auto& [inc, angled] : includesOf(entry.path())) {
            // Runs before the angled test below, because Qt headers are usually included with
            // angle brackets and would otherwise be skipped unchecked.
            if (const std::string qt = qtUiModuleOf(inc); !qt.empty()) {
                if (!qtAllowed.count(qt))
                    problems.push_back(rel + " (" + module + ") includes " +
                                       (angled ? "<" + inc + ">" : "\"" + inc + "\"") + " of Qt " +
                                       qt + ", which " + module + " does not link");
                continue;
            }
            if (angled) continue; // a system or library header, never the application's
            fs::path target;
            // The application root is tried first, then the including file's own directory; the
            // first hit wins.
            for (const fs::path& base : {root, entry.path().parent_path()}) {
                if (fs::exists(base / inc)) {
                    // Resolving removes any ".." from the include, so "../b/x.h" written in a/
                    // becomes "b/x.h" relative to the root and can be found in the manifest.
                    target = fs::weakly_canonical(base / inc);
                    break;
                }
            }
            if (target.empty()) continue; // outside the application (engine, Qt, system)
            const std::string targetRel = fs::relative(target, root).generic_string();
            const std::string targetModule = ownerOf(m, targetRel);
            if (targetModule.empty()) {
                problems.push_back(rel + " includes " + targetRel + ", which belongs to no module");
            } else if (!allowed.count(targetModule)) {
                problems.push_back(rel + " (" + module + ") includes " + targetRel + " of " +
                                   targetModule + ", which " + module + " does not depend on");
            }
        }
    }
    return problems;
}

namespace {

std::string joined(const std::set<std::string>& names) {
    std::string out;
    for (const auto& n : names)
        out += (out.empty() ? "" : ", ") + n;
    return out.empty() ? "(nothing)" : out;
}

// The declared dependencies less those reached through another declared one.
std::set<std::string> directDependencies(const ModuleManifest& m, const std::string& module) {
    // Held in a std::function so that the lambda can call itself. It collects what lies beneath a
    // module, not the module itself, and the insert test stops it from repeating a branch.
    std::function<void(const std::string&, std::set<std::string>&)> reach =
        [&](const std::string& from, std::set<std::string>& out) {
            const auto d = m.deps.find(from);
            if (d == m.deps.end()) return;
            for (const auto& next : d->second)
                if (out.insert(next).second) reach(next, out);
        };
    const auto& declared = m.deps.at(module);
    std::set<std::string> below;
    for (const auto& d : declared)
        reach(d, below);
    std::set<std::string> direct;
    for (const auto& d : declared)
        if (!below.count(d)) direct.insert(d);
    return direct;
}

bool linksQuick(const std::set<std::string>& qt) {
    return qt.count("Quick") || qt.count("QuickControls2");
}

std::string trim(std::string s) {
    const auto b = s.find_first_not_of(" \n");
    const auto e = s.find_last_not_of(" \n");
    // A string of nothing but spaces and newlines has no first character to keep and gives an
    // empty result.
    return b == std::string::npos ? std::string() : s.substr(b, e - b + 1);
}

} // namespace

// A module counts as user interface if its name starts with "pages_" or is in this fixed list, so
// a new one outside that prefix has to be added here.
bool isUiModule(const std::string& module) {
    static const std::set<std::string> drawing = {"shell_helpers", "widgets", "play_surface",
                                                  "profile_forms", "shell"};
    return module.rfind("pages_", 0) == 0 || drawing.count(module);
}

std::vector<std::string> checkMap(const std::string& architecture, const ModuleManifest& manifest,
                                  const fs::path& repoRoot) {
    std::vector<std::string> problems;
    // Every path named in backticks.
    static const std::regex code("`([^`\\s]+)`");
    for (auto it = std::sregex_iterator(architecture.begin(), architecture.end(), code);
         it != std::sregex_iterator(); ++it) {
        const std::string p = (*it)[1];
        // Leaves out quoted text that is not a repository path: words without a slash, patterns
        // and placeholders, anything with a colon, absolute paths and command options.
        if (p.find('/') == std::string::npos || p.find_first_of("<>*:") != std::string::npos ||
            p.front() == '/' || p.front() == '-')
            continue;
        // The trailing slash is dropped so that the extensions below can be appended to the name
        // itself.
        const std::string stem = p.back() == '/' ? p.substr(0, p.size() - 1) : p;
        bool found = false;
        for (const fs::path& base : {repoRoot, repoRoot / "app"}) {
            const fs::path full = base / stem;
            if (fs::exists(full)) found = true;
            // A file named without its extension (`Pages/Root/kelvora_app`).
            for (const char* ext : {".h", ".cpp", ".qml", ".cmake", ".json"})
                if (fs::exists(full.string() + ext)) found = true;
        }
        if (!found) problems.push_back("ARCHITECTURE.md names `" + p + "`, which does not exist");
    }

    const std::string doc = "\n" + architecture; // a heading may open the text
    const auto section = doc.find("\n## Modules");
    if (section == std::string::npos) {
        problems.push_back("ARCHITECTURE.md has no \"## Modules\" section");
        return problems;
    }
    // The search starts one character later so that it does not find the Modules heading again.
    // The "### " headings inside the section do not end it, because "\n## " needs a space after
    // the second #.
    const auto sectionEnd = doc.find("\n## ", section + 1);
    const std::string map = doc.substr(
        section, sectionEnd == std::string::npos ? std::string::npos : sectionEnd - section);
    static const std::regex heading("\n### `([a-z0-9_]+)` \\(([0-9a-z_]+)\\.cmake\\)");
    std::vector<std::string> seen;
    std::vector<std::pair<std::string, std::string>> paragraphs; // module, text
    std::vector<std::size_t> starts;
    for (auto it = std::sregex_iterator(map.begin(), map.end(), heading);
         it != std::sregex_iterator(); ++it) {
        const std::string module = (*it)[1];
        const std::string file = (*it)[2];
        seen.push_back(module);
        // Records where the paragraph's text begins, just past its heading. Both vectors grow
        // before the continue below, so their indices stay aligned even for undeclared modules.
        starts.push_back(std::size_t(it->position()) + std::size_t(it->length()));
        paragraphs.emplace_back(module, "");
        if (!manifest.deps.count(module)) {
            problems.push_back("ARCHITECTURE.md's map has a paragraph for `" + module +
                               "`, which the build does not declare");
            continue;
        }
        const auto f = manifest.file.find(module);
        if (f != manifest.file.end() && f->second != file)
            problems.push_back("ARCHITECTURE.md: `" + module + "` (" + file +
                               ".cmake): the module is defined in " + f->second + ".cmake");
    }
    // The texts are filled in afterwards because a paragraph's end depends on the next start. Each
    // slice therefore also takes in the following heading, whose lowercase pattern cannot supply a
    // "Uses " of its own; the last slice runs to the end of the section.
    for (std::size_t i = 0; i < paragraphs.size(); ++i) {
        const std::size_t end = i + 1 < starts.size() ? starts[i + 1] : map.size();
        paragraphs[i].second = map.substr(starts[i], end - starts[i]);
    }
    for (const auto& module : manifest.order)
        if (std::find(seen.begin(), seen.end(), module) == seen.end())
            problems.push_back("ARCHITECTURE.md's map has no paragraph for `" + module + "`");

    // The paragraphs in the build's order (of those both know).
    std::vector<std::string> expected;
    for (const auto& m : manifest.order)
        if (std::find(seen.begin(), seen.end(), m) != seen.end()) expected.push_back(m);
    std::vector<std::string> known;
    for (const auto& m : seen)
        if (manifest.deps.count(m)) known.push_back(m);
    // Only the first mismatch is reported, since one misplaced paragraph shifts those after it.
    // With build order a, b, c and document order a, c, b, the message says that c stands where b
    // belongs.
    for (std::size_t i = 0; i < known.size() && i < expected.size(); ++i)
        if (known[i] != expected[i]) {
            problems.push_back("ARCHITECTURE.md's map is out of the modules' order: `" + known[i] +
                               "` stands where `" + expected[i] + "` belongs");
            break;
        }

    // Each "Uses" sentence against the declared dependencies.
    static const std::regex uses("Uses ([^.]*)\\.");
    for (const auto& [module, text] : paragraphs) {
        if (!manifest.deps.count(module)) continue;
        std::string flat = text;
        // Line breaks become spaces first, so that an " and " or a name like "Qt Quick" wrapped
        // across two lines is still recognized.
        std::replace(flat.begin(), flat.end(), '\n', ' ');
        std::smatch m;
        std::set<std::string> named, external;
        // Without a "Uses" sentence both sets stay empty, which passes only for a module that has
        // no direct dependencies and does not itself link Qt Quick.
        std::string line = "(none)";
        if (std::regex_search(flat, m, uses)) {
            line = m[0];
            std::string list = m[1];
            // "a, b and c" or "a, b, c": one name each.
            for (std::size_t pos; (pos = list.find(" and ")) != std::string::npos;)
                list.replace(pos, 5, ", ");
            // "a, b and Qt Quick" has become "a, b, Qt Quick" by now, giving named {a, b} and
            // external {Qt Quick}. A list written "a, and b" leaves an empty item, which is
            // skipped.
            std::istringstream items(list);
            for (std::string item; std::getline(items, item, ',');) {
                item = trim(item);
                if (item.empty() || item == "nothing else") continue;
                if (item.rfind("Qt ", 0) == 0 || item == "klengine")
                    external.insert(item);
                else
                    named.insert(item);
            }
        }
        // The document is expected to name just the direct dependencies; naming one that another
        // already brings is reported as a difference too.
        const std::set<std::string> declared = directDependencies(manifest, module);
        if (named != declared)
            problems.push_back("ARCHITECTURE.md, `" + module + "`: \"" + line + "\" names " +
                               joined(named) + "; the module declares " + joined(declared) +
                               " (less what those bring)");
        const auto q = manifest.qt.find(module);
        // Looks at the module's own declaration, not at what it inherits. QuickControls2 counts as
        // well, so such a module's sentence must also name "Qt Quick".
        const bool quick = q != manifest.qt.end() && linksQuick(q->second);
        if (quick != bool(external.count("Qt Quick")))
            problems.push_back("ARCHITECTURE.md, `" + module + "`: \"" + line + "\" " +
                               (quick ? "leaves out Qt Quick, which the module links"
                                      : "names Qt Quick, which the module does not link"));
    }
    return problems;
}

std::vector<std::string> checkLayers(const ModuleManifest& manifest,
                                     const std::set<std::string>& uiModules) {
    std::vector<std::string> problems;
    // A layer is the number at the start of the module's file name: atoi reads "20_x" as 20. A
    // module without a file entry gets -1.
    auto number = [&](const std::string& m) {
        const auto f = manifest.file.find(m);
        return f == manifest.file.end() ? -1 : std::atoi(f->second.c_str());
    };
    for (const auto& [module, deps] : manifest.deps)
        for (const auto& d : deps)
            if (manifest.deps.count(d) && number(d) >= number(module))
                problems.push_back(manifest.file.at(module) + " depends on " + manifest.file.at(d) +
                                   ", which does not stand below it");
    // Qt Quick, through any chain of dependencies.
    std::map<std::string, std::string> via; // module -> the chain that brings Qt Quick
    // Returns a readable path such as "a -> b -> Qt Quick", or an empty string when none is found.
    // Dependencies are tried in the set's sorted order and the first chain found is kept, so the
    // message shows one route even if there are several.
    std::function<std::string(const std::string&, std::set<std::string>&)> quickChain =
        [&](const std::string& m, std::set<std::string>& visiting) -> std::string {
        if (const auto v = via.find(m); v != via.end()) return v->second;
        // A module met again on the current walk returns empty, which keeps a dependency cycle
        // from recursing forever.
        if (!visiting.insert(m).second) return {};
        std::string chain;
        const auto q = manifest.qt.find(m);
        if (q != manifest.qt.end() && linksQuick(q->second)) chain = m + " -> Qt Quick";
        if (chain.empty() && manifest.deps.count(m))
            for (const auto& d : manifest.deps.at(m))
                if (const std::string c = quickChain(d, visiting); !c.empty()) {
                    chain = m + " -> " + c;
                    break;
                }
        // Empty results are stored too, so modules without Qt Quick are not walked again for later
        // starting points.
        via[m] = chain;
        return chain;
    };
    for (const auto& module : manifest.order) {
        // UI modules are skipped only as starting points. A chain may still pass through one, so a
        // lower module that depends on a UI module linking Qt Quick is reported.
        if (uiModules.count(module)) continue;
        std::set<std::string> visiting;
        if (const std::string chain = quickChain(module, visiting); !chain.empty())
            problems.push_back(module + " is below the pages but links Qt Quick: " + chain);
    }
    return problems;
}

} // namespace kl::layout
