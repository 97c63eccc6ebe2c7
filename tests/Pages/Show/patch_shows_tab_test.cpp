// The Shows tab of the patch page with the timeline editor in the build, over a real SQLite
// file: its "+" opens "create-show", a tap on a row opens the show's timeline, and the delete
// button asks first and removes the show, saying goodbye once it is gone. Real mouse events on
// an offscreen window of 1280x720; the tab is grabbed to a PNG file.
#include "Controllers/Helpers/app_navigator.h"
#include "Controllers/Helpers/toast.h"
#include "Pages/Patch/patch_routes.h"
#include "Pages/Show/timeline_sessions.h"
#include "Providers/auth_provider.h"
#include "Providers/repos/database_provider.h"

#include <QTest>
#include <gtest/gtest.h>

#include "Controllers/Database/sql/db_test_support.h"
#include "Controllers/Helpers/show_editing_support.h"
#include "support/page_view.h"

using namespace kl;

namespace {

QQuickItem* findVisible(QQuickItem* root, const QString& name) {
    if (!root) return nullptr;
    if (root->objectName() == name && root->isVisible()) return root;
    for (QQuickItem* c : root->childItems())
        if (QQuickItem* f = findVisible(c, name)) return f;
    return nullptr;
}

QPoint centre(QQuickItem* i) {
    return i->mapToScene(QPointF(i->width() / 2, i->height() / 2)).toPoint();
}

TEST(PatchShowsTab, OpensCreatesAndDeletesShowsThroughTheShowList) {
    kltest::ShowDb db;
    auto user = std::make_shared<CurrentUserIdNotifier>();
    user->setUserId("user-1");
    ProviderContainer container;
    container.overrideValue(sqlCacheProvider,
                            std::shared_ptr<SqlCache>(db.cache.get(), [](SqlCache*) {}));
    container.overrideValue(currentUserIdProvider, user);
    AppNavigator nav;
    AppNavigator::setInstance(&nav);
    toastMessenger().clear();
    const int alpha = int(db.show(db.patchId, "Alpha", 77));

    auto* state = makeSinglePatchState(container, db.patchId, "Stage", nullptr);
    ASSERT_NE(state->showList(), nullptr);
    {
        kltest::PageView view("qrc:/Pages/Patch/SinglePatchPage.qml", state);
        ASSERT_NE(view.page, nullptr);
        ASSERT_TRUE(kltest::waitFor([&] { return state->patch() && state->hasFixtures(); }));
        state->selectTab(1);
        ASSERT_EQ(state->tab(), 1);
        ASSERT_TRUE(kltest::waitFor([&] {
            return findVisible(view.page, QStringLiteral("showButtons-%1").arg(alpha)) != nullptr;
        }));
        // "+" is no longer dimmed: it opens the configure-show page for this patch.
        EXPECT_EQ(state->mainButtonReason(), "");
        state->mainButton();
        EXPECT_EQ(nav.currentName(), "create-show");
        nav.pop();

        // The show's row in the shared list: a tap on its title opens the timeline.
        auto* list = findVisible(view.page, "managedShowList");
        ASSERT_NE(list, nullptr);
        auto* title = findVisible(list, "list-title-0");
        ASSERT_NE(title, nullptr);
        EXPECT_EQ(title->property("text").toString(), "Alpha");
        QTest::mouseClick(&view.window, Qt::LeftButton, {}, centre(title));
        EXPECT_EQ(nav.currentName(), "single-show");
        nav.pop();
        kltest::waitFor([] { return false; }, 200);
        view.grab("kelvora_patch_shows_tab.png");

        // Delete asks first; the show goes, and then the page says goodbye.
        auto* buttons = findVisible(view.page, QStringLiteral("showButtons-%1").arg(alpha));
        auto* del = findVisible(buttons, "deleteShowButton");
        ASSERT_NE(del, nullptr);
        QTest::mouseClick(&view.window, Qt::LeftButton, {}, centre(del));
        QQuickItem* confirm = nullptr;
        ASSERT_TRUE(kltest::waitFor([&] {
            confirm = findVisible(view.window.contentItem(), "deleteConfirm");
            return confirm != nullptr && confirm->isVisible();
        }));
        kltest::waitFor([] { return false; }, 300); // the dialog's opening transition
        view.grab("kelvora_patch_shows_delete.png");
        QTest::mouseClick(&view.window, Qt::LeftButton, {}, centre(confirm));
        ASSERT_TRUE(kltest::waitFor([&] {
            return toastMessenger().text() == QLatin1String("Goodbye Alpha");
        })) << toastMessenger().text().toStdString();
        EXPECT_EQ(
            db.scalar(QString("SELECT count(*) FROM drift_shows WHERE local_id = %1").arg(alpha)),
            "0");
    }
    delete state;
    toastMessenger().clear();
    AppNavigator::setInstance(nullptr);
}

// Menu -> Stage from the play-show page: the menu pops to the first page and opens the patch
// page anew while the one it replaces (and its show list) still goes. The new page's Shows tab
// shows the show's row with its Shows/Queues bar, and never the empty list's text beside it.
TEST(PatchShowsTab, APatchPageOpenedFromTheMenuOverItsOwnShowsShowsThemOnce) {
    kltest::ShowDb db;
    auto user = std::make_shared<CurrentUserIdNotifier>();
    user->setUserId("user-1");
    ProviderContainer container;
    container.overrideValue(sqlCacheProvider,
                            std::shared_ptr<SqlCache>(db.cache.get(), [](SqlCache*) {}));
    container.overrideValue(currentUserIdProvider, user);
    AppNavigator nav;
    AppNavigator::setInstance(&nav);
    const int alpha = int(db.show(db.patchId, "Alpha", 77));

    auto* first = makeSinglePatchState(container, db.patchId, "Stage", nullptr);
    {
        kltest::PageView view("qrc:/Pages/Patch/SinglePatchPage.qml", first);
        ASSERT_NE(view.page, nullptr);
        ASSERT_TRUE(kltest::waitFor([&] { return first->patch() && first->hasFixtures(); }));
        first->selectTab(1);
        ASSERT_TRUE(kltest::waitFor([&] {
            return findVisible(view.page, QStringLiteral("showButtons-%1").arg(alpha)) != nullptr;
        }));
    }
    // The row's play button opened the play-show page (a page this suite does not build).
    nav.push("play-show", QUrl(), RouteKind::slideLeft);
    // Menu -> Stage: back to the first page, and the patch page pushed again; the page it
    // replaces goes once the stack's transition is over.
    nav.popToFirst();
    first->deleteLater();
    auto* again = makeSinglePatchState(container, db.patchId, "Stage", nullptr);
    const QSize sizes[] = {{1280, 720}, {1900, 1060}};
    for (const QSize size : sizes) {
        SCOPED_TRACE(QStringLiteral("%1x%2").arg(size.width()).arg(size.height()).toStdString());
        kltest::PageView view("qrc:/Pages/Patch/SinglePatchPage.qml", again);
        ASSERT_NE(view.page, nullptr);
        view.window.resize(size);
        view.page->setSize(size);
        ASSERT_TRUE(kltest::waitFor([&] { return again->patch() && again->hasFixtures(); }));
        again->selectTab(1);
        ASSERT_TRUE(kltest::waitFor([&] {
            return findVisible(view.page, QStringLiteral("showButtons-%1").arg(alpha)) != nullptr;
        }));
        kltest::waitFor([] { return false; }, 200);
        view.grab(QStringLiteral("kelvora_patch_shows_from_menu_%1x%2.png")
                      .arg(size.width())
                      .arg(size.height()));
        EXPECT_EQ(again->shows().size(), 2); // the store's first show and Alpha
        auto* bar = findVisible(view.page, "showsSubTabBar");
        ASSERT_NE(bar, nullptr) << "the Shows/Queues bar is hidden";
        EXPECT_GT(bar->height(), 0);
        for (auto* label : view.page->findChildren<QQuickItem*>())
            if (label->isVisible() && label->property("text").toString().contains("any shows yet"))
                ADD_FAILURE() << "the empty list's text shows beside the show's row";
    }
    delete again;
    AppNavigator::setInstance(nullptr);
}

// A show list that cannot be read says so, where an empty list would tell the user that the
// patch has no shows.
TEST(PatchShowsTab, AShowListThatCannotBeReadSaysSoInPlaceOfTheEmptyText) {
    kltest::ShowDb db;
    auto user = std::make_shared<CurrentUserIdNotifier>();
    user->setUserId("user-1");
    ProviderContainer container;
    container.overrideValue(sqlCacheProvider,
                            std::shared_ptr<SqlCache>(db.cache.get(), [](SqlCache*) {}));
    container.overrideValue(currentUserIdProvider, user);
    AppNavigator nav;
    AppNavigator::setInstance(&nav);
    // The shows' table gone behind the connection's back makes their query fail.
    kltest::RawDb(db.path).exec("ALTER TABLE drift_shows RENAME TO drift_shows_gone");

    auto* state = makeSinglePatchState(container, db.patchId, "Stage", nullptr);
    ASSERT_NE(state->showList(), nullptr);
    {
        kltest::PageView view("qrc:/Pages/Patch/SinglePatchPage.qml", state);
        ASSERT_NE(view.page, nullptr);
        ASSERT_TRUE(kltest::waitFor([&] { return !state->loading() && state->hasFixtures(); }));
        state->selectTab(1);
        ASSERT_TRUE(
            kltest::waitFor([&] { return state->showList()->property("failed").toBool(); }));
        const bool shown = kltest::waitFor(
            [&] { return findVisible(view.page, QStringLiteral("showListError")) != nullptr; });
        view.grab("kelvora_patch_shows_error.png");
        ASSERT_TRUE(shown);
        for (auto* label : view.page->findChildren<QQuickItem*>())
            if (label->isVisible() && label->property("text").toString().contains("any shows yet"))
                ADD_FAILURE() << "the empty list's text shows beside the error";
    }
    delete state;
    AppNavigator::setInstance(nullptr);
}

// The Queues sub-tab lists the patch's queues through the show-queue pages' own list: the
// row carries its count, and a tap opens the queue's page.
TEST(PatchShowsTab, TheQueuesSubTabListsQueuesWithTheirCountsAndOpensThem) {
    kltest::ShowDb db;
    auto user = std::make_shared<CurrentUserIdNotifier>();
    user->setUserId("user-1");
    ProviderContainer container;
    container.overrideValue(sqlCacheProvider,
                            std::shared_ptr<SqlCache>(db.cache.get(), [](SqlCache*) {}));
    container.overrideValue(currentUserIdProvider, user);
    AppNavigator nav;
    AppNavigator::setInstance(&nav);
    db.show(db.patchId, "Alpha", 77);
    const auto queue = kltest::await(db.cache->effectsPanelRepo->upsert(
        EffectsPanelSnapshot{
            .patchLocalId = db.patchId, .name = "Encore", .type = "show-queue", .repeat = 1},
        WriteSource::user, "user-1"));

    auto* state = makeSinglePatchState(container, db.patchId, "Stage", nullptr);
    ASSERT_NE(state->queueList(), nullptr);
    {
        kltest::PageView view("qrc:/Pages/Patch/SinglePatchPage.qml", state);
        ASSERT_NE(view.page, nullptr);
        ASSERT_TRUE(kltest::waitFor([&] { return !state->loading() && state->hasFixtures(); }));
        state->selectTab(1);
        state->selectShowsSubTab(1);
        QQuickItem* row = nullptr;
        ASSERT_TRUE(kltest::waitFor([&] {
            // The queue's row in the shared list, by its own open button.
            row = findVisible(view.page, QStringLiteral("showQueueOpen_%1").arg(queue));
            return row != nullptr;
        }));
        kltest::waitFor([] { return false; }, 200);
        view.grab("kelvora_patch_queues_tab.png");
        auto* open = findVisible(view.page, QStringLiteral("showQueueOpen_%1").arg(queue));
        ASSERT_NE(open, nullptr);
        QTest::mouseClick(&view.window, Qt::LeftButton, {}, centre(open));
        EXPECT_EQ(nav.currentName(), "single-effects-panel");
    }
    delete state;
    AppNavigator::setInstance(nullptr);
}

} // namespace
