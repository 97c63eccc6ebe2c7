// Registers the shared widgets' C++ types and singletons with QML (module "Kelvora" 1.0) and
// loads the bundled fonts before any QML is built.
#include "Views/widgets_registration.h"
#include "Controllers/Helpers/qml_registry.h"
#include "Views/Decorations/kl_colors.h"
#include "Views/Decorations/kl_decorations.h"
#include "Views/Decorations/kl_text_styles.h"
#include "Views/Fonts/kl_fonts.h"
#include "Views/Widgets/kl_dialogs.h"
#include "Views/Widgets/software_style_fixes.h"

#include <QQmlEngine>

namespace kl {

void registerWidgetTypes() {
    static bool done = false;
    if (done) return;
    done = true;
    // A start that loads the fonts on a thread waits for them before its first QML itself.
    if (!applicationFontsLoading()) loadApplicationFonts();
    installSoftwareStyleFixes();
    const char* uri = "Kelvora";
    qRegisterMetaType<KLTextStyle>();
    qRegisterMetaType<KLGradient>();
    qRegisterMetaType<KLBoxDecoration>();
    qmlRegisterSingletonType<KLColorsObject>(
        uri, 1, 0, "KLColors",
        [](QQmlEngine*, QJSEngine*) -> QObject* { return new KLColorsObject(); });
    qmlRegisterSingletonType<KLTextStylesObject>(
        uri, 1, 0, "KLTextStyles",
        [](QQmlEngine*, QJSEngine*) -> QObject* { return new KLTextStylesObject(); });
    qmlRegisterSingletonType<KLGradientsObject>(
        uri, 1, 0, "KLGradients",
        [](QQmlEngine*, QJSEngine*) -> QObject* { return new KLGradientsObject(); });
    qmlRegisterSingletonType<KLBoxDecorationsObject>(
        uri, 1, 0, "KLBoxDecorations",
        [](QQmlEngine*, QJSEngine*) -> QObject* { return new KLBoxDecorationsObject(); });
    qmlRegisterSingletonType<KLDialogsObject>(
        uri, 1, 0, "KLDialogs",
        [](QQmlEngine*, QJSEngine*) -> QObject* { return new KLDialogsObject(); });
    qmlRegisterType<KLDecoratedBox>(uri, 1, 0, "KLDecoratedBox");
    qmlRegisterType<KLIcon>(uri, 1, 0, "KLIcon");
    qmlRegisterType<KLDialogHost>(uri, 1, 0, "KLDialogHost");
    qmlRegisterUncreatableType<KLDialogController>(uri, 1, 0, "KLDialogController",
                                                   "made by KLDialogs");
    registerWidgetStateTypes();
}

KL_REGISTER_QML(registerWidgetTypes)

} // namespace kl
