import QtQuick
import QtQuick.Controls
import Kelvora 1.0
import "../../app/Views"

// Every shared widget on one page, for the screenshot test.
Rectangle {
    id: gallery
    width: 1600
    height: 1000
    color: KLColors.darkerBlackBackground
    required property NumberPadBottomDrawerState numberPadState
    required property HexPadBottomDrawerState hexState
    required property PINPadBottomDrawerState pinState
    required property EZAnimationConfiguratorState configuratorState
    required property TimelineAnimationVisualizerState timelineState

    Row {
        x: 10; y: 10
        spacing: 14
        NumberPadBottomDrawer { width: 360; height: implicitHeight; contentState: gallery.numberPadState }
        HexPadBottomDrawer { width: 460; height: implicitHeight; contentState: gallery.hexState }
        PINPadBottomDrawer { width: 300; height: implicitHeight; contentState: gallery.pinState }
        Column {
            spacing: 10
            KLDecoratedBox { width: 380; height: 60
                decoration: KLBoxDecorations.buildBackgroundGradient(KLGradients.mainMenuGradient) }
            KLDecoratedBox { width: 380; height: 40
                decoration: KLBoxDecorations.buildDeviceNameBottomRadius(KLColors.purple) }
            KLAppBarTitle { width: 200; text: "A long page title that shrinks" }
            Row { spacing: 8
                KLChoiceChip { label: "DMX"; selected: true }
                KLChoiceChip { label: "Percent"; selected: false } }
            KLWhiteFormField { width: 300; label: "Patch name"; suffix: "ch" }
            ModifiedList {
                width: 380; height: 200
                items: ["Front wash", "Back truss", "Floor cans"]
                subtitleOf: function(item) { return "Universe 1" }
                multiSelectModeNotifier: BoolValueNotifier { value: false }
            }
        }
    }

    Row {
        x: 10; y: 560
        spacing: 20
        EffectsPanelDMXSlider { height: 400; name: "Red"; value: 200; hasToggle: true }
        EffectsPanelDMXSlider { height: 400; name: "Blue"; value: 127; isPercentage: true }
        EffectsPanelDMXSlider { height: 400; name: "Dimmer"; value: 60; isActive: false; hasToggle: true }
        EffectsPanelDMXSlider { height: 400; name: "Green"; value: 200
            multiValues: [{ level: 200, color: "lime" }, { level: 50, color: "yellow" }] }
        Item {
            width: 140; height: 400
            ModifiedFluidVerticalSlider { height: 380; x: 70; value: 160
                minLabel: Component { KLIcon { width: 20; height: 20; name: "lightbulb_outline" } }
                maxLabel: Component { KLIcon { width: 20; height: 20; name: "lightbulb" } } }
        }
        Column {
            spacing: 16
            EZAnimationConfigurator { width: 380; height: 300; configurator: gallery.configuratorState }
            TimelineAnimationVisualizer { width: 380; height: 80; visualizer: gallery.timelineState }
        }
        Column {
            spacing: 30
            ShowWaveformView {
                width: 420; height: 80
                progress: 0.4
                samples: {
                    const s = []
                    for (let i = 0; i < 60; ++i)
                        s.push({ intensity: Math.abs(Math.sin(i / 6)), color: i % 20 < 10 ? "#F72140" : "#264DEF" })
                    return s
                }
            }
            Item { width: 420; height: 150
                ModifiedFancyBottomNavigation {
                    anchors.bottom: parent.bottom
                    width: 420
                    barColor: KLColors.darkBlue
                    initialSelection: 1
                    tabs: [{ iconData: "network", title: "Network" }, { iconData: "protocols", title: "Protocols" },
                           { iconData: "tools", title: "Tools" }, { iconData: "miniconsole", title: "Miniconsole" }]
                }
            }
        }
    }
}
