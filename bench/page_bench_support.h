#pragma once
// What the page benchmarks share: the application's style and QML types, the wait for a future
// with the event loop running, a window of 1280x720 offscreen, the time from a change to the
// window's next frame, and medians.
#include "Controllers/Database/sql/sql_cache.h"
#include "Controllers/Helpers/qml_registry.h"
#include "Models/Configuration/themes.h"
#include "Providers/auth_provider.h"
#include "Providers/repos/database_provider.h"
#include "bench_ratio.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFuture>
#include <QProcess>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickStyle>
#include <QQuickWindow>
#include <algorithm>
#include <cstdio>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <type_traits>
#include <unistd.h>
#include <vector>

namespace klbench {

// The offscreen software renderer, the Material style and the application's QML types, as the
// application's own windows have them; before any page is made.
inline void prepareAppQml() {
    kl::KLThemes::applyMaterialStyle();
    if (QQuickStyle::name() != QLatin1String("Material"))
        QQuickStyle::setStyle(QStringLiteral("Material"));
    kl::runQmlRegistrations();
}

// One turn of the event loop as the application's exec() takes it: the posted events, then the
// objects whose deletion was deferred (views delete their delegates later). processEvents alone
// never deletes them, so they would pile up in the posted-event queue and every later turn, and
// every object's deletion, would walk the pile: a bench cost the application never pays.
inline void turn(int maxMs) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, maxMs);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

template <class T> T wait(QFuture<T> f) {
    while (!f.isFinished())
        turn(5);
    if constexpr (!std::is_void_v<T>) return f.result();
}

// The container's pages read `cache` (which outlives it), signed in as a bench user.
inline void serveStore(kl::ProviderContainer& container, kl::SqlCache* cache) {
    container.overrideValue(kl::sqlCacheProvider,
                            std::shared_ptr<kl::SqlCache>(cache, [](kl::SqlCache*) {}));
    auto user = std::make_shared<kl::CurrentUserIdNotifier>();
    user->setUserId("bench");
    container.overrideValue(kl::currentUserIdProvider, user);
}

// The process's resident set, from the kernel's own count.
inline double residentMb() {
    std::ifstream f("/proc/self/statm");
    long pages = 0, resident = 0;
    f >> pages >> resident;
    return double(resident) * double(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

// A page's engine and its window, shown at 1280x720.
struct PageWindow {
    QQmlEngine engine;
    QQuickWindow window;
    PageWindow() {
        window.resize(1280, 720);
        window.show();
        QCoreApplication::processEvents();
    }
};

// Waits for the window's next frame after `change`; answers the time in ms.
inline double frameAfter(QQuickWindow& window, const std::function<void()>& change) {
    bool swapped = false;
    auto c = QObject::connect(&window, &QQuickWindow::frameSwapped, [&] { swapped = true; });
    QElapsedTimer t;
    t.start();
    change();
    window.update();
    while (!swapped && t.elapsed() < 10000)
        turn(1);
    QObject::disconnect(c);
    return double(t.nsecsElapsed()) / 1e6;
}

// The controls the page is built of, made and drawn once in the page's engine and then hidden,
// as the shell's own bars and buttons have them made before a page opens.
inline bool makeControlsFirst(klbench::PageWindow& w) {
    QQmlComponent c(&w.engine);
    c.setData(R"(import QtQuick
import QtQuick.Controls
Item {
    width: 1280; height: 720
    Column {
        Button { text: "B" }
        ToolButton { text: "T" }
        RoundButton { text: "R" }
        Label { text: "L" }
        TextField { text: "F" }
        Switch {}
        ComboBox { model: ["a", "b"] }
        RangeSlider { from: 0; to: 1 }
        BusyIndicator { running: false }
    }
})",
              QUrl());
    auto* item = qobject_cast<QQuickItem*>(c.create());
    if (!item) {
        std::fprintf(stderr, "%s\n", qPrintable(c.errorString()));
        return false;
    }
    item->setParentItem(w.window.contentItem());
    frameAfter(w.window, [] {});
    item->setVisible(false);
    frameAfter(w.window, [] {});
    return true;
}

inline double median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    const std::size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// A round in a fresh process of this program, started with `args`: the figures it printed as
// "name=value" lines on its standard output.
using Figures = std::map<std::string, double>;
inline Figures figuresOfRound(const QStringList& args) {
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QCoreApplication::applicationFilePath(), args);
    child.waitForFinished(120000);
    Figures out;
    for (const QByteArray& line : child.readAllStandardOutput().split('\n')) {
        const auto eq = line.indexOf('=');
        if (eq > 0) out[line.left(eq).toStdString()] = line.mid(eq + 1).toDouble();
    }
    return out;
}

// The median of one figure over rounds (a round without it counts as 0).
inline double medianOf(const std::vector<Figures>& rounds, const std::string& k) {
    std::vector<double> v;
    for (const auto& r : rounds)
        v.push_back(r.count(k) ? r.at(k) : 0);
    return median(v);
}

// The median of one figure over the rounds of a benchmark.
template <class Times> double medianOver(const std::vector<Times>& rounds, double Times::*field) {
    std::vector<double> v;
    for (const Times& r : rounds)
        v.push_back(r.*field);
    return median(v);
}

} // namespace klbench
