// The renderer chosen at start: the user's choice wins, then a forced software GL, then the
// absence of a GPU device, then the renderer string of the driver. The driver is asked only
// when a GPU device exists.
#include "renderer_choice.h"

#include <QMap>
#include <gtest/gtest.h>

using kl::host::QuickBackend;

TEST(RendererChoice, SoftwareWithoutAGpuAndTheUsersChoiceWins) {
    struct Case {
        const char* what;
        QMap<QString, QString> env;
        bool gpu;
        QString renderer;
        QuickBackend expected;
        bool asksDriver;
    };
    const QString llvm = QStringLiteral("llvmpipe (LLVM 15.0.6, 256 bits)");
    const QString amd = QStringLiteral("AMD Radeon RX 6600 (navi23, LLVM 15.0.6, DRM 3.49)");
    const Case cases[] = {
        {"no GPU device", {}, false, llvm, QuickBackend::software, false},
        {"a GPU device", {}, true, amd, QuickBackend::leaveToQt, true},
        {"a device driven in software", {}, true, llvm, QuickBackend::software, true},
        {"a device whose driver gives no context",
         {},
         true,
         QString(),
         QuickBackend::software,
         true},
        {"the user's backend",
         {{"QT_QUICK_BACKEND", "rhi"}},
         false,
         llvm,
         QuickBackend::leaveToQt,
         false},
        {"the user's graphics API",
         {{"QSG_RHI_BACKEND", "opengl"}},
         false,
         llvm,
         QuickBackend::leaveToQt,
         false},
        {"software GL forced",
         {{"LIBGL_ALWAYS_SOFTWARE", "1"}},
         true,
         amd,
         QuickBackend::software,
         false},
        {"software GL not forced",
         {{"LIBGL_ALWAYS_SOFTWARE", "0"}},
         true,
         amd,
         QuickBackend::leaveToQt,
         true},
        {"a software gallium driver",
         {{"GALLIUM_DRIVER", "llvmpipe"}},
         true,
         amd,
         QuickBackend::software,
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        bool asked = false;
        kl::host::RendererProbe probe;
        probe.env = [&](const char* name) { return c.env.value(QString::fromLatin1(name)); };
        probe.hasGpuDevice = [&] { return c.gpu; };
        probe.openGlRenderer = [&] {
            asked = true;
            return c.renderer;
        };
        EXPECT_EQ(kl::host::chooseQuickBackend(probe), c.expected);
        EXPECT_EQ(asked, c.asksDriver);
    }
}

TEST(RendererChoice, SoftwareRendererNames) {
    for (const char* r : {"llvmpipe (LLVM 15.0.6, 256 bits)", "softpipe", "Software Rasterizer",
                          "Mesa DRI swrast", "SwiftShader Device"})
        EXPECT_TRUE(kl::host::isSoftwareRenderer(QString::fromLatin1(r))) << r;
    for (const char* r :
         {"Mesa Intel(R) UHD Graphics 620 (KBL GT2)", "NVIDIA GeForce RTX 3060/PCIe/SSE2", "virgl"})
        EXPECT_FALSE(kl::host::isSoftwareRenderer(QString::fromLatin1(r))) << r;
}
