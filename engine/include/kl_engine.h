/*
 * The UI engine's embedding API, as the host program uses it. Plain C so that a host for any
 * platform (and a test engine without Qt) can be compiled against it.
 *
 * Window handles and messages are passed as integers: on Windows they are HWND, UINT, WPARAM
 * and LPARAM; on other platforms the host never sends top-level messages.
 */
#ifndef KL_ENGINE_H
#define KL_ENGINE_H

#include <stdbool.h>
#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#if defined(_WIN32)
#if defined(KL_ENGINE_BUILD)
#define KL_ENGINE_EXPORT __declspec(dllexport)
#else
#define KL_ENGINE_EXPORT __declspec(dllimport)
#endif
#else
#define KL_ENGINE_EXPORT __attribute__((visibility("default")))
#endif

typedef struct KLEngine* KLEngineRef;
typedef struct KLView* KLViewRef;
typedef struct KLViewController* KLViewControllerRef;
typedef struct KLPluginRegistrar* KLPluginRegistrarRef;

/* The project the engine runs: paths relative to the executable's folder (UTF-16 on Windows,
 * as wchar_t), the application library's entry point name (empty: the default) and the
 * arguments handed to it (UTF-8). */
typedef struct {
    size_t struct_size;
    const wchar_t* assets_path;
    const wchar_t* icu_data_path;
    const wchar_t* application_library_path;
    const char* entry_point;
    int entry_point_argc;
    const char** entry_point_argv;
} KLEngineProject;

/* DPI of a monitor (a monitor handle on Windows; 0 means the primary screen). */
KL_ENGINE_EXPORT unsigned int KLEngineGetDpiForMonitor(intptr_t monitor);

/* An engine and one view of width x height physical pixels. Either part may be missing on
 * failure; destroy the controller in every case. */
KL_ENGINE_EXPORT KLViewControllerRef KLViewControllerCreate(int width, int height,
                                                            const KLEngineProject* project);
KL_ENGINE_EXPORT void KLViewControllerDestroy(KLViewControllerRef controller);
KL_ENGINE_EXPORT KLEngineRef KLViewControllerGetEngine(KLViewControllerRef controller);
KL_ENGINE_EXPORT KLViewRef KLViewControllerGetView(KLViewControllerRef controller);
KL_ENGINE_EXPORT void KLViewControllerForceRedraw(KLViewControllerRef controller);

/* Gives a top-level window message to the engine first. Returns true when handled, with the
 * message result in *result. */
KL_ENGINE_EXPORT bool KLViewControllerHandleTopLevelWindowProc(KLViewControllerRef controller,
                                                               intptr_t window,
                                                               unsigned int message,
                                                               uintptr_t wparam, intptr_t lparam,
                                                               intptr_t* result);

/* The view's native window (HWND on Windows, the window id elsewhere). */
KL_ENGINE_EXPORT intptr_t KLViewGetNativeWindow(KLViewRef view);

KL_ENGINE_EXPORT void KLEngineReloadSystemFonts(KLEngineRef engine);

/* Called once, on the platform thread, when the next frame has been drawn. */
typedef void (*KLVoidCallback)(void* user_data);
KL_ENGINE_EXPORT void KLEngineSetNextFrameCallback(KLEngineRef engine, KLVoidCallback callback,
                                                   void* user_data);

/* The registrar through which the plugin of this name registers its message channels. */
KL_ENGINE_EXPORT KLPluginRegistrarRef KLEngineGetPluginRegistrar(KLEngineRef engine,
                                                                 const char* plugin_name);

/* Asks the engine to resynchronise its output streams after the host reopened stdout/stderr. */
KL_ENGINE_EXPORT void KLEngineResyncOutputStreams(void);

#ifdef __cplusplus
}
#endif

#endif /* KL_ENGINE_H */
