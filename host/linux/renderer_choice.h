#pragma once
// The Qt Quick renderer chosen at start from what the machine offers. A machine without a GPU
// still offers OpenGL through a software driver (llvmpipe, softpipe, swrast), and Qt Quick
// then loads the whole software GL stack (tens of megabytes of LLVM and driver) to draw what
// its own software backend draws for a fraction of that. So: the user's QT_QUICK_BACKEND (or
// QSG_RHI_BACKEND) always wins; otherwise a forced software GL, or no GPU device node at all,
// means the software backend; a GPU device node is confirmed by the renderer string of an
// offscreen GL context (asked only then, where loading the driver is not wasted).

#include <QString>
#include <functional>

namespace kl::host {

enum class QuickBackend { leaveToQt, software };

struct RendererProbe {
    std::function<QString(const char* name)> env; // an environment variable, empty if unset
    std::function<bool()> hasGpuDevice;           // a DRM render node or a vendor GPU device
    std::function<QString()> openGlRenderer;      // GL_RENDERER of an offscreen context
};

// True for the renderer strings of Mesa's (and others') software rasterizers.
bool isSoftwareRenderer(const QString& renderer);

QuickBackend chooseQuickBackend(const RendererProbe& probe);

// The probe of this machine: the process environment, /dev/dri and /dev/nvidia*, and an
// offscreen context on the running QGuiApplication.
RendererProbe systemRendererProbe();

// Chooses with the system probe and, for the software backend, sets it on Qt Quick before
// any window exists. Yields what was chosen.
QuickBackend applyQuickBackend();

} // namespace kl::host
