// Journeys through the whole application whose preferences file cannot be written: a file
// hand-edited with a byte that is not UTF-8, a folder whose name a file holds. The window
// says so once in the run, naming the file and that changes will not be kept, and nothing is
// written over what stands at the file's place.
#include "Controllers/Helpers/app_navigator.h"
#include "Controllers/Helpers/preferences.h"
#include "Pages/Root/kelvora_app.h"
#include "Views/Widgets/kl_dialogs.h"
#include "support/page_view.h"
#include "support/qt_wait.h"
#include "support/whole_app.h"

#include <QFile>
#include <QFileInfo>

using namespace kl;

namespace kltest {
namespace {

const QString kNoticeTitle = QStringLiteral("Settings Not Saved");

QByteArray readAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

class UnsavedSettingsJourney : public WholeAppTest {
protected:
    // The window's notices of unsaved settings that are open now.
    QList<KLDialogController*> notices() {
        QList<KLDialogController*> out;
        if (auto* host = KLDialogHost::forContext(app().rootItem()))
            for (auto* d : host->openDialogs())
                if (d->title() == kNoticeTitle) out << d;
        return out;
    }
    // Waits for the one notice of the run; empty text when none opened.
    QString waitForNotice() {
        if (!waitFor([&] { return !notices().isEmpty(); }, 10000)) return {};
        EXPECT_EQ(notices().size(), 1);
        return notices().front()->message();
    }
    void settleNavigation() {
        auto* stack = app().rootItem()->findChild<QQuickItem*>("navigatorStack");
        ASSERT_NE(stack, nullptr);
        ASSERT_TRUE(waitFor([&] { return !stack->property("busy").toBool(); }, 10000));
    }
    // On the settings page, a click of the real mouse on a home page card's box; true once the
    // page holds the change (its save has been tried by then).
    bool toggleHomeCard(const QString& card) {
        app().navigator()->push("user-settings", Kelvora::pageUrl("user-settings"),
                                RouteKind::slideLeft);
        settleNavigation();
        QQuickItem* box = waitForItem("home-" + card + "-box");
        QQuickItem* scroller = findVisible("settingsScroller");
        if (!box || !scroller) return false;
        // Scrolled so the box is on screen, as a user would.
        auto* content = scroller->property("contentItem").value<QQuickItem*>();
        const qreal y = box->mapToItem(content, QPointF(0, 0)).y();
        scroller->setProperty("contentY", std::max<qreal>(0, y - 200));
        spin(100);
        const bool before = box->property("checked").toBool();
        click(box);
        return waitFor([&] { return box->property("checked").toBool() != before; }, 5000);
    }
};

TEST_F(UnsavedSettingsJourney, AHandEditedFileThatIsNotTextIsSaidOnceAndKeptByteForByte) {
    // The user's file, edited by hand in a Latin-1 editor: one byte is not UTF-8.
    auto& prefs = preferences();
    ASSERT_TRUE(prefs.sync());
    const QString path = preferencesPath();
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::Append));
        f.write("\n[notes]\nvenue=Caf\xe9 Royal\n");
    }
    const QByteArray edited = readAll(path);
    prefs.sync(); // read again, as the next start reads it
    ASSERT_EQ(prefs.status(), QSettings::FormatError);
    ASSERT_TRUE(startApp()) << startError().toStdString();

    // The start's own writes failed already: the window says so as soon as it is there.
    const QString text = waitForNotice();
    EXPECT_TRUE(text.contains(path)) << text.toStdString();
    EXPECT_TRUE(text.contains("not UTF-8")) << text.toStdString();
    EXPECT_TRUE(text.contains("will not be kept")) << text.toStdString();
    grabPage(window(), "settings_not_saved_notice.png");
    notices().front()->pressClose();
    ASSERT_TRUE(notices().isEmpty());

    // The home page's layout changed on the settings page: its save fails as well, and is not
    // said a second time in the run.
    int failed = 0;
    QObject::connect(&prefs, &PreferenceStore::saveFailed, [&] { ++failed; });
    ASSERT_TRUE(toggleHomeCard("showDevMessage"));
    ASSERT_TRUE(waitFor([&] { return failed > 0; }, 5000));
    spin(200);
    EXPECT_TRUE(notices().isEmpty());
    EXPECT_EQ(readAll(path), edited);
}

TEST_F(UnsavedSettingsJourney, AFolderThatCannotBeMadeIsSaidWithTheFile) {
    // A file holds the name of the preferences' folder: no save can make the folder, even
    // as root (whom no folder's rights stop).
    const QString blocker = homePath() + "/settings";
    {
        QFile f(blocker);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("not a folder\n");
    }
    const QString path = blocker + "/preferences.ini";
    QVariantMap values;
    for (const QString& key : preferences().allKeys())
        values.insert(key, preferences().value(key));
    setPreferencesPath(path);
    // The run's settings (the local cloud, the engine on loopback) live in memory only.
    for (auto it = values.cbegin(); it != values.cend(); ++it)
        preferences().setValue(it.key(), it.value());
    ASSERT_TRUE(startApp()) << startError().toStdString();

    const QString text = waitForNotice();
    EXPECT_TRUE(text.contains(path)) << text.toStdString();
    EXPECT_TRUE(text.contains("will not be kept")) << text.toStdString();
    notices().front()->pressClose();
    ASSERT_TRUE(toggleHomeCard("showShows"));
    spin(200);
    EXPECT_TRUE(notices().isEmpty());
    EXPECT_TRUE(QFileInfo(blocker).isFile());
    EXPECT_EQ(readAll(blocker), "not a folder\n");
}

} // namespace
} // namespace kltest
