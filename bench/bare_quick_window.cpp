// The floor of a start-up on this toolkit: the least a Qt Quick Controls program does before
// its first frame (the Material style, a stack view with one labelled page, the renderer
// chosen the way kelvora chooses it without a GPU). bench_startup runs it in the same
// iterations as kelvora and times both the same way, from the X server's side. Its page is a
// dark Material pane with a label that is drawn, so that its first frame, like kelvora's, is
// more than one colour. Like kelvora it writes "shown" and "rss_kb N" to the file named by
// KELVORA_HOST_TRACE when its first frame is on screen.
#include "renderer_choice.h"

#include <QFile>
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QTextStream>
#include <cstdio>

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    kl::host::applyQuickBackend();
    QQuickStyle::setStyle(QStringLiteral("Material"));
    QQuickWindow window;
    QQmlEngine engine;
    QQmlComponent component(&engine);
    component.setData("import QtQuick\n"
                      "import QtQuick.Controls\n"
                      "import QtQuick.Controls.Material\n"
                      "StackView {\n"
                      "    Material.theme: Material.Dark\n"
                      "    initialItem: Pane {\n"
                      "        Label {\n"
                      "            anchors.centerIn: parent\n"
                      "            text: \"Kelvora\"\n"
                      "            font.pixelSize: 32\n"
                      "        }\n"
                      "    }\n"
                      "}\n",
                      QUrl());
    auto* root = qobject_cast<QQuickItem*>(component.create());
    if (!root) {
        std::fprintf(stderr, "%s\n", component.errorString().toLocal8Bit().constData());
        return 1;
    }
    // Sized from the window itself, so that the page and its label have the window's size
    // whatever the order in which they are created and parented.
    root->setParentItem(window.contentItem());
    window.resize(1280, 720);
    root->setSize(window.size());
    QObject::connect(&window, &QWindow::widthChanged, root,
                     [root, &window] { root->setSize(window.size()); });
    QObject::connect(&window, &QWindow::heightChanged, root,
                     [root, &window] { root->setSize(window.size()); });
    bool traced = false;
    QObject::connect(&window, &QQuickWindow::frameSwapped, &window, [&traced] {
        if (traced) return;
        traced = true;
        QFile trace(qEnvironmentVariable("KELVORA_HOST_TRACE"));
        QFile statm(QStringLiteral("/proc/self/statm"));
        if (!trace.open(QIODevice::Append | QIODevice::Text)) return;
        long long pages = 0;
        if (statm.open(QIODevice::ReadOnly))
            pages = statm.readAll().split(' ').value(1).toLongLong();
        QTextStream(&trace) << "shown\nrss_kb " << pages * 4 << "\n";
    });
    window.show();
    return app.exec();
}
