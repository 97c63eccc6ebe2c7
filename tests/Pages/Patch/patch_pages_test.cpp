// The patch pages offscreen at 1280x720, driven from C++ through their state holders, and
// grabbed to PNG.
#include "Pages/Patch/patch_list_page.h"
#include "Pages/Patch/patch_map_page.h"

#include "Controllers/Database/sql/db_test_support.h"
#include "Controllers/Helpers/qml_registry.h"
#include "Models/Configuration/themes.h"
#include "support/page_view.h"

#include <QDir>
#include <QPointingDevice>
#include <QPromise>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <algorithm>
#include <functional>
#include <gtest/gtest.h>
#include <map>

using namespace kl;

namespace {

template <class T> QFuture<T> ready(T v) {
    QPromise<T> p;
    p.start();
    p.addResult(std::move(v));
    p.finish();
    return p.future();
}

using PageView = kltest::PageView;

FixturePtr fixture(int id, const QString& name, int universe, int start, int channels) {
    std::vector<FixtureProfileChannel> ch(static_cast<std::size_t>(channels));
    for (int i = 0; i < channels; ++i) {
        ch[std::size_t(i)].name = QString("Ch%1").arg(i + 1);
        ch[std::size_t(i)].channelNumber = i + 1;
    }
    return std::make_shared<Fixture>(id, name, std::nullopt, "Acme", universe, start,
                                     FixtureProfile(id, "Mode A", ch, 0, ""),
                                     std::vector<FixtureProfile>{}, nullptr);
}

} // namespace

TEST(PatchListPageTest, RowsByNameAndRealOutcomes) {
    std::vector<QString> toasts;
    std::vector<int> opened;
    bool deleteFails = false;
    PatchListServices s;
    s.upsertPatch = [](const PatchSnapshot& p) {
        auto out = p;
        out.localId = p.name == "Broken" ? 0 : 41; // 0: nothing was stored
        return ready(out);
    };
    s.renamePatch = [](std::int64_t id, const QString&) { return ready(id == 1); };
    s.deletePatch = [&](std::int64_t) {
        return ready(deleteFails ? QString("disk full") : QString());
    };
    s.openPatch = [&](const PatchPreviewData& p) { opened.push_back(p.id); };
    s.toast = [&](const QString& t) { toasts.push_back(t); };
    PatchListState state(s);
    PageView view("qrc:/Pages/Patch/PatchListPage.qml", &state);

    state.setPreviews({});
    EXPECT_FALSE(state.askForFirstPatch()); // the page asked once and cleared it
    view.grab("kelvora_patch_list_first.png");
    kltest::expectButtonsAsWorded(view.window);

    state.setPreviews({{1, "beta", 1, DateTime::nowUtc()},
                       {2, "Alpha", 0, DateTime::nowUtc()},
                       {3, "charlie", 2, DateTime::nowUtc()}});
    const auto rows = state.rows();
    ASSERT_EQ(rows.size(), 3);
    EXPECT_EQ(rows[0].toMap()["name"], "Alpha");
    EXPECT_EQ(rows[1].toMap()["subtitle"], "Has 1 fixture.");
    EXPECT_EQ(rows[2].toMap()["subtitle"], "Has 2 fixtures.");
    EXPECT_EQ(rows[0].toMap()["subtitle"], "Has 0 fixtures.");

    EXPECT_EQ(state.validateName(""), "Please enter a name");
    EXPECT_EQ(state.validateName("  "), "");
    state.createPatch("Broken");
    kltest::waitFor([&] { return !state.creating(); });
    state.createPatch("Venue");
    kltest::waitFor([&] { return !opened.empty(); });
    EXPECT_EQ(opened, (std::vector<int>{41})); // no page for id 0
    state.renamePatch(1, "New");
    state.renamePatch(9, "New");
    deleteFails = true;
    state.deletePatch(2, "Alpha");
    kltest::waitFor([&] { return toasts.size() >= 4; });
    EXPECT_EQ(toasts, (std::vector<QString>{"Could not create the patch. Please try again.",
                                            "That's a great name!", "Error: Patch not found.",
                                            // The store's own words go to the log.
                                            "Could not delete Alpha: Please try again."}));
    QMetaObject::invokeMethod(view.find("createDialog"), "close");
    // The rows are the shared list's: a click on a row, or on its arrow, opens that patch.
    opened.clear();
    kltest::waitFor([] { return false; }, 300);
    auto clickItem = [&](QQuickItem* item) {
        ASSERT_TRUE(item);
        QTest::mouseClick(&view.window, Qt::LeftButton, Qt::NoModifier,
                          item->mapToScene({item->width() / 2, item->height() / 2}).toPoint());
    };
    clickItem(kltest::findItem(view.window.contentItem(), "list-title-0"));
    clickItem(kltest::findItem(view.window.contentItem(), "goto-3"));
    EXPECT_EQ(opened, (std::vector<int>{2, 3}));
    view.grab("kelvora_patch_list.png");
    kltest::expectButtonsAsWorded(view.window);
}

// The "?" of the title bar opens the patch list's walkthrough over the whole page, with its
// close button from the first frame; a real click on each control drives it.
TEST(PatchListPageTest, TheHelpButtonOpensTheWalkthrough) {
    PatchListServices s;
    PatchListState state(s);
    PageView view("qrc:/Pages/Patch/PatchListPage.qml", &state);
    state.setPreviews({{1, "Main Stage", 2, DateTime::nowUtc()}});
    auto* help = qobject_cast<QQuickItem*>(view.find("patchListHelp"));
    ASSERT_NE(help, nullptr);
    EXPECT_FALSE(help->isVisible());
    auto click = [&](const char* name) {
        auto* item = qobject_cast<QQuickItem*>(view.find(name));
        ASSERT_NE(item, nullptr) << name;
        ASSERT_TRUE(item->isVisible()) << name;
        const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
        QTest::mouseClick(&view.window, Qt::LeftButton, {}, centre.toPoint());
    };
    auto title = [&] { return view.find("helpTitle")->property("text").toString(); };

    click("helpButton");
    ASSERT_TRUE(kltest::waitFor([&] { return help->isVisible(); }));
    EXPECT_EQ(title(), "Your Patches");
    // It covers the title bar too.
    EXPECT_EQ(help->mapToScene(QPointF(0, 0)), QPointF(0, 0));
    EXPECT_EQ(help->size(), QSizeF(1280, 720));
    view.grab("kelvora_patch_list_help.png");
    click("helpForward");
    EXPECT_TRUE(kltest::waitFor([&] { return title() == "Creating a Patch"; }))
        << title().toStdString();
    click("helpClose");
    EXPECT_TRUE(kltest::waitFor([&] { return !help->isVisible(); }));
}

// The patch name fields draw the main theme's underlines, dark when idle and blue while
// focused; a field given the dark form theme draws grey and white.
TEST(PatchListPageTest, TheNameFieldsFollowTheThemes) {
    PatchListServices s;
    PatchListState state(s);
    PageView view("qrc:/Pages/Patch/PatchListPage.qml", &state);
    const auto main = KLThemes::klMainTheme().inputDecoration;
    const auto form = KLThemes::klDarkFormTheme().inputDecoration;
    QMetaObject::invokeMethod(view.find("createDialog"), "open");
    auto* field = qobject_cast<QQuickItem*>(view.find("patchNameField"));
    ASSERT_NE(field, nullptr);
    ASSERT_TRUE(kltest::waitFor([&] { return field->isVisible(); }));
    auto underline = [](QQuickItem* f) {
        auto* line = f->findChild<QQuickItem*>("themedUnderline");
        return line ? line->property("color").value<QColor>() : QColor();
    };
    EXPECT_EQ(underline(field), main.enabledBorder.color);
    field->forceActiveFocus();
    ASSERT_TRUE(kltest::waitFor([&] { return field->hasActiveFocus(); }));
    EXPECT_EQ(underline(field), main.focusedBorder.color);

    QQmlComponent c(&view.engine);
    c.setData("import QtQuick\nimport Kelvora 1.0\nimport \"qrc:/Views\"\n"
              "KLThemedTextField { theme: KLThemes.darkFormTheme }",
              QUrl("qrc:/Pages/Patch/DarkFormField.qml"));
    std::unique_ptr<QQuickItem> dark(qobject_cast<QQuickItem*>(c.create()));
    ASSERT_NE(dark, nullptr) << c.errorString().toStdString();
    dark->setParentItem(view.window.contentItem());
    EXPECT_EQ(underline(dark.get()), form.enabledBorder.color);
    dark->forceActiveFocus();
    ASSERT_TRUE(kltest::waitFor([&] { return dark->hasActiveFocus(); }));
    EXPECT_EQ(underline(dark.get()), form.focusedBorder.color);
}

TEST(PatchMapPageTest, GridUniversesAndChannelSheet) {
    std::vector<std::pair<int, int>> configured;
    std::vector<QString> names;
    std::vector<QString> interacted;
    PatchMapServices s;
    s.openConfigure = [&](int f, int p, const QString& name) {
        configured.push_back({f, p});
        names.push_back(name);
    };
    s.openInteraction = [&](const FixtureGroup& g) { interacted.push_back(g.name); };
    int closed = 0;
    s.close = [&] { ++closed; };
    PatchMapState state(7, 5, s);
    PageView view("qrc:/Pages/Patch/PatchMapPage.qml", &state);
    EXPECT_TRUE(state.loading());

    state.setFixtures({fixture(1, "Front Spot", 1, 1, 12), fixture(2, "Back Wash", 1, 10, 6),
                       fixture(3, "Par", 1, 40, 24), fixture(4, "Strobe", 2, 1, 2),
                       fixture(5, "Tail", 1, 505, 12)});
    EXPECT_EQ(state.selectedUniverse(), 1); // 5 is unused: the lowest one
    EXPECT_EQ(state.universes().size(), 2);
    EXPECT_EQ(state.columns(), 16);
    auto* box = view.find("universeBox");
    ASSERT_TRUE(box);
    EXPECT_TRUE(box->property("visible").toBool());

    // Front Spot (1-12) and Back Wash (10-15) share channels 10-12: their names take a lane
    // each, so they are not drawn over each other; Par, alone on its rows, keeps the whole row.
    std::map<QString, QVariantMap> label;
    for (const QVariant& l : state.labels())
        label.try_emplace(l.toMap()["text"].toString(), l.toMap());
    EXPECT_EQ(label["Front Spot"]["lanes"], 2);
    EXPECT_EQ(label["Back Wash"]["lanes"], 2);
    EXPECT_NE(label["Front Spot"]["lane"], label["Back Wash"]["lane"]);
    EXPECT_EQ(label["Par"]["lanes"], 1);
    kltest::waitFor([] { return false; }, 100);
    QRectF frontName, backName;
    std::function<void(QQuickItem*)> findLabels = [&](QQuickItem* i) {
        const QString t = i->property("text").toString();
        if (i->inherits("QQuickText") && (t == "Front Spot" || t == "Back Wash")) {
            QRectF r = i->mapRectToScene(QRectF(0, 0, i->width(), i->height()));
            r.setWidth(std::min<qreal>(r.width(), i->property("contentWidth").toReal()));
            (t == "Front Spot" ? frontName : backName) = r;
        }
        for (QQuickItem* c : i->childItems())
            findLabels(c);
    };
    findLabels(view.page);
    ASSERT_FALSE(frontName.isEmpty());
    ASSERT_FALSE(backName.isEmpty());
    EXPECT_FALSE(frontName.intersects(backName));

    const auto info = state.channelInfo(11);
    EXPECT_EQ(info["heading"], "Channel 11");
    EXPECT_TRUE(info["conflict"].toBool());
    const auto entries = info["rows"].toList();
    ASSERT_EQ(entries.size(), 2);
    EXPECT_EQ(entries[0].toMap()["subtitle"], "Ch11 · Acme · Mode A\nChannels 1–12 (12 ch)");
    EXPECT_TRUE(state.channelInfo(100).isEmpty());
    state.configure(2);
    state.configure(99); // not in the patch: no page
    state.interact(2);
    EXPECT_EQ(configured, (std::vector<std::pair<int, int>>{{2, 7}}));
    EXPECT_EQ(names, (std::vector<QString>{"Back Wash"}));
    EXPECT_EQ(interacted, (std::vector<QString>{"Back Wash"}));
    view.grab("kelvora_patch_map.png");
    kltest::expectClearOfMenuBubble(view.window);
    // The universe list drops down on a sheet of its own.
    auto* universes = box->property("popup").value<QObject*>();
    ASSERT_TRUE(universes);
    QMetaObject::invokeMethod(universes, "open");
    view.grab("kelvora_patch_map_universes.png");
    QMetaObject::invokeMethod(universes, "close");
    // The header: a way back, and the title clear of the floating menu bubble (x 50..100).
    auto* back = view.find("backButton");
    auto* title = qobject_cast<QQuickItem*>(view.find("patchMapTitle"));
    ASSERT_TRUE(back && title);
    EXPECT_GE(title->mapToScene(QPointF(0, 0)).x(), 100.0);
    QMetaObject::invokeMethod(back, "clicked");
    EXPECT_EQ(closed, 1);
    auto* sheet = view.find("channelSheet");
    ASSERT_TRUE(sheet);
    QMetaObject::invokeMethod(sheet, "show", Q_ARG(QVariant, QVariant(state.channelInfo(11))));
    view.grab("kelvora_patch_map_sheet.png");
    kltest::expectButtonsAsWorded(view.window);
    {
        // Each fixture's buttons sit at the sheet's right edge, not next to its text.
        QList<QQuickItem*> interact;
        std::function<void(QQuickItem*)> walk = [&](QQuickItem* i) {
            if (i->objectName() == "sheetInteract" && i->isVisible()) interact << i;
            for (QQuickItem* c : i->childItems())
                walk(c);
        };
        walk(view.window.contentItem());
        ASSERT_FALSE(interact.isEmpty());
        for (QQuickItem* b : interact)
            EXPECT_GT(b->mapToScene({b->width(), 0}).x(), 1280 - 40);
    }
    QMetaObject::invokeMethod(sheet, "close");

    state.selectUniverse(2);
    EXPECT_EQ(state.cells()[0].toMap()["kind"], "used");
    view.grab("kelvora_patch_map_universe2.png");
}

// The map answers a finger as it answers the mouse: a tap on a shared channel opens its sheet
// with both fixtures under "ADDRESS CONFLICT" (the name labels over the cells take no touch), a
// free channel opens nothing, and the sheet's buttons lead on for the fixture of their row.
class PatchMapTaps : public ::testing::TestWithParam<bool> {
protected:
    void tap(QQuickWindow& window, QPoint p) {
        static QPointingDevice* finger = QTest::createTouchDevice();
        if (GetParam()) {
            QTest::touchEvent(&window, finger).press(0, p, &window);
            QTest::touchEvent(&window, finger).release(0, p, &window);
        } else {
            QTest::mouseClick(&window, Qt::LeftButton, {}, p);
        }
        QCoreApplication::processEvents();
    }
};

TEST_P(PatchMapTaps, ACellTapOpensItsSheetAndTheSheetLeadsOn) {
    std::vector<int> configured;
    std::vector<QString> interacted;
    PatchMapServices s;
    s.openConfigure = [&](int f, int, const QString&) { configured.push_back(f); };
    s.openInteraction = [&](const FixtureGroup& g) { interacted.push_back(g.name); };
    PatchMapState state(7, std::nullopt, s);
    PageView view("qrc:/Pages/Patch/PatchMapPage.qml", &state);
    state.setFixtures({fixture(1, "Front Spot", 1, 1, 12), fixture(2, "Back Wash", 1, 10, 6)});
    auto* grid = qobject_cast<QQuickItem*>(view.find("patchMapGrid"));
    auto* sheet = view.find("channelSheet");
    ASSERT_TRUE(grid && sheet);
    kltest::waitFor([] { return false; }, 100);
    const double cell = (grid->width() - (state.columns() - 1) - 4) / state.columns();
    // Channel c sits in column (c - 1) mod columns of row (c - 1) div columns.
    auto centreOf = [&](int channel) {
        const int i = channel - 1;
        return grid
            ->mapToScene(QPointF(2 + (i % state.columns()) * (cell + 1) + cell / 2,
                                 2 + (i / state.columns()) * (cell + 1) + cell / 2))
            .toPoint();
    };
    auto sheetTexts = [&] {
        QStringList texts;
        std::function<void(QQuickItem*)> walk = [&](QQuickItem* i) {
            if (!i->isVisible()) return;
            if (i->inherits("QQuickText")) texts << i->property("text").toString();
            for (QQuickItem* c : i->childItems())
                walk(c);
        };
        walk(view.window.contentItem());
        return texts;
    };
    auto sheetOpen = [&] { return sheet->property("opened").toBool(); };

    tap(view.window, centreOf(100)); // free
    kltest::waitFor([] { return false; }, 300);
    EXPECT_FALSE(sheet->property("visible").toBool());

    tap(view.window, centreOf(1)); // under Front Spot's name label
    ASSERT_TRUE(kltest::waitFor(sheetOpen));
    EXPECT_TRUE(sheetTexts().contains("Channel 1"));
    EXPECT_FALSE(sheetTexts().contains("ADDRESS CONFLICT"));
    QMetaObject::invokeMethod(sheet, "close");
    ASSERT_TRUE(kltest::waitFor([&] { return !sheet->property("visible").toBool(); }));

    tap(view.window, centreOf(11));
    ASSERT_TRUE(kltest::waitFor(sheetOpen));
    const QStringList texts = sheetTexts();
    EXPECT_TRUE(texts.contains("Channel 11"));
    EXPECT_TRUE(texts.contains("ADDRESS CONFLICT"));
    EXPECT_TRUE(texts.contains("Front Spot"));
    EXPECT_TRUE(texts.contains("Back Wash"));
    kltest::expectButtonsAsWorded(view.window);

    // The second row's buttons: Back Wash.
    QList<QQuickItem*> interact, configure;
    std::function<void(QQuickItem*)> walk = [&](QQuickItem* i) {
        if (i->isVisible() && i->inherits("QQuickAbstractButton")) {
            if (i->property("text").toString() == "Interact") interact << i;
            if (i->property("text").toString() == "Configure") configure << i;
        }
        for (QQuickItem* c : i->childItems())
            walk(c);
    };
    walk(view.window.contentItem());
    ASSERT_EQ(interact.size(), 2);
    ASSERT_EQ(configure.size(), 2);
    auto byY = [](QQuickItem* a, QQuickItem* b) {
        return a->mapToScene({0, 0}).y() < b->mapToScene({0, 0}).y();
    };
    std::sort(interact.begin(), interact.end(), byY);
    std::sort(configure.begin(), configure.end(), byY);
    const auto centre = [](QQuickItem* b) {
        return b->mapToScene({b->width() / 2, b->height() / 2}).toPoint();
    };
    tap(view.window, centre(interact[1]));
    ASSERT_TRUE(kltest::waitFor([&] { return !interacted.empty(); }));
    EXPECT_EQ(interacted, (std::vector<QString>{"Back Wash"}));
    ASSERT_TRUE(kltest::waitFor([&] { return !sheet->property("visible").toBool(); }));

    tap(view.window, centreOf(12));
    ASSERT_TRUE(kltest::waitFor(sheetOpen));
    interact.clear();
    configure.clear();
    walk(view.window.contentItem());
    ASSERT_EQ(configure.size(), 2);
    std::sort(configure.begin(), configure.end(), byY);
    tap(view.window, centre(configure[0]));
    ASSERT_TRUE(kltest::waitFor([&] { return !configured.empty(); }));
    EXPECT_EQ(configured, (std::vector<int>{1}));
}

INSTANTIATE_TEST_SUITE_P(MouseAndTouch, PatchMapTaps, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "Touch" : "Mouse"; });

// A create in flight takes no second create: not from a second call before the first is
// stored, and not from a second click on the dialog's button while the dialog closes.
TEST(PatchListPageTest, ACreateInFlightMakesNoSecondPatch) {
    std::vector<QString> names;
    std::vector<std::shared_ptr<QPromise<PatchSnapshot>>> pending;
    std::vector<int> opened;
    PatchListServices s;
    s.upsertPatch = [&](const PatchSnapshot& p) {
        names.push_back(p.name);
        auto promise = std::make_shared<QPromise<PatchSnapshot>>();
        promise->start();
        pending.push_back(promise);
        return promise->future();
    };
    s.openPatch = [&](const PatchPreviewData& p) { opened.push_back(p.id); };
    PatchListState state(s);
    PageView view("qrc:/Pages/Patch/PatchListPage.qml", &state);
    state.setPreviews({{1, "Old", 0, DateTime::nowUtc()}});

    state.createPatch("Venue");
    state.createPatch("Venue");
    EXPECT_TRUE(state.creating());
    ASSERT_EQ(names.size(), 1u);
    auto stored = PatchSnapshot{.localId = 7, .name = "Venue"};
    pending[0]->addResult(stored);
    pending[0]->finish();
    ASSERT_TRUE(kltest::waitFor([&] { return !opened.empty(); }));
    EXPECT_FALSE(state.creating());
    EXPECT_EQ(opened, (std::vector<int>{7}));

    // Two real clicks on "Create", the second while the dialog closes; the store answers at
    // once, so only the button's own state stands between the clicks and a second patch.
    names.clear();
    auto* dialog = view.find("createDialog");
    ASSERT_TRUE(dialog);
    QMetaObject::invokeMethod(dialog, "open");
    ASSERT_TRUE(kltest::waitFor([&] { return dialog->property("opened").toBool(); }));
    auto* button = qobject_cast<QQuickItem*>(view.find("createButton"));
    ASSERT_TRUE(button);
    for (auto* item : dialog->findChildren<QQuickItem*>())
        if (item->property("placeholderText").toString() == "Patch Name")
            item->setProperty("text", "Stage");
    ASSERT_TRUE(kltest::waitFor([&] { return button->isEnabled(); }));
    const QPoint centre =
        button->mapToScene(QPointF(button->width() / 2, button->height() / 2)).toPoint();
    QTest::mouseClick(&view.window, Qt::LeftButton, {}, centre);
    // The first create is stored before the second click.
    ASSERT_TRUE(kltest::waitFor([&] { return !pending.empty() && names.size() == 1u; }));
    pending.back()->addResult(PatchSnapshot{.localId = 8, .name = "Stage"});
    pending.back()->finish();
    ASSERT_TRUE(kltest::waitFor([&] { return opened.size() == 2u; }));
    ASSERT_TRUE(dialog->property("visible").toBool()) << "the second click lands while it closes";
    QTest::mouseClick(&view.window, Qt::LeftButton, {}, centre);
    kltest::waitFor([&] { return !dialog->property("visible").toBool(); });
    EXPECT_EQ(names, (std::vector<QString>{"Stage"}));
    EXPECT_EQ(opened, (std::vector<int>{7, 8}));
}
