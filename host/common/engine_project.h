#pragma once
// What the UI engine runs, for both hosts: the project's paths relative to the executable's
// folder (the engine resolves them) and the entry point's arguments.

#include <string>
#include <vector>

namespace kl {

// The name of the asset folder that the UI toolkit's build places in the project root.
inline constexpr const wchar_t kEngineAssetFolderName[] = L"assets";

struct EngineProject {
    std::wstring assetsPath;
    std::wstring icuDataPath;
    std::wstring applicationLibraryPath;
    std::string entryPoint;                       // empty: the library's default entry point
    std::vector<std::string> entryPointArguments; // UTF-8, without the program name

    // The project rooted in the folder `root` ("data"): its asset folder, ICU data file and
    // application library, each joined to root with a backslash (the engine accepts either
    // separator).
    static EngineProject FromRoot(const std::wstring& root) {
        EngineProject project;
        project.assetsPath = root + L"\\" + kEngineAssetFolderName;
        project.icuDataPath = root + L"\\icudtl.dat";
        project.applicationLibraryPath = root + L"\\app.so";
        return project;
    }
};

} // namespace kl
