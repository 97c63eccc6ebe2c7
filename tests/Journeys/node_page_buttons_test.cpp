// Every button a user can reach on a node's page, pressed once with the real mouse beside the
// stand-in node a user runs (scripts/fake-node.py) in each kind it poses as: the page of each
// tab, each dialog a press opens and each page it leads to, coming back after each press. The
// application must live through all of it, and the QML engine must log no error, binding loop
// or warning on the way.
#include "Controllers/Helpers/app_navigator.h"
#include "Models/Data/mac.h"
#include "Pages/Root/kelvora_app.h"
#include "support/qt_wait.h"
#include "support/whole_app.h"

#include <QElapsedTimer>
#include <QMetaObject>
#include <QMutex>
#include <QMutexLocker>
#include <QQuickItem>
#include <iostream>
#include <map>
#include <set>

using namespace kl;

namespace kltest {
namespace {

// What the engine and QML log while the test presses; chained to the application's handler.
QMutex gLogLock;
QStringList gLogged;
QtMessageHandler gPrevious = nullptr;
QElapsedTimer gClock;
void collect(QtMsgType type, const QMessageLogContext& context, const QString& msg) {
    if (type != QtDebugMsg && type != QtInfoMsg) {
        QMutexLocker lock(&gLogLock);
        gLogged << QStringLiteral("[%1] %2").arg(QString::fromUtf8(context.category), msg);
    }
    if (gPrevious) gPrevious(type, context, msg);
}

struct Kind {
    const char* name;
    QStringList arguments; // of scripts/fake-node.py
};
struct Case {
    Kind kind;
    const char* tab;
};

void PrintTo(const Case& c, std::ostream* os) {
    *os << c.kind.name << " on " << c.tab;
}

const QString kMac = QStringLiteral("02:00:00:00:00:01"); // the stand-in's default

bool isButton(const QQuickItem* item) {
    return item->inherits("QQuickAbstractButton");
}
// A page's back arrow ("configBack", "backButton", "recordingBack", ...).
bool isBack(const QQuickItem* item) {
    return isButton(item) &&
           item->objectName().contains(QLatin1String("back"), Qt::CaseInsensitive);
}

// The node's page opened from the device list, with what the engine and QML log meanwhile
// collected, and a walk that presses every button of a page.
class NodePage : public WholeAppTest {
protected:
    static constexpr int kMaxPresses = 150; // per page: a bound, should a label keep changing

    void TearDown() override {
        qInstallMessageHandler(gPrevious);
        gPrevious = nullptr;
        WholeAppTest::TearDown();
    }

    AppNavigator& nav() { return *app().navigator(); }
    QQuickItem* stack() { return findVisible(QStringLiteral("navigatorStack")); }
    QQuickItem* currentPage() {
        QQuickItem* s = stack();
        return s ? s->property("currentItem").value<QQuickItem*>() : nullptr;
    }
    // The overlay of the window's popups (dialogs, menus), whose open popups cover the page.
    QQuickItem* overlay() {
        for (QQuickItem* c : window().contentItem()->childItems())
            if (c->inherits("QQuickOverlay")) return c;
        return nullptr;
    }
    QQuickItem* topPopup() {
        QQuickItem* o = overlay();
        if (!o) return nullptr;
        QQuickItem* top = nullptr;
        for (QQuickItem* c : o->childItems())
            if (c->isVisible() && c->width() > 0 && c->inherits("QQuickPopupItem")) top = c;
        return top;
    }
    // Pages settle: no transition running.
    void settle(int ms = 250) {
        spin(ms);
        waitFor([&] { return !stack() || !stack()->property("busy").toBool(); }, 5000);
    }

    // The enabled buttons under `root` in tree order, each with a key that names it the same
    // way after the page was built again: the card it sits in, its name or text, and its
    // place among buttons of the same name.
    std::vector<std::pair<QString, QQuickItem*>> buttons(QQuickItem* root,
                                                         const std::set<QString>& skip) {
        std::vector<std::pair<QString, QQuickItem*>> out;
        std::map<QString, int> seen;
        std::function<void(QQuickItem*, const QString&)> walk = [&](QQuickItem* item,
                                                                    QString card) {
            if (!item->isVisible() || item->opacity() == 0) return;
            if (item->objectName().startsWith("card_")) card = item->objectName();
            if (skip.count(item->objectName()) || isBack(item)) return;
            if (isButton(item) && item->isEnabled() && item->width() > 0 && item->height() > 0) {
                QString name = item->objectName();
                if (name.isEmpty()) name = item->property("text").toString();
                if (name.isEmpty()) name = QString::fromUtf8(item->metaObject()->className());
                QString key = card + "/" + name;
                key += "#" + QString::number(seen[key]++);
                out.emplace_back(key, item);
                return; // a button's own parts are not buttons of their own
            }
            for (QQuickItem* c : item->childItems())
                walk(c, card);
        };
        walk(root, {});
        return out;
    }

    // Scrolls the nearest flickable so that `item` is inside the window.
    void bringIntoView(QQuickItem* item) {
        for (QQuickItem* p = item->parentItem(); p; p = p->parentItem()) {
            if (!p->inherits("QQuickFlickable")) continue;
            const QPointF in = item->mapToItem(p, QPointF(0, item->height() / 2));
            if (in.y() < 0 || in.y() > p->height()) {
                const qreal content = p->property("contentHeight").toReal();
                const qreal y = p->property("contentY").toReal() + in.y() - p->height() / 2;
                p->setProperty("contentY",
                               std::clamp<qreal>(y, 0, std::max<qreal>(0, content - p->height())));
                spin(50);
            }
            break;
        }
    }
    bool insideWindow(QQuickItem* item) {
        const QPointF c = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
        return c.x() >= 0 && c.y() >= 0 && c.x() < window().width() && c.y() < window().height();
    }

    // Closes what a press opened: each dialog by its last button (the one that goes on:
    // "Continue", the action, "Apply"), a loading dialog by waiting for it. True when no
    // popup is left.
    bool closePopups(std::set<QString>& pressedInPopups) {
        for (int round = 0; round < 20; ++round) {
            QQuickItem* popup = topPopup();
            if (!popup) return true;
            const auto inside = buttons(popup, {});
            if (inside.empty()) { // a loading dialog: it closes itself when the request ends
                waitFor([&] { return topPopup() != popup; }, 20000);
                continue;
            }
            pressedInPopups.insert(inside.back().first);
            click(inside.back().second);
            settle();
        }
        return topPopup() == nullptr;
    }

    // Presses every enabled button of the page on top once, coming back to it after each:
    // its dialogs closed, a page it opened pressed through (`depth` levels down) and left.
    void pressAll(const QString& where, int depth) {
        const int level = nav().depth();
        const QString route = nav().currentName();
        std::set<QString> pressed, popupPresses;
        // The tab bar and the way back are pressed only to come back.
        const std::set<QString> skip{"configTabs"};
        for (int presses = 0; presses < kMaxPresses; ++presses) {
            QQuickItem* page = currentPage();
            ASSERT_NE(page, nullptr) << where.toStdString();
            std::optional<std::pair<QString, QQuickItem*>> next;
            for (auto& b : buttons(page, skip))
                if (!pressed.count(b.first)) {
                    next = b;
                    break;
                }
            if (!next) return;
            pressed.insert(next->first);
            bringIntoView(next->second);
            if (!insideWindow(next->second)) continue;
            const QString what = where + " > " + next->first;
            pressedLog << what;
            // Said before the press: should it kill the process, the log names the button.
            std::cout << "press " << gClock.elapsed() << " ms " << what.toStdString() << std::endl;
            click(next->second);
            settle();
            EXPECT_TRUE(closePopups(popupPresses)) << what.toStdString();
            // A page the press opened: its own buttons, then back.
            if (nav().depth() > level) {
                settle(400);
                if (depth > 0) pressAll(what + " [" + nav().currentName() + "]", depth - 1);
                while (nav().depth() > level) {
                    ASSERT_TRUE(goBack()) << what.toStdString();
                }
                settle();
                EXPECT_TRUE(closePopups(popupPresses)) << what.toStdString();
            }
            ASSERT_EQ(nav().currentName(), route) << "after " << what.toStdString();
        }
        ADD_FAILURE() << where.toStdString() << ": more than " << kMaxPresses << " presses";
    }

    // Leaves the page on top by its back arrow, as a user does (or, a page without one, as the
    // swipe from the edge does).
    bool goBack() {
        const int level = nav().depth();
        QQuickItem* back = nullptr;
        std::function<void(QQuickItem*)> find = [&](QQuickItem* item) {
            if (back || !item->isVisible()) return;
            if (isBack(item) && item->isEnabled()) {
                back = item;
                return;
            }
            for (QQuickItem* c : item->childItems())
                find(c);
        };
        if (QQuickItem* page = currentPage()) find(page);
        if (back && !topPopup())
            click(back);
        else
            nav().pop();
        settle();
        return waitFor([&] { return nav().depth() < level; }, 5000);
    }

    // Starts the application beside the stand-in, opens the device list and from there the
    // node's page on `tab`, chosen in the tab bar; logging is collected from the first press.
    void openNodePage(const QStringList& standIn, const QString& tab) {
        standInArguments = standIn;
        ASSERT_TRUE(startApp()) << startError().toStdString();
        nav().push(QStringLiteral("configuration"),
                   Kelvora::pageUrl(QStringLiteral("configuration")), RouteKind::slideLeft);
        QQuickItem* settings = nullptr;
        ASSERT_TRUE(waitFor(
            [&] {
                QQuickItem* tile = findVisible("node-" + kMac);
                return tile && (settings = findVisible(QStringLiteral("settingsButton"), tile));
            },
            15000))
            << "the stand-in node never reached the device list: " << standInOutput().toStdString();
        settle();
        {
            QMutexLocker lock(&gLogLock);
            gLogged.clear();
        }
        gPrevious = qInstallMessageHandler(collect);

        gClock.start();
        click(settings);
        ASSERT_TRUE(waitFor([&] { return nav().currentName() == "device-configuration"; }, 5000));
        settle(500);
        QQuickItem* button = nullptr;
        QQuickItem* bar = waitForItem(QStringLiteral("configTabs"));
        ASSERT_NE(bar, nullptr);
        for (int i = 0; i < 4 && !button; ++i) {
            QQuickItem* title = findVisible(QStringLiteral("nav-title-%1").arg(i), bar);
            if (title && title->property("text").toString() == tab)
                button = findVisible(QStringLiteral("nav-tab-%1").arg(i), bar);
        }
        ASSERT_NE(button, nullptr) << tab.toStdString();
        click(button);
        settle(600);
        ASSERT_TRUE(waitFor([&] {
            QQuickItem* t = findVisible(QStringLiteral("configTitle"));
            return t && t->property("text").toString() == tab;
        }));
    }
    // What was logged since the page opened (and stops collecting).
    QStringList logged() {
        qInstallMessageHandler(gPrevious);
        gPrevious = nullptr;
        QMutexLocker lock(&gLogLock);
        return gLogged;
    }

    QStringList pressedLog;
};

class NodePageButtons : public NodePage, public testing::WithParamInterface<Case> {};

TEST_P(NodePageButtons, EveryButtonOfTheTabOnceAndTheApplicationLivesAndWarnsOfNothing) {
    const Case& c = GetParam();
    ASSERT_NO_FATAL_FAILURE(openNodePage(c.kind.arguments, QString::fromLatin1(c.tab)));
    pressAll(QString::fromLatin1(c.kind.name) + "/" + c.tab, 1);
    ASSERT_TRUE(goBack()); // to the device list
    spin(300);
    const QStringList log = logged();
    EXPECT_TRUE(log.isEmpty()) << log.join("\n").toStdString() << "\npressed:\n"
                               << pressedLog.join("\n").toStdString();
}

// The kinds the stand-in poses as: a plain Art-Net node, the legacy family without and with a
// recorder, and the wireless families by their OEM codes. One port each: a second port's cards are
// the first's again, and each save the stand-in does not confirm waits out its request's time-out.
const Kind kKinds[] = {
    {"plain", {"--ports", "1"}},
    {"legacy", {"--ports", "1", "--legacy"}},
    {"legacyRecorder", {"--ports", "1", "--legacy", "--recorder"}},
    {"pellix", {"--ports", "1", "--oem", "0x7ff2"}},
    {"tessik", {"--ports", "1", "--oem", "0x7ff3"}},
    {"quindle", {"--ports", "1", "--oem", "0x7ff4"}},
};
std::vector<Case> allCases() {
    std::vector<Case> out;
    for (const Kind& k : kKinds)
        for (const char* tab : {"Network", "Protocols", "Tools", "Miniconsole"})
            out.push_back({k, tab});
    return out;
}
INSTANTIATE_TEST_SUITE_P(KindsAndTabs, NodePageButtons, testing::ValuesIn(allCases()),
                         [](const testing::TestParamInfo<Case>& info) {
                             return std::string(info.param.kind.name) + "_" + info.param.tab;
                         });

// The legacy node's recorder from the Tools tab, as the stand-in's recorder answers: each press
// does what it says (the monitor page opens; the card goes through the command's state to the
// node's), the Tools tab's card and the monitor page's show the same state, and "Record" asks
// about overwriting first, every time.
TEST_F(NodePage, TheRecorderCardsFollowTheStandInsRecorderTogether) {
    ASSERT_NO_FATAL_FAILURE(
        openNodePage({"--ports", "1", "--legacy", "--recorder"}, QStringLiteral("Tools")));
    auto card = [&] {
        return findVisible(QStringLiteral("card_RecordingControlsCard"), currentPage());
    };
    auto status = [&] {
        QQuickItem* c = card();
        QQuickItem* s = c ? findVisible(QStringLiteral("statusLine"), c) : nullptr;
        return s ? s->property("text").toString() : QString();
    };
    auto labels = [&] {
        QStringList out;
        if (QQuickItem* c = card())
            for (const auto& b : buttons(c, {}))
                if (b.second->objectName().startsWith("option_"))
                    out << b.second->property("text").toString();
        return out;
    };
    auto press = [&](const QString& label) {
        QQuickItem* c = card();
        QQuickItem* b = c ? findVisible("option_" + label, c) : nullptr;
        if (!b) return false;
        bringIntoView(b);
        click(b);
        settle();
        return true;
    };
    auto reaches = [&](const QString& text) {
        return waitFor([&] { return status() == text; }, 5000);
    };
    ASSERT_NE(card(), nullptr);
    ASSERT_TRUE(reaches("Ready to Record")) << status().toStdString();
    EXPECT_EQ(labels(), QStringList({"Record", "Monitor DMX"}));

    // "Monitor DMX": the monitor page, monitoring; the Tools tab's card shows the same.
    ASSERT_TRUE(press("Monitor DMX"));
    ASSERT_TRUE(waitFor([&] { return nav().currentName() == "dravo-monitor"; }));
    settle(400);
    ASSERT_TRUE(reaches("Monitoring DMX Channels")) << status().toStdString();
    EXPECT_EQ(labels(), QStringList({"Stop", "Record"}));
    ASSERT_TRUE(goBack());
    ASSERT_TRUE(reaches("Monitoring DMX Channels")) << status().toStdString();
    EXPECT_EQ(labels(), QStringList({"Stop", "Observe"}));
    ASSERT_TRUE(press("Stop"));
    ASSERT_TRUE(reaches("Ready to Record")) << status().toStdString();

    // "Record" asks first; "Cancel" leaves it; "RECORD" records, on the monitor page.
    for (const bool accept : {false, true}) {
        ASSERT_TRUE(press("Record"));
        QObject* dialog = card()->findChild<QObject*>(QStringLiteral("confirmDialog"));
        ASSERT_NE(dialog, nullptr);
        ASSERT_TRUE(waitFor([&] { return dialog->property("opened").toBool(); }));
        EXPECT_EQ(dialog->property("title").toString(), "Overwrite Recording?");
        QQuickItem* popup = topPopup();
        ASSERT_NE(popup, nullptr);
        QQuickItem* text = findVisible(QStringLiteral("confirmText"), popup);
        QQuickItem* cancel = findVisible(QStringLiteral("confirmCancel"), popup);
        QQuickItem* record = findVisible(QStringLiteral("confirmAccept"), popup);
        ASSERT_TRUE(text && cancel && record);
        EXPECT_EQ(text->property("text").toString(),
                  "This Dravo is only big enough for one of us.\n\nBy making a new one, you'll "
                  "overwrite the current playback file. If you'd like to keep your existing "
                  "recording, save it to your account first.");
        EXPECT_EQ(cancel->property("text").toString(), "Cancel");
        EXPECT_EQ(record->property("text").toString(), "RECORD");
        click(accept ? record : cancel);
        settle();
        ASSERT_TRUE(waitFor([&] { return !dialog->property("visible").toBool(); }));
        if (!accept) {
            EXPECT_EQ(nav().currentName(), "device-configuration");
            EXPECT_EQ(status(), "Ready to Record");
        }
    }
    ASSERT_TRUE(waitFor([&] { return nav().currentName() == "dravo-monitor"; }));
    settle(400);
    ASSERT_TRUE(reaches("Recording")) << status().toStdString();
    EXPECT_EQ(labels(), QStringList({"Stop"}));
    ASSERT_TRUE(goBack());
    ASSERT_TRUE(reaches("Recording")) << status().toStdString();
    EXPECT_EQ(labels(), QStringList({"Stop", "Observe"}));
    ASSERT_TRUE(press("Stop"));
    ASSERT_TRUE(reaches("Ready to Record")) << status().toStdString();
    EXPECT_EQ(standInOutput().count("recorder state"), 4) << standInOutput().toStdString();

    const QStringList log = logged();
    EXPECT_TRUE(log.isEmpty()) << log.join("\n").toStdString();
}

} // namespace
} // namespace kltest
