// Registrations of the widgets' state holders and painted items (module "Kelvora" 1.0).
#include "Controllers/BLoC/value_blocs.h"
#include "Views/Widgets/dmx_fader.h"
#include "Views/Widgets/ez_animation_views.h"
#include "Views/Widgets/fancy_bottom_navigation.h"
#include "Views/Widgets/fluid_slider.h"
#include "Views/Widgets/hex_pin_pads.h"
#include "Views/Widgets/migration_modal.h"
#include "Views/Widgets/modified_list.h"
#include "Views/Widgets/number_pad.h"
#include "Views/Widgets/painters.h"
#include "Views/widgets_registration.h"

#include <QQmlEngine>

namespace kl {

void registerWidgetStateTypes() {
    const char* uri = "Kelvora";
    qmlRegisterUncreatableType<NumberPadBottomDrawerState>(uri, 1, 0, "NumberPadBottomDrawerState",
                                                           "made by showNumberPad");
    qmlRegisterUncreatableType<HexPadBottomDrawerState>(uri, 1, 0, "HexPadBottomDrawerState",
                                                        "made by showHexPad");
    qmlRegisterUncreatableType<PINPadBottomDrawerState>(uri, 1, 0, "PINPadBottomDrawerState",
                                                        "made by showPinPad");
    qmlRegisterType<EffectsPanelDMXSliderState>(uri, 1, 0, "EffectsPanelDMXSliderState");
    qmlRegisterUncreatableType<EZAnimationVisualizerState>(uri, 1, 0, "EZAnimationVisualizerState",
                                                           "made by its configurator");
    qmlRegisterUncreatableType<EZAnimationConfiguratorState>(
        uri, 1, 0, "EZAnimationConfiguratorState", "made by showAnimationConfigurationDialog");
    qmlRegisterUncreatableType<EZAnimationDialogState>(uri, 1, 0, "EZAnimationDialogState",
                                                       "made by showAnimationConfigurationDialog");
    qmlRegisterType<TimelineAnimationVisualizerState>(uri, 1, 0,
                                                      "TimelineAnimationVisualizerState");
    qmlRegisterType<ModifiedFluidVerticalSliderState>(uri, 1, 0,
                                                      "ModifiedFluidVerticalSliderState");
    qmlRegisterType<ModifiedFancyBottomNavigationState>(uri, 1, 0,
                                                        "ModifiedFancyBottomNavigationState");
    qmlRegisterType<ModifiedListState>(uri, 1, 0, "ModifiedListState");
    qmlRegisterType<BoolValueNotifier>(uri, 1, 0, "BoolValueNotifier");
    qmlRegisterType<IntValueBLoC>(uri, 1, 0, "IntValueBLoC");
    qmlRegisterType<DoubleValueBLoC>(uri, 1, 0, "DoubleValueBLoC");
    qmlRegisterUncreatableType<MigrationModalState>(uri, 1, 0, "MigrationModalState",
                                                    "made by showMigrationModal");
    qmlRegisterType<LinePainter>(uri, 1, 0, "LinePainter");
    qmlRegisterType<TrianglePainter>(uri, 1, 0, "TrianglePainter");
    qmlRegisterType<SliderThumbImage>(uri, 1, 0, "SliderThumbImage");
    qmlRegisterType<HalfPainter>(uri, 1, 0, "HalfPainter");
    qmlRegisterType<AndExceptPainter>(uri, 1, 0, "AndExceptPainter");
    qmlRegisterType<ThumbSplashPainter>(uri, 1, 0, "ThumbSplashPainter");
    qmlRegisterType<ShowWaveformLayer>(uri, 1, 0, "ShowWaveformLayer");
    qmlRegisterType<ShowPlayheadPainter>(uri, 1, 0, "ShowPlayheadPainter");
}

} // namespace kl
