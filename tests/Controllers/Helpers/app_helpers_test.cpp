#include "Controllers/Helpers/app_helpers.h"

#include "Controllers/Helpers/qml_registry.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <gtest/gtest.h>
#include <memory>

using namespace std::chrono_literals;

namespace {

std::vector<QString> texts(const kl::ToastNotifier& n) {
    std::vector<QString> out;
    for (const auto& m : n.waiting())
        out.push_back(m.text);
    return out;
}

TEST(Toast, ShowsForItsDurationThenTheNextOne) {
    kl::ScopedVirtualClock vc;
    kl::ToastNotifier n;
    kl::toast(n, "first");
    kl::toast(n, "second", {.color = QColor(Qt::red), .duration = 1000ms});
    ASSERT_TRUE(n.current());
    EXPECT_EQ(n.current()->text, "first");
    EXPECT_EQ(n.current()->color, QColor(Qt::black));
    EXPECT_EQ(n.current()->duration, 3000ms);
    EXPECT_EQ(texts(n), std::vector<QString>{"second"}); // waits behind the visible one

    vc->advance(2999ms);
    EXPECT_EQ(n.text(), "first");
    vc->advance(1ms);
    EXPECT_EQ(n.text(), "second");
    EXPECT_EQ(n.color(), QColor(Qt::red));
    EXPECT_EQ(n.waitingCount(), 0);
    vc->advance(1000ms);
    EXPECT_FALSE(n.visible());
    EXPECT_FALSE(n.current());
}

TEST(Toast, OverrideReplacesTheVisibleMessageAtOnce) {
    kl::ScopedVirtualClock vc;
    kl::ToastNotifier n;
    QSignalSpy changed(&n, &kl::ToastNotifier::currentChanged);
    kl::toast(n, "saving");
    vc->advance(1000ms);
    kl::toast(n, "saved", {.override = true});
    EXPECT_EQ(n.text(), "saved");
    EXPECT_EQ(n.waitingCount(), 0);
    EXPECT_GE(changed.count(), 2);
    // The replacement gets its whole duration, not what was left of the old one.
    vc->advance(2999ms);
    EXPECT_EQ(n.text(), "saved");
    vc->advance(1ms);
    EXPECT_FALSE(n.visible());
}

TEST(Toast, OverrideWithMessagesWaitingKeepsTheirOrder) {
    kl::ScopedVirtualClock vc;
    kl::ToastNotifier n;
    kl::toast(n, "a");
    kl::toast(n, "b");
    kl::toast(n, "c", {.override = true});
    EXPECT_EQ(n.text(), "b");
    EXPECT_EQ(texts(n), std::vector<QString>{"c"});
}

TEST(Toast, QmlFormAndClear) {
    kl::ScopedVirtualClock vc;
    kl::ToastNotifier n;
    n.show("x", QColor(), 0, false); // invalid colour and no duration: the defaults
    EXPECT_EQ(n.color(), QColor(Qt::black));
    EXPECT_EQ(n.durationMs(), 3000);
    n.show("y");
    n.clear();
    EXPECT_FALSE(n.visible());
    EXPECT_EQ(n.waitingCount(), 0);
    vc->advance(10s); // no stale timer fires
    EXPECT_FALSE(n.visible());
}

TEST(CheckIdleUIState, BusyStatesAreNotIdle) {
    for (int busy : {0, 17, 18, 21, 257, 258, 259})
        EXPECT_FALSE(kl::checkIdleUIState(busy)) << busy;
    for (int idle : {1, 13, 16, 19, 20, 22, 256, 260, -1})
        EXPECT_TRUE(kl::checkIdleUIState(idle)) << idle;
}

TEST(CustomAnimatedListModel, InsertAndRemoveReportToTheView) {
    kl::CustomAnimatedListModel model(QVariantList{"a", "c"});
    QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
    QSignalSpy removed(&model, &QAbstractItemModel::rowsRemoved);
    EXPECT_EQ(model.length(), 2);
    model.insert(1, "b", 450);
    EXPECT_EQ(model.length(), 3);
    EXPECT_EQ(model[1].toString(), "b");
    EXPECT_EQ(model.insertDuration(), 450);
    ASSERT_EQ(inserted.count(), 1);
    EXPECT_EQ(inserted[0][1].toInt(), 1);

    EXPECT_EQ(model.removeAt(0).toString(), "a");
    ASSERT_EQ(removed.count(), 1);
    EXPECT_EQ(removed[0][1].toInt(), 0);
    EXPECT_EQ(model.items(), (QVariantList{"b", "c"}));
    EXPECT_EQ(model.data(model.index(1), kl::CustomAnimatedListModel::ItemRole).toString(), "c");

    EXPECT_FALSE(model.removeAt(5).isValid());
    EXPECT_FALSE(model.get(-1).isValid());
    EXPECT_EQ(model.length(), 2);
    model.insert(99, "z", 0); // clamped to the end
    EXPECT_EQ(model[2].toString(), "z");
}

// A window with a QML scene for focus and QML tests.
struct QmlScene {
    QQmlEngine engine;
    std::unique_ptr<QQuickWindow> window;
    QQuickItem* root = nullptr;
    std::unique_ptr<QObject> rootObject;

    explicit QmlScene(const QByteArray& qml) {
        kl::runQmlRegistrations();
        QQmlComponent component(&engine);
        component.setData(qml, QUrl("qrc:/Pages/Common/test.qml"));
        rootObject.reset(component.create());
        if (!rootObject) {
            ADD_FAILURE() << component.errorString().toStdString();
            return;
        }
        root = qobject_cast<QQuickItem*>(rootObject.get());
        window = std::make_unique<QQuickWindow>();
        window->resize(400, 400);
        root->setParentItem(window->contentItem());
        window->show();
        window->requestActivate();
    }
    QQuickItem* find(const char* name) { return root->findChild<QQuickItem*>(name); }
};

TEST(NextEditableTextFocus, SkipsReadOnlyFieldsAndStaysInTheScope) {
    QmlScene s(R"(
import QtQuick
import QtQuick.Controls
Item {
    width: 400; height: 400
    FocusScope {
        objectName: "form"
        width: 400; height: 200
        Column {
            TextField { objectName: "name"; activeFocusOnTab: true }
            Button { objectName: "button"; activeFocusOnTab: true; text: "x" }
            TextField { objectName: "locked"; readOnly: true; activeFocusOnTab: true }
            TextField { objectName: "email"; activeFocusOnTab: true }
        }
    }
    TextField { objectName: "outside"; y: 300; activeFocusOnTab: true }
}
)");
    ASSERT_TRUE(s.root);
    QQuickItem* name = s.find("name");
    QQuickItem* email = s.find("email");
    ASSERT_TRUE(name && email);
    name->forceActiveFocus();
    ASSERT_TRUE(name->hasActiveFocus());

    EXPECT_EQ(kl::nextEditableTextFocus(name), email); // past the button and the read-only one
    EXPECT_TRUE(email->hasActiveFocus());

    // From the last field of the scope the chain comes back to the first one.
    kl::nextEditableTextFocus(email);
    EXPECT_TRUE(name->hasActiveFocus());
    EXPECT_FALSE(s.find("outside")->hasActiveFocus());
}

TEST(NextEditableTextFocus, NoEditableFieldTakesTheFocusAway) {
    QmlScene s(R"(
import QtQuick
import QtQuick.Controls
Item {
    width: 400; height: 400
    FocusScope {
        objectName: "form"
        width: 400; height: 200
        Column {
            Button { objectName: "b1"; activeFocusOnTab: true; text: "1" }
            Button { objectName: "b2"; activeFocusOnTab: true; text: "2" }
        }
    }
}
)");
    ASSERT_TRUE(s.root);
    QQuickItem* b1 = s.find("b1");
    b1->forceActiveFocus();
    ASSERT_TRUE(b1->hasActiveFocus());
    EXPECT_EQ(kl::nextEditableTextFocus(b1), nullptr);
    EXPECT_FALSE(b1->hasActiveFocus());
    EXPECT_FALSE(s.find("b2")->hasActiveFocus());
}

TEST(NextEditableTextFocus, ALoneTextFieldKeepsTheFocus) {
    QmlScene s(R"(
import QtQuick
import QtQuick.Controls
Item {
    width: 400; height: 400
    TextField { objectName: "only"; activeFocusOnTab: true }
}
)");
    ASSERT_TRUE(s.root);
    QQuickItem* only = s.find("only");
    only->forceActiveFocus();
    EXPECT_NE(kl::nextEditableTextFocus(only), nullptr);
    EXPECT_TRUE(only->hasActiveFocus());
}

TEST(ShellQml, LoadingBarAndToastHostLoad) {
    kl::ScopedVirtualClock vc;
    QmlScene s(R"(
import QtQuick
import Kelvora 1.0
Item {
    width: 400; height: 400
    property alias host: host
    ToastNotifier { id: messenger }
    LoadingBar { objectName: "loading" }
    ToastHost { id: host; objectName: "host"; notifier: messenger }
    ToastHost { objectName: "appHost" }
    function say(t) { messenger.show(t, "red", 1000, false) }
}
)");
    ASSERT_TRUE(s.root);
    QQuickItem* loading = s.find("loading");
    ASSERT_TRUE(loading);
    EXPECT_EQ(loading->implicitWidth(), 76);
    QMetaObject::invokeMethod(s.root, "say", Q_ARG(QVariant, QVariant("hello")));
    auto* host = s.find("host");
    ASSERT_TRUE(host);
    // Without a notifier of its own a host shows the application's messenger.
    EXPECT_EQ(s.find("appHost")->property("notifier").value<QObject*>(), &kl::toastMessenger());
    bool found = false;
    for (auto* child : host->findChildren<QQuickItem*>())
        if (child->property("text").toString() == "hello") found = true;
    EXPECT_TRUE(found);
}

} // namespace
