#include "renderer_choice.h"

#include <QDir>
#include <QFileInfo>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QQuickWindow>

namespace kl::host {

bool isSoftwareRenderer(const QString& renderer) {
    const QString r = renderer.toLower();
    for (const char* s : {"llvmpipe", "softpipe", "swrast", "software rasterizer", "lavapipe",
                          "swiftshader", "microsoft basic render"})
        if (r.contains(QLatin1String(s))) return true;
    return false;
}

namespace {
bool truthy(const QString& v) {
    return !v.isEmpty() && v != QLatin1String("0") &&
           v.compare(QLatin1String("false"), Qt::CaseInsensitive) != 0;
}
} // namespace

QuickBackend chooseQuickBackend(const RendererProbe& probe) {
    // The user's own choice of backend is left to Qt.
    if (!probe.env("QT_QUICK_BACKEND").isEmpty() || !probe.env("QSG_RHI_BACKEND").isEmpty())
        return QuickBackend::leaveToQt;
    if (truthy(probe.env("LIBGL_ALWAYS_SOFTWARE"))) return QuickBackend::software;
    const QString gallium = probe.env("GALLIUM_DRIVER").toLower();
    if (gallium == QLatin1String("llvmpipe") || gallium == QLatin1String("softpipe"))
        return QuickBackend::software;
    // Without a GPU device, the only OpenGL on offer is a software one.
    if (!probe.hasGpuDevice()) return QuickBackend::software;
    const QString renderer = probe.openGlRenderer();
    // No answer from the driver: a GL window would not come up either.
    if (renderer.isEmpty() || isSoftwareRenderer(renderer)) return QuickBackend::software;
    return QuickBackend::leaveToQt;
}

RendererProbe systemRendererProbe() {
    RendererProbe p;
    p.env = [](const char* name) { return qEnvironmentVariable(name); };
    p.hasGpuDevice = [] {
        if (!QDir(QStringLiteral("/dev/dri"))
                 .entryList({QStringLiteral("renderD*")}, QDir::System)
                 .isEmpty())
            return true;
        return QFileInfo::exists(QStringLiteral("/dev/nvidia0"));
    };
    p.openGlRenderer = []() -> QString {
        QOpenGLContext context;
        if (!context.create()) return {};
        QOffscreenSurface surface;
        surface.setFormat(context.format());
        surface.create();
        if (!surface.isValid() || !context.makeCurrent(&surface)) return {};
        const auto* text =
            reinterpret_cast<const char*>(context.functions()->glGetString(GL_RENDERER));
        const QString renderer = text ? QString::fromLatin1(text) : QString();
        context.doneCurrent();
        return renderer;
    };
    return p;
}

QuickBackend applyQuickBackend() {
    const QuickBackend b = chooseQuickBackend(systemRendererProbe());
    if (b == QuickBackend::software) QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    return b;
}

} // namespace kl::host
