#include "Layout/module_includes.h"

#include <fstream>
#include <regex>
#include <sstream>

namespace fs = std::filesystem;

namespace kl::layout {

ModuleManifest parseManifest(const std::string& text) {
    ModuleManifest m;
    std::istringstream in(text);
    std::string line, current;
    while (std::getline(in, line)) {
        const auto space = line.find(' ');
        if (space == std::string::npos) continue;
        const std::string kind = line.substr(0, space);
        const std::string value = line.substr(space + 1);
        if (kind == "module") {
            current = value;
            m.deps[current];
        } else if (kind == "dep" && !current.empty()) {
            m.deps[current].insert(value);
        } else if (kind == "src" && !current.empty()) {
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
    if (auto it = m.owner.find(rel); it != m.owner.end()) return it->second;
    fs::path p(rel);
    if (p.extension() == ".h") {
        p.replace_extension(".cpp");
        if (auto it = m.owner.find(p.generic_string()); it != m.owner.end()) return it->second;
    }
    return {};
}

std::vector<std::string> includesOf(const fs::path& file) {
    static const std::regex re(R"re(^\s*#\s*include\s*"([^"]+)")re");
    std::vector<std::string> out;
    std::ifstream in(file);
    std::string line;
    std::smatch match;
    while (std::getline(in, line))
        if (std::regex_search(line, match, re)) out.push_back(match[1]);
    return out;
}

} // namespace

// A module may include what its dependencies may include: they are linked PUBLIC, so the
// build sees them too.
std::set<std::string> reachable(const ModuleManifest& m, const std::string& module) {
    std::set<std::string> seen;
    std::vector<std::string> todo{module};
    while (!todo.empty()) {
        const std::string next = todo.back();
        todo.pop_back();
        if (!seen.insert(next).second) continue;
        if (auto it = m.deps.find(next); it != m.deps.end())
            todo.insert(todo.end(), it->second.begin(), it->second.end());
    }
    return seen;
}

std::vector<std::string> checkIncludes(const fs::path& appRoot, const ModuleManifest& m) {
    std::vector<std::string> problems;
    const fs::path root = fs::weakly_canonical(appRoot);
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        if (!entry.is_regular_file() || !isSource(entry.path())) continue;
        const std::string rel = fs::relative(entry.path(), root).generic_string();
        if (rel.rfind("entry/", 0) == 0) continue;
        const std::string module = ownerOf(m, rel);
        if (module.empty()) {
            problems.push_back(rel + " belongs to no module");
            continue;
        }
        const auto allowed = reachable(m, module);
        for (const auto& inc : includesOf(entry.path())) {
            fs::path target;
            for (const fs::path& base : {root, entry.path().parent_path()}) {
                if (fs::exists(base / inc)) {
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

} // namespace kl::layout
