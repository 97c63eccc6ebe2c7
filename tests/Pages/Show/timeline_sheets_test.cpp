// The timeline page's sheets and strips over a show stored in a real SQLite file: the preset
// categories and their last-use keys, the presets strip (chips, cards, a card dragged onto a
// row with the mouse), the preset category page in both modes, the multiple-selection options,
// the show and row sheets with the coverage rule, the device sync list, and the recording file.
// Pages are drawn offscreen at 1280x720 and grabbed to PNG files in the working directory.
#include "Controllers/Database/sql/db_test_support.h"
#include "Controllers/Helpers/preferences.h"
#include "Models/Data/flat/effect_preset_snapshot.h"
#include "Models/Data/flat/effect_snapshot.h"
#include "Models/Data/show_playback_buffer.h"
#include "Pages/Show/Timeline/node_recording_file.h"
#include "Pages/Show/Timeline/timeline_bottom_sheet.h"
#include "Pages/Show/Timeline/timeline_building_blocks.h"
#include "Pages/Show/Timeline/timeline_building_blocks_category_list.h"
#include "Pages/Show/Timeline/timeline_device_sync_list.h"
#include "Pages/Show/Timeline/timeline_layout.h"
#include "Pages/Show/Timeline/timeline_multiple_selection.h"
#include "Pages/Show/single_show_page.h"
#include "Pages/Show/timeline_sessions.h"
#include "Providers/auth_provider.h"
#include "Providers/repos/database_provider.h"
#include "Providers/views/effect_preset_category_providers.h"
#include "Providers/views/sequence_editor_provider.h"
#include "Providers/views/show_editor_providers.h"
#include "Providers/views/timeline_ui_providers.h"
#include "Views/Widgets/kl_dialogs.h"

#include <QTest>
#include <gtest/gtest.h>

#include "Controllers/Helpers/show_editing_support.h"
#include "Providers/views/show_playback_test_support.h"
#include "support/page_view.h"

using namespace kl;
using namespace std::chrono_literals;

namespace {

// One message a page state asked to show. Tests look at the last entry, so a message counts as the
// newest only until the next action that reports something.
struct Toast {
    QString text;
    QColor color;
};

// The base class supplies the container and the clock `vc`; this class puts a real database and a
// signed-in user into them. A test usually stores rows and presets first, then opens the page and
// drives it through its state object or by mouse. Edits finish later than the call that starts
// them, so a test waits until the editor is no longer busy before it reads the database.
class TimelineSheets : public kltest::PlaybackOutput {
protected:
    kltest::ShowDb db;
    std::shared_ptr<CurrentUserIdNotifier> user = std::make_shared<CurrentUserIdNotifier>();
    std::vector<Toast> toasts;
    int row = 0;
    int row2 = 0;
    // Local ids in the order of creation. After twoRows() the indexes 0 to 3 are S0 to S3 of
    // "Front" and index 4 is B0 of "Back".
    std::vector<int> frames;
    // Route name and request of each push the page made. What is still in here at the end is
    // deleted by TearDown, so a test that hands a request to a page state has to take its entry
    // out first.
    std::vector<std::pair<QString, QObject*>> pushed;

    void SetUp() override {
        PlaybackOutput::SetUp();
        // A fatal assertion in the base SetUp only leaves that function. Without this check the
        // overrides below would run on a fixture that is half set up.
        if (HasFatalFailure()) return;
        // The cache stays owned by `db`. The shared pointer gets a deleter that does nothing,
        // because the container would otherwise delete the same object a second time.
        container->overrideValue(sqlCacheProvider,
                                 std::shared_ptr<SqlCache>(db.cache.get(), [](SqlCache*) {}));
        user->setUserId("user-1");
        container->overrideValue(currentUserIdProvider, user);
    }
    void TearDown() override {
        // Requests that no page took over are freed before the base class is torn down.
        for (auto& p : pushed)
            delete p.second;
        PlaybackOutput::TearDown();
    }
    // Row "Front" of four 1000 ms scenes, row "Back" of one.
    void twoRows() {
        row = db.addRow(0, "Front");
        // The scenes get the levels 40, 80, 120 and 160, all different, so that a level found in a
        // bake points to exactly one scene. B0 is added without an effect.
        for (int i = 0; i < 4; ++i)
            frames.push_back(db.addFrame(row, i, QStringLiteral("S%1").arg(i), 1000,
                                         db.addEffect("S", 40 * (i + 1), 1000)));
        row2 = db.addRow(1, "Back");
        frames.push_back(db.addFrame(row2, 0, "B0", 1000));
    }
    // Stores an effect and then a preset that refers to it, since the preset needs the effect's
    // local id. The number returned is the preset's id, not the effect's. Without `updates` the
    // effect sets the channel "Dimmer" to 9, and a duration of 0 stands for a preset that has none
    // of its own.
    int addPreset(const QString& name, std::optional<QString> category, int duration = 0,
                  const QString& type = "sliders", const QString& updates = {},
                  std::optional<QString> creator = {}) {
        const int effect = kltest::await(db.cache->effectRepo->upsert(
            EffectSnapshot{.name = name,
                           .type = type,
                           .channelUpdates =
                               updates.isEmpty()
                                   ? QString(R"([{"channelName":"Dimmer","value":9}])")
                                   : updates,
                           .duration = duration},
            WriteSource::server));
        return int(kltest::await(
            db.cache->effectPresetRepo->upsert(EffectPresetSnapshot{.effectLocalId = effect,
                                                                    .name = name,
                                                                    .category = category,
                                                                    .duration = duration,
                                                                    .createdById = creator},
                                               WriteSource::server)));
    }
    // The function returned keeps a pointer to this fixture, so whatever holds it may not be used
    // after the test has ended.
    std::function<void(const QString&, const QColor&)> toastSink() {
        return [this](const QString& t, const QColor& c) { toasts.push_back({t, c}); };
    }
    // Opens the page state on the stored show with services that stay inside the test: messages go
    // to `toasts` and route requests to `pushed`. Rows have to be stored before this call if the
    // test reads them at once, as it returns when the body is past "loading". The check is an
    // EXPECT because a fatal assertion cannot be used in a function that returns a value.
    std::unique_ptr<TimelinePageState> openPage(TimelineSheetServices sheets = {}) {
        TimelinePageServices s;
        s.toast = toastSink();
        s.sheets = std::move(sheets);
        // No route is reported as existing, which is why editing a preset ends in a message and
        // not in a pushed request.
        s.presets.routeExists = [](const QString&) { return false; };
        s.presets.pushRequest = [this](const QString& r, QObject* req) {
            pushed.emplace_back(r, req);
        };
        s.presets.toast = toastSink();
        auto page = std::make_unique<TimelinePageState>(*container, db.showId, "Show", s);
        EXPECT_TRUE(kltest::waitFor([&] { return page->body() != "loading"; }));
        return page;
    }
    static void grab(kltest::PageView& view, const QString& file) {
        // The condition never becomes true, so this waits out its full 500 ms and gives the scene
        // time to be laid out and drawn. The same form with other times is used throughout as a
        // plain pause.
        kltest::waitFor([] { return false; }, 500);
        const QImage image = view.window.grabWindow();
        // The grabbed image is measured in device pixels, so this also requires a scale factor of
        // 1. The tests that read single pixels depend on that.
        EXPECT_EQ(image.size(), QSize(1280, 720));
        image.save(QDir::current().filePath(file));
    }
    static QQuickItem* find(QQuickItem* root, const QString& name) {
        return kltest::findItem(root, name);
    }
    // Gives the middle of an item in scene coordinates, which the mouse functions take as window
    // positions. The value holds for the moment of the call only: an item that is still sliding
    // has to come to rest first, or the click lands beside it.
    static QPoint centre(QQuickItem* i) {
        return i->mapToScene(QPointF(i->width() / 2, i->height() / 2)).toPoint();
    }
    std::vector<std::string> outbox() { return db.outboxOps(); }
    bool has(const std::vector<std::string>& v, const std::string& s) {
        return std::find(v.begin(), v.end(), s) != v.end();
    }
};

// ---- preset categories ----

TEST_F(TimelineSheets, PresetCategoriesGroupSortAndFollowTheLastUse) {
    // None of these categories has been used, so all last uses are 0 and the order expected below
    // is that in which each category first received a preset. The preset without a category and
    // the one filed under "Unassigned" meet in one entry, which therefore counts two.
    addPreset("spin", "B");
    addPreset("Zoom", "B");
    addPreset("Amber", "A");
    addPreset("x", std::nullopt);
    addPreset("y", "Unassigned");
    addPreset("c1", "C");
    addPreset("lower", "color");
    addPreset("upper", "Color");
    // A preset whose effect row is gone is left out.
    const int broken = addPreset("ghost", "A");
    // Foreign keys are turned off on this separate connection so that the reference to an effect
    // that does not exist is accepted. "A" received two presets, and the count of 1 checked below
    // shows that this one was dropped while its category stayed.
    kltest::RawDb(db.path).exec(
        QString("PRAGMA foreign_keys=OFF; UPDATE drift_effect_presets SET effect_local_id = 9999 "
                "WHERE local_id = %1")
            .arg(broken));
    auto cats = container->watch(effectPresetCategoryListProvider);
    ASSERT_TRUE(kltest::waitFor([&] { return cats->hasData(); }));
    QStringList names;
    for (const auto& c : cats->categories())
        names << c->name;
    EXPECT_EQ(names, (QStringList{"B", "A", "Unassigned", "C", "color", "Color"}));
    // Code-unit order: upper case first.
    EXPECT_EQ(cats->find("B")->presets[0]->name, "Zoom");
    EXPECT_EQ(cats->find("Unassigned")->presets.size(), 2u);
    EXPECT_EQ(cats->find("A")->presets.size(), 1u);

    // The clock is moved on before each selection, so the last use of "Color" is later than that
    // of "C". With equal times the order would not show which category was used last.
    vc->advance(1000ms);
    cats->selectCategory("C");
    ASSERT_TRUE(kltest::waitFor([&] { return cats->categories().front()->name == "C"; }));
    EXPECT_GT(cats->find("C")->lastSelected, 0);
    EXPECT_EQ(cats->find("color")->lastSelected, 0); // its own key, not Color's
    vc->advance(1000ms);
    cats->selectCategory("Color");
    ASSERT_TRUE(kltest::waitFor([&] { return cats->categories().front()->name == "Color"; }));
    EXPECT_EQ(cats->find("color")->lastSelected, 0);
}

// A category's last use is kept under "timeline-cat-last-selected-" followed by the category
// name exactly as listed ("Unassigned" for the presets without one); a last use stored by an
// earlier version under the name's hexadecimal UTF-8 is still read.
TEST_F(TimelineSheets, ACategorysLastUseIsKeptUnderItsNameAsListed) {
    EXPECT_EQ(presetCategoryLastSelectedKey("Gobos"), "timeline-cat-last-selected-Gobos");
    EXPECT_EQ(presetCategoryLastSelectedKey("Unassigned"), "timeline-cat-last-selected-Unassigned");
    EXPECT_NE(presetCategoryLastSelectedKey("Color"), presetCategoryLastSelectedKey("color"));
    addPreset("Spin", "Gobos");
    addPreset("Warm", "Washes");
    addPreset("Loose", "");
    // The older form of the key is written before the list is first watched, so that its first
    // build already finds it. For "Washes" the part after the prefix is 576173686573, two digits
    // for each letter.
    preferences().setValue("timeline-cat-last-selected-" +
                               QString::fromLatin1(QByteArray("Washes").toHex()),
                           QVariant::fromValue<qint64>(12345));
    auto cats = container->watch(effectPresetCategoryListProvider);
    ASSERT_TRUE(kltest::waitFor([&] { return cats->hasData(); }));
    EXPECT_EQ(cats->find("Washes")->lastSelected, 12345);
    cats->selectCategory("Gobos");
    ASSERT_TRUE(kltest::waitFor([&] { return cats->find("Gobos")->lastSelected > 12345; }));
    preferences().sync();
    EXPECT_TRUE(preferences().contains("timeline-cat-last-selected-Gobos"));
    // Using "Gobos" leaves the other categories as they were; "Unassigned" gets a last use of its
    // own only when it is selected below.
    EXPECT_EQ(cats->find("Unassigned")->lastSelected, 0);
    cats->selectCategory("Unassigned");
    ASSERT_TRUE(kltest::waitFor([&] { return cats->find("Unassigned")->lastSelected > 0; }));
    EXPECT_TRUE(preferences().contains("timeline-cat-last-selected-Unassigned"));
}

// ---- the presets strip ----

// The strip's room: none while drag and drop is off (the rows begin under the header), and
// with it on the category bar of 63 px above the card area of a card and 10 px, which stays
// empty, without the word "PRESETS", while there are no presets.
TEST_F(TimelineSheets, ThePresetsStripTakesRoomOnlyInDragAndDropMode) {
    twoRows();
    auto page = openPage();
    kltest::PageView view("qrc:/Pages/Show/Timeline/TimelinePage.qml", page.get(), container.get());
    ASSERT_NE(view.page, nullptr);
    kltest::waitFor([] { return false; }, 200);
    auto* strip = find(view.page, "presetsStrip");
    auto* area = find(view.page, "rowArea");
    ASSERT_NE(strip, nullptr);
    ASSERT_NE(area, nullptr);
    // The y position in the window, whatever the item's parent is. An item's own y would be
    // relative to its parent and could not be compared with the header's height.
    const auto top = [](QQuickItem* i) { return i->mapToScene(QPointF()).y(); };
    const double card = page->presets()->cardSize();
    EXPECT_DOUBLE_EQ(card, 150); // a fifth of 1280, at most 150
    // With a card of 150 the strip is 63 + 150 + 10 = 223 px high. The rows then begin at 56 + 223
    // = 279, the first 56 px being the header.
    EXPECT_DOUBLE_EQ(strip->height(), 63 + card + 10);
    EXPECT_DOUBLE_EQ(top(area), 56 + 63 + card + 10);
    EXPECT_EQ(find(view.page, "presetCards")->property("count").toInt(), 0);
    // As drawn: the bar in the timeline's secondary colour with its search button raised on
    // it, the button's glyph in the timeline's icon colour, and the darker card area below.
    kltest::grabPage(view.window, "kelvora_timeline_presets_on.png");
    const QImage shot = view.window.grabWindow();
    // Two colours count as equal when their red, green and blue differ by less than 24 in sum,
    // which leaves room for blending at edges. The bar (6, 115, 224) and the glyph (0, 36, 72) are
    // 6 + 79 + 152 = 237 apart, so neither is taken for the other.
    const auto near = [](QColor a, QColor b) {
        return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) +
                   std::abs(a.blue() - b.blue()) <
               24;
    };
    // Both samples are taken at mid-width close to the top of their area: y = 60 lies 4 px inside
    // the bar and y = 124 lies 5 px inside the card area. Moving the header or the bar shifts
    // these points too.
    EXPECT_TRUE(near(shot.pixelColor(640, 56 + 4), QColor(0x06, 0x73, 0xE0)));
    EXPECT_TRUE(near(shot.pixelColor(640, 56 + 63 + 5), QColor(0x08, 0x10, 0x16)));
    auto* search = find(view.page, "presetSearchButton");
    ASSERT_NE(search, nullptr);
    // The part of the button that lies outside the bar is cut off, so that only pixels of the
    // bar's 63 px are counted.
    const QRect button = search->mapRectToScene(QRectF(0, 0, search->width(), search->height()))
                             .toRect()
                             .intersected(QRect(0, 56, 1280, 63));
    int glyph = 0;
    int white = 0;
    for (int y = button.top(); y <= button.bottom(); ++y)
        for (int x = button.left(); x <= button.right(); ++x) {
            // The glyph is recognised by its colour and white by its lightness. The bar itself has
            // a lightness of 115 on the scale up to 255, so it stays well under the limit of 200
            // and any white pixel found belongs to something drawn on the bar.
            const QColor c = shot.pixelColor(x, y);
            glyph += near(c, QColor(0, 36, 72));
            white += c.lightness() > 200;
        }
    EXPECT_GT(glyph, 4);
    EXPECT_EQ(white, 0);

    // Turning the mode off has to hide the strip and give its room back to the rows. Turning it on
    // again has to restore the same position, so the layout may not depend on how often it was
    // switched.
    container->read(timelineDragModeProvider)->set(false);
    kltest::waitFor([] { return false; }, 50);
    EXPECT_FALSE(strip->isVisible());
    EXPECT_DOUBLE_EQ(top(area), 56);
    kltest::grabPage(view.window, "kelvora_timeline_presets_off.png");
    container->read(timelineDragModeProvider)->set(true);
    kltest::waitFor([] { return false; }, 50);
    EXPECT_DOUBLE_EQ(top(area), 56 + 63 + card + 10);
}

// Goes through the strip twice: first by its state object alone, then with the mouse in a drawn
// page over the same state. The ids read in the first half are used to find the card in the
// second.
TEST_F(TimelineSheets, ThePresetsStripShowsChipsAndCardsAndADragPlacesAScene) {
    twoRows();
    addPreset("Red", "Color", 0, "color", R"([{"channelName":"color","value":0}])");
    addPreset("Green", "Color", 2500, "color",
              R"([{"channelName":"color","value":120},{"channelName":"brightness","value":25}])");
    // The creator decides what may be done with a preset. One by "public" is marked as shared and
    // cannot be edited, and one by "System" does not even open its sheet.
    addPreset("Pub", "Color", 0, "sliders", {}, QString("public"));
    addPreset("Sys", "Other", 0, "sliders", {}, QString("System"));
    auto page = openPage();
    auto* presets = page->presets();
    ASSERT_TRUE(kltest::waitFor([&] { return presets->chips().size() == 2; }));
    kltest::waitFor([] { return false; }, 50); // the first category is selected after a frame
    EXPECT_EQ(presets->selectedName(), "Color");
    // The cards of a category come sorted by name, so index 0 is "Green", 1 is "Pub" and 2 is
    // "Red", whatever the order in which they were stored.
    const QVariantList cards = presets->cards();
    ASSERT_EQ(cards.size(), 3);
    EXPECT_EQ(cards[0].toMap().value("name").toString(), "Green");
    // The border takes its hue from the "color" channel and its lightness from "brightness": 120
    // becomes 120/360 of the colour circle and 25 becomes 0.25, a dark green.
    EXPECT_EQ(cards[0].toMap().value("borderColor").value<QColor>(),
              QColor::fromHslF(120 / 360.0, 1, 0.25));
    EXPECT_TRUE(cards[1].toMap().value("shared").toBool());
    const int red = cards[2].toMap().value("id").toInt();
    const int pub = cards[1].toMap().value("id").toInt();
    EXPECT_TRUE(presets->canEdit(red));
    EXPECT_FALSE(presets->canEdit(pub)); // public presets are not edited
    // Without an editor for presets in this build, Edit says so.
    presets->edit(red);
    ASSERT_FALSE(toasts.empty());
    EXPECT_EQ(toasts.back().text, "Editing presets is not available in this version yet.");

    // A preset without duration takes the show's default scene length.
    EXPECT_EQ(presets->payload(red)->duration, 1000);
    EXPECT_EQ(presets->payload(cards[0].toMap().value("id").toInt())->duration, 2500);

    presets->selectChip("Other");
    const int sys = presets->cards()[0].toMap().value("id").toInt();
    EXPECT_FALSE(presets->opensSheet(sys));
    // Back to "Color", since the drag below needs the card "Red" and the strip holds only the
    // cards of the selected category.
    presets->selectChip("Color");

    // A card is a fifth of the width, kept between 72 and 150: 300 gives 60 and is raised to 72,
    // 500 gives 100, and 1000 gives 200 and is cut to 150.
    for (double w : {300.0, 500.0, 1000.0})
        EXPECT_DOUBLE_EQ(presetCardSize(w), w == 300 ? 72 : (w == 500 ? 100 : 150));

    // A real mouse drag of the card "Red" onto the empty time of "Back".
    kltest::PageView view("qrc:/Pages/Show/Timeline/TimelinePage.qml", page.get(), container.get());
    ASSERT_NE(view.page, nullptr);
    KLDialogHost::install(&view.window, &view.engine);
    kltest::waitFor([] { return false; }, 300);
    grab(view, "kelvora_timeline_presets_strip.png");
    // A tap on a chip selects its category and only that chip takes the primary colour; the
    // order of the chips stays.
    const auto tapChip = [&](const QString& name) {
        // A fatal assertion inside this lambda leaves the lambda only, and the test goes on after
        // the call.
        auto* chip = find(view.page, "chip-" + name);
        ASSERT_NE(chip, nullptr) << name.toStdString();
        QTest::mouseClick(&view.window, Qt::LeftButton, {}, centre(chip));
        ASSERT_TRUE(kltest::waitFor([&] { return presets->selectedName() == name; }));
        for (const char* other : {"Color", "Other"}) {
            QQuickItem* c = nullptr;
            // The chip is looked up again at each try, so that one rebuilt after the tap is not
            // read through an old pointer. After a tap on "Other" that chip has to be #1F8CF9 and
            // "Color" #0673E0.
            ASSERT_TRUE(kltest::waitFor([&] {
                c = find(view.page, QStringLiteral("chip-") + other);
                return c && c->property("color").value<QColor>() ==
                                QColor(name == QLatin1String(other) ? "#1F8CF9" : "#0673E0");
            })) << other;
        }
        EXPECT_EQ(presets->chips()[0].toMap().value("name").toString(), "Color");
    };
    tapChip("Other");
    EXPECT_EQ(presets->cards().size(), 1);
    tapChip("Color");
    // The card is looked up only after the last tap on a chip, because changing the category
    // replaces the cards. The target is the free time after B0 in the second row.
    auto* card = find(view.page, QStringLiteral("preset-%1").arg(red));
    auto* target = find(view.page, QStringLiteral("placeholder-%1").arg(row2));
    ASSERT_NE(card, nullptr);
    ASSERT_NE(target, nullptr);
    const QPoint a = centre(card);
    const QPoint b = centre(target);
    QTest::mousePress(&view.window, Qt::LeftButton, {}, a);
    // The pointer travels in 14 small steps with the events handled after each one, so that the
    // page sees a drag under way and not one jump. The last step, 14/14, lies exactly on the
    // target.
    for (int i = 1; i <= 14; ++i) {
        QTest::mouseMove(&view.window, a + (b - a) * i / 14);
        QCoreApplication::processEvents();
    }
    QTest::mouseRelease(&view.window, Qt::LeftButton, {}, b);
    ASSERT_TRUE(kltest::waitFor([&] { return !page->editor()->busy(); }));
    // The editor being idle is not enough by itself: the row is read again until the second scene
    // is really stored.
    ASSERT_TRUE(kltest::waitFor([&] { return db.storedFrames(row2).size() == 2; }));
    // Each entry is the scene's name and its position in the row. "Red" takes position 1 behind
    // B0, and the outbox entry checked next shows that the new scene is also queued for upload.
    EXPECT_EQ(db.storedFrames(row2), (std::vector<std::string>{"B0:0", "Red:1"}));
    EXPECT_TRUE(has(outbox(), "timeline_frame:create"));

    // Clone and delete go to the store; the strip follows.
    presets->clone(red);
    ASSERT_TRUE(kltest::waitFor([&] { return presets->cards().size() == 4; }));
    // The copy stays in the same category. It comes last because "Red" is the beginning of "Red
    // (Copy)" and the shorter name sorts first.
    EXPECT_EQ(presets->cards()[3].toMap().value("name").toString(), "Red (Copy)");
    presets->remove(red);
    ASSERT_TRUE(kltest::waitFor([&] { return presets->cards().size() == 3; }));
}

// Categories that cannot be read again show no chips and no cards, not the ones read before.
TEST_F(TimelineSheets, ThePresetsStripShowsNothingWhileItsCategoriesCannotBeRead) {
    twoRows();
    addPreset("Red", "Color");
    auto page = openPage();
    auto* presets = page->presets();
    ASSERT_TRUE(kltest::waitFor([&] { return presets->cards().size() == 1; }));
    // The second effect is stored while its table still has its name. The preset that refers to it
    // is written afterwards, and that write is what makes the list build again.
    const int blue = int(kltest::await(db.cache->effectRepo->upsert(
        EffectSnapshot{.name = "Blue", .type = "sliders"}, WriteSource::server)));
    // The effects' table gone behind the connection's back makes the next build fail.
    kltest::RawDb(db.path).exec("ALTER TABLE drift_effects RENAME TO drift_effects_gone");
    kltest::await(db.cache->effectPresetRepo->upsert(
        EffectPresetSnapshot{.effectLocalId = blue, .name = "Blue", .category = QString("Color")},
        WriteSource::server));
    Watch<EffectPresetCategoryListNotifier> list =
        container->watch(effectPresetCategoryListProvider);
    // The error has to have arrived before the strip is looked at; until then the card read
    // earlier may rightly still be there.
    ASSERT_TRUE(kltest::waitFor([&] { return list->hasError(); }));
    EXPECT_TRUE(presets->chips().isEmpty());
    EXPECT_TRUE(presets->cards().isEmpty());
}

// The sequence editor's timeline has the presets strip too: a card dragged onto the "after"
// zone of a child goes into the sequence there, and nothing reaches the store.
TEST_F(TimelineSheets, ThePresetsStripOfTheSequenceEditorDropsIntoTheSequence) {
    twoRows();
    addPreset("Red", "Color", 0, "color", R"([{"channelName":"color","value":0}])");
    auto show = openPage();
    // The scenes of the stored row serve as a pattern for the children, which saves building
    // effects and a fixture by hand.
    const RowPtr front = show->show()->timelineRows[0];
    Watch<SequenceEditorNotifier> seq = container->watch(sequenceEditorProvider);
    std::vector<FramePtr> children;
    for (int i = 0; i < 2; ++i) {
        // A copy is changed here and not the scene itself, because the frame belongs to the show
        // page opened above and has to keep its id.
        auto c = front->frames[i]->copy();
        c->id = 0; // never stored: the sequence gives temporary ids
        children.push_back(c);
    }
    auto seqRow =
        std::make_shared<TimelineRowData>(-1, nullptr, front->fixture, children, "Timeline", 0);
    seq->initialize(std::make_shared<ShowData>(0, "Sequence", show->show()->patch,
                                               std::vector<RowPtr>{seqRow}, false, 1, 2500, 2000,
                                               1.0, true));
    TimelinePageServices s;
    s.toast = toastSink();
    // The state is made for a sequence and takes its data from the sequence editor, not from the
    // stored show. It works with the container that `show` uses, so both see the same presets.
    TimelinePageState inner(*container, TimelinePageState::SequenceMode{"edit-sequence-frame"}, s);
    ASSERT_NE(inner.presets(), nullptr);
    ASSERT_TRUE(kltest::waitFor([&] { return inner.presets()->cards().size() == 1; }));
    const int red = inner.presets()->cards()[0].toMap().value("id").toInt();

    kltest::PageView view("qrc:/Pages/Show/Timeline/TimelinePage.qml", &inner, container.get());
    ASSERT_NE(view.page, nullptr);
    KLDialogHost::install(&view.window, &view.engine);
    kltest::waitFor([] { return false; }, 300);
    grab(view, "kelvora_timeline_sequence_presets.png");
    // The id is read from the sequence editor because the copies went in with 0. The scene's item
    // in the page is named after this temporary id.
    const int first = seq->children()[0]->id;
    auto* card = find(view.page, QStringLiteral("preset-%1").arg(red));
    auto* scene = find(view.page, QStringLiteral("scene-%1").arg(first));
    ASSERT_NE(card, nullptr);
    ASSERT_NE(scene, nullptr);
    // The scene's "after" zone: its right third.
    const QPoint a = centre(card);
    // The "after" zone runs from 4/6 to 6/6 of the scene's width, so 5/6 is its middle and the
    // drop stays clear of the zone's edge.
    const QPoint b =
        scene->mapToScene(QPointF(scene->width() * 5 / 6, scene->height() / 2)).toPoint();
    QTest::mousePress(&view.window, Qt::LeftButton, {}, a);
    for (int i = 1; i <= 14; ++i) {
        QTest::mouseMove(&view.window, a + (b - a) * i / 14);
        QCoreApplication::processEvents();
    }
    QTest::mouseRelease(&view.window, Qt::LeftButton, {}, b);
    // There is no wait here, unlike in the stored show: the sequence is changed in memory by the
    // time the release returns. "Red" lands at index 1, between the two children, and the four
    // stored scenes of "Front" are read at the end to show that they did not change.
    ASSERT_EQ(seq->children().size(), 3u);
    EXPECT_EQ(seq->children()[1]->name, "Red");
    EXPECT_EQ(seq->children()[1]->duration, 1000); // no stored show: the default length
    EXPECT_EQ(db.storedFrames(row), (std::vector<std::string>{"S0:0", "S1:1", "S2:2", "S3:3"}));
}

// ---- the preset category page ----

TEST_F(TimelineSheets, TheCategoryPageSearchesSelectsAndSavesAPreset) {
    addPreset("colour wash", "Washes");
    addPreset("Warm", "Color");
    addPreset("Spin", "Gobos");

    // Selection mode: the chosen category is recorded and handed back.
    std::optional<QString> chosen;
    // The request is handed to the page state, which takes it over, so the test does not delete
    // it. Its callback writes to local variables, which therefore have to be declared before the
    // state and outlive it.
    auto* pick = new PresetCategoryRequest;
    pick->onResult = [&](std::optional<QString> n) { chosen = n; };
    bool closed = false;
    TimelinePresetsCategoryListState select(*container, pick, [&] { closed = true; });
    ASSERT_TRUE(kltest::waitFor([&] { return select.rows().size() == 3; }));
    // The search ignores case and looks at the names of both categories and presets. "COL" finds
    // "Washes" through its preset "colour wash" and "Color" by its own name, while "Gobos" with
    // "Spin" drops out.
    select.setSearchText("COL");
    QStringList names;
    for (const auto& r : select.rows())
        names << r.toMap().value("name").toString();
    EXPECT_EQ(names, (QStringList{"Washes", "Color"}));
    // Nothing matches: the list says so, and the spinner is for loading only.
    select.setSearchText("nothing like it");
    EXPECT_FALSE(select.showProgress());
    EXPECT_EQ(select.emptyText(), "No presets match \"nothing like it\"");
    select.setSearchText("");
    // In this mode choosing a category does three things at once: it closes the page, hands the
    // name to the request and stores the last use that later puts the category first.
    select.selectCategory("Gobos");
    EXPECT_TRUE(closed);
    ASSERT_TRUE(chosen.has_value());
    EXPECT_EQ(*chosen, "Gobos");
    EXPECT_GT(preferences().value(presetCategoryLastSelectedKey("Gobos"), 0).toLongLong(), 0);

    // Save mode from the colour editor: "Color" is filled in, the form checks its fields.
    std::optional<EffectPresetPtr> answer;
    auto* create = new PresetCreateRequest;
    create->nameText = "Spin";
    create->holdTimeText = "1.5";
    create->defaultName = "New Color";
    // The request builds the preset itself from the category, name and time the form gives it. The
    // preset leaves here with id 0, and the id above 0 checked below shows that the page stored
    // it.
    create->createPreset = [](const QString& cat, const QString& name, int ms) {
        auto e = Effect::make(0, name, "color", ChannelUpdates{{"color", 30}}, ms, 0);
        return std::make_shared<EffectPreset>(0, name, cat, e, QString(), ms);
    };
    create->onResult = [&](std::optional<EffectPresetPtr> p) { answer = p; };
    closed = false;
    TimelinePresetsCategoryListState save(*container, create, [&] { closed = true; });
    ASSERT_TRUE(save.saveMode());
    // The category is filled in a moment after the state is made, so it is not read straight away.
    kltest::waitFor([] { return false; }, 30);
    EXPECT_EQ(save.categoryName(), "Color");
    EXPECT_EQ(save.presetName(), "Spin");

    kltest::PageView view("qrc:/Pages/Show/Timeline/TimelinePresetsCategoryList.qml", &save,
                          container.get());
    ASSERT_NE(view.page, nullptr);
    ASSERT_TRUE(kltest::waitFor([&] { return save.rows().size() == 3; }));
    grab(view, "kelvora_preset_categories_save.png");

    // A tap on a row's arrow fills the field only.
    auto* gobos = find(view.page, "category-Gobos");
    ASSERT_NE(gobos, nullptr);
    // The same tap that would finish the choice in selection mode may only fill the field here, so
    // the page has to stay open.
    QTest::mouseClick(&view.window, Qt::LeftButton, {}, centre(gobos));
    EXPECT_EQ(save.categoryName(), "Gobos");
    EXPECT_FALSE(closed);
    save.save();
    // "Gobos" has held a preset of this name since the start of the test. The save stops with an
    // error, and nothing is stored or closed.
    EXPECT_EQ(save.nameError(), "Gobos already has a preset named Spin");
    // The trailing space makes it a different name: the comparison is exact, and the last save
    // below goes through in the same category.
    save.setPresetName("Spin ");
    save.setCategoryName("");
    save.save();
    EXPECT_EQ(save.nameError(), "");
    EXPECT_EQ(save.categoryError(), "Please enter a category name");
    save.setCategoryName("Gobos");
    // With this switch on, the hold time of the request counts: "1.5" seconds reach createPreset
    // as 1500 ms, which is the duration then read from the table.
    save.setSetFrameTimeOn(true);
    save.save();
    ASSERT_TRUE(kltest::waitFor([&] { return closed; }));
    ASSERT_TRUE(answer.has_value() && *answer);
    EXPECT_GT((*answer)->id, 0);
    EXPECT_EQ(db.scalar(QString("SELECT duration FROM drift_effect_presets WHERE local_id = %1")
                            .arg((*answer)->id)),
              "1500");
    EXPECT_TRUE(has(outbox(), "effect_preset:create"));
}

// On an account without presets the strip's search opens "All Categories" with a spinner only
// while the categories are read; then the list says there are none, whatever is typed, at two
// window sizes (a search that matches nothing among presets says so: see above).
TEST_F(TimelineSheets, TheCategoryPageOfAnAccountWithoutPresetsSaysItIsEmpty) {
    twoRows();
    auto page = openPage();
    kltest::PageView timeline("qrc:/Pages/Show/Timeline/TimelinePage.qml", page.get(),
                              container.get());
    ASSERT_NE(timeline.page, nullptr);
    kltest::waitFor([] { return false; }, 200);
    auto* search = find(timeline.page, "presetSearchButton");
    ASSERT_NE(search, nullptr);
    QTest::mouseClick(&timeline.window, Qt::LeftButton, {}, centre(search));
    ASSERT_FALSE(pushed.empty());
    ASSERT_EQ(pushed.back().first, "select-preset-category");
    // TearDown deletes what is left in `pushed`. The entry has to leave the list as the state
    // takes the request over, or the request would be deleted twice.
    QObject* request = pushed.back().second;
    pushed.pop_back(); // the page adopts it
    TimelinePresetsCategoryListState state(*container, request, [] {});
    // The spinner has to end even though no category ever arrives; an empty result counts as
    // loaded.
    ASSERT_TRUE(kltest::waitFor([&] { return !state.showProgress(); }));
    EXPECT_TRUE(state.rows().isEmpty());
    EXPECT_EQ(state.emptyText(), "No presets yet");

    const QSize sizes[] = {{1280, 720}, {1900, 1060}};
    for (const QSize size : sizes) {
        SCOPED_TRACE(QStringLiteral("%1x%2").arg(size.width()).arg(size.height()).toStdString());
        // Both rounds share one state, and the first leaves "wash" in its search field.
        state.setSearchText("");
        kltest::PageView view("qrc:/Pages/Show/Timeline/TimelinePresetsCategoryList.qml", &state,
                              container.get());
        ASSERT_NE(view.page, nullptr);
        view.window.resize(size);
        // The page item is resized together with the window, since it is laid out by its own size.
        view.page->setSize(size);
        kltest::waitFor([] { return false; }, 200);
        // An item that was never created counts as not visible, so this works for a spinner that
        // is absent as well as for one that is hidden.
        const auto visible = [&](const QString& name) {
            auto* i = find(view.page, name);
            return i && i->isVisible();
        };
        EXPECT_FALSE(visible("list-spinner"));
        ASSERT_TRUE(visible("list-empty"));
        EXPECT_EQ(find(view.page, "list-empty")->property("text").toString(), "No presets yet");
        view.grab(QStringLiteral("kelvora_preset_categories_none_%1x%2.png")
                      .arg(size.width())
                      .arg(size.height()));
        // Typed into the search field by hand: still none at all, and no spinner.
        auto* field = find(view.page, "searchField");
        ASSERT_NE(field, nullptr);
        // The click gives the field the focus. The keys below are sent to the window, which passes
        // them to whatever item has the focus.
        QTest::mouseClick(&view.window, Qt::LeftButton, {}, centre(field));
        for (const char k : std::string("wash"))
            QTest::keyClick(&view.window, k);
        QCoreApplication::processEvents();
        EXPECT_EQ(state.searchText(), "wash");
        EXPECT_FALSE(visible("list-spinner"));
        EXPECT_EQ(find(view.page, "list-empty")->property("text").toString(), "No presets yet");
    }
}

// ---- multiple selection ----

TEST_F(TimelineSheets, MultipleSelectionCopiesRetimesGroupsAndDeletes) {
    twoRows();
    auto page = openPage();
    auto* sel = page->selectionOptions();
    auto flag = container->read(timelineMultiSelectProvider);
    auto selections = container->read(timelineSelectionsProvider);
    // Turns the selection mode on and adds the frames in the order of `ids`. They are looked up by
    // id in the page's present show each time, so that the selection holds the data as it stands
    // after earlier edits. It does not empty the selection first: the step before has to have done
    // that.
    const auto pick = [&](std::vector<int> ids) {
        flag->set(true);
        for (int id : ids)
            for (const auto& r : page->show()->timelineRows)
                for (const auto& f : r->frames)
                    if (f->id == id) selections->addFrame(f);
    };
    EXPECT_FALSE(sel->openOptions()); // empty: "Edit Selections" is disabled

    // Two rows: neither copy nor grouping.
    pick({frames[1], frames[4]});
    EXPECT_FALSE(sel->copyAllowed());
    EXPECT_TRUE(sel->durationAllowed());
    EXPECT_FALSE(sel->sequenceAllowed());
    sel->clear();

    // Copy S2, S1 of "Front" into "Back": appended in row order, "Front" unchanged.
    pick({frames[2], frames[1]});
    ASSERT_TRUE(sel->openOptions());
    // The target starts as the row the scenes come from, so a copy into another row needs
    // setCopyTarget() first.
    EXPECT_EQ(sel->copyTargetRowId(), row);
    EXPECT_EQ(sel->title(), "Edit 2 Frames");
    // The zoom is moved away from 1.0 on purpose: applying the copy has to set it back, which
    // could not be seen otherwise.
    container->read(timelineZoomProvider)->setZoom(0.5);
    sel->chooseCopy();
    sel->setCopyTarget(row2);
    sel->applyCopy();
    EXPECT_FALSE(flag->value());
    EXPECT_DOUBLE_EQ(container->read(timelineZoomProvider)->value(), 1.0);
    ASSERT_TRUE(kltest::waitFor([&] { return !page->editor()->busy(); }));
    EXPECT_EQ(db.storedFrames(row2), (std::vector<std::string>{"B0:0", "S1:1", "S2:2"}));
    EXPECT_EQ(db.storedFrames(row).size(), 4u);

    // One hold time for two scenes, in whole milliseconds as given; 0 alone is held at 1 ms
    // (see ASceneOfNoLengthIsNeitherDrawnNorPlayed).
    struct Case {
        double seconds;
        int ms;
    };
    // 0.0015 s is 1.5 ms and comes out as 1, so the fraction is cut off and not rounded up to 2.
    // 0.9 ms and 0 both end at the lowest value, 1. 24 ms stays 24 and is not moved to some
    // coarser step.
    for (auto c : {Case{2.5, 2500}, Case{0.0015, 1}, Case{0.001, 1}, Case{0.024, 24},
                   Case{0.0009, 1}, Case{0, 1}}) {
        pick({frames[0], frames[3]});
        ASSERT_TRUE(sel->openOptions());
        sel->chooseDuration();
        sel->applyDurationSeconds(c.seconds);
        sel->saveDuration();
        // Saving puts the field back to its starting text, so the next selection does not begin
        // with the time of the last one.
        EXPECT_EQ(sel->durationText(), "1.0");
        ASSERT_TRUE(kltest::waitFor([&] { return !page->editor()->busy(); }));
        // The second of the two selected scenes is read, which shows that the time went to more
        // than the first.
        EXPECT_EQ(
            db.scalar(QString("SELECT duration FROM drift_timeline_frames WHERE local_id = %1")
                          .arg(frames[3])),
            QString::number(c.ms))
            << c.seconds;
    }
    EXPECT_EQ(TimelineMultipleSelectionState::secondsText(2), "2.0");
    EXPECT_EQ(TimelineMultipleSelectionState::secondsText(2.5), "2.5");

    // Group S0 and S1 into a sequence: no more grouping or re-timing with it selected.
    pick({frames[0], frames[1]});
    ASSERT_TRUE(sel->openOptions());
    sel->groupIntoSequence();
    ASSERT_TRUE(kltest::waitFor([&] { return !page->editor()->busy(); }));
    const auto front = db.storedFrames(row);
    // The four scenes become three entries: the sequence in the place of S0 and S1, then S2 and
    // S3. The number in its name is the count of scenes it took in.
    ASSERT_EQ(front.size(), 3u);
    EXPECT_EQ(front[0], "Sequence (2):0");
    FramePtr seq = page->show()->timelineRows[0]->frames[0];
    flag->set(true);
    selections->addFrame(seq);
    EXPECT_FALSE(sel->durationAllowed());
    EXPECT_FALSE(sel->sequenceAllowed());

    // The sheet's close button keeps the selection; Delete removes it all without a question.
    ASSERT_TRUE(sel->openOptions());
    sel->chooseDuration();
    // No sheet is drawn in this test, so both halves are called by hand: closeSheet() is the
    // button, and sheetClosed() the report that the sheet has gone. Afterwards the options are
    // back on their first page.
    sel->closeSheet();
    sel->sheetClosed();
    EXPECT_EQ(sel->optionsMode(), "default");
    EXPECT_TRUE(flag->value());
    sel->deleteSelected();
    ASSERT_TRUE(kltest::waitFor([&] { return !page->editor()->busy(); }));
    // "Front" held three entries, and deleting the sequence takes one of them, so S2 and S3
    // remain.
    EXPECT_EQ(db.storedFrames(row).size(), 2u);
    EXPECT_FALSE(flag->value());
}

// Why 0 is held at 1 ms: a scene of 0 ms is drawn 0 pixels wide at every zoom (it can never be
// seen, nor tapped to be mended), and the bake gives it no frame, so its look never plays.
// One millisecond is drawn at a zoom close enough and plays.
TEST_F(TimelineSheets, ASceneOfNoLengthIsNeitherDrawnNorPlayed) {
    twoRows(); // "Front": S0..S3 at dimmer 40, 80, 120, 160
    auto page = openPage();
    const auto editor = page->editor();
    // Tells whether a dimmer level occurs anywhere in the baked show, either among the values it
    // starts with or among the later changes. The start values are bytes counted from 0 and the
    // changes name channels from 1, so bytes[0] and channel 1 are the same dimmer. Both places
    // have to be searched, as a scene at the very start may cause no change.
    const auto dimmerShown = [&](int level) {
        const auto b = bakeShow(*page->show(), {});
        for (const auto& [u, bytes] : b.initial)
            if (std::uint8_t(bytes[0]) == level) return true;
        for (const auto& f : b.frames)
            for (const auto& d : f.diffs)
                if (d.channel == 1 && d.value == level) return true;
        return false;
    };
    ASSERT_TRUE(dimmerShown(80));
    // The 0 is given straight to the editor, which stores it as it is. The step up to 1 ms belongs
    // to the sheet, which the second half of the test goes through.
    editor->updateFrameDurations({frames[1]}, 0);
    ASSERT_TRUE(kltest::waitFor([&] { return !editor->busy(); }));
    EXPECT_FALSE(dimmerShown(80)); // S1 never plays
    for (double zoom : {1.0, 0.01, 1e-6})
        EXPECT_EQ(timeline::cardWidth(1280, 0, 4000, zoom), 0.0) << zoom;

    // The sheet's Save with 0 s: 1 ms, drawn when zoomed in, and played.
    container->read(timelineMultiSelectProvider)->set(true);
    for (const auto& r : page->show()->timelineRows)
        for (const auto& f : r->frames)
            if (f->id == frames[1]) container->read(timelineSelectionsProvider)->addFrame(f);
    auto* sel = page->selectionOptions();
    // The sheet opens only with something selected, so the scene is added to the selection by hand
    // beforehand.
    ASSERT_TRUE(sel->openOptions());
    sel->chooseDuration();
    sel->applyDurationSeconds(0);
    sel->saveDuration();
    ASSERT_TRUE(kltest::waitFor([&] { return !editor->busy(); }));
    EXPECT_EQ(db.scalar(QString("SELECT duration FROM drift_timeline_frames WHERE local_id = %1")
                            .arg(frames[1])),
              "1");
    EXPECT_TRUE(dimmerShown(80));
    // A smaller zoom value means a closer view. At 0.01 a scene of 1 ms in a show of 4000 ms is at
    // least one pixel wide on 1280, where a scene of 0 ms had no width at all.
    EXPECT_GE(timeline::cardWidth(1280, 1, 4000, 0.01), 1.0);
}

// Runs the selection with clicks on the drawn page only: a first round deletes two scenes, and a
// second gives the other two a hold time through the number pad.
TEST_F(TimelineSheets, TheSelectionBarAndItsSheetAreDrivenByTheMouse) {
    twoRows();
    auto page = openPage();
    kltest::PageView view("qrc:/Pages/Show/Timeline/TimelinePage.qml", page.get(), container.get());
    ASSERT_NE(view.page, nullptr);
    KLDialogHost::install(&view.window, &view.engine);
    container->read(timelineMultiSelectProvider)->set(true);
    kltest::waitFor([] { return false; }, 100);
    for (int id : {frames[0], frames[1]}) {
        auto* card = find(view.page, QStringLiteral("scene-%1").arg(id));
        ASSERT_NE(card, nullptr);
        // In selection mode a tap on a scene adds it to the selection. The count below checks that
        // both taps arrived.
        QTest::mouseClick(&view.window, Qt::LeftButton, {}, centre(card));
        QCoreApplication::processEvents();
    }
    EXPECT_EQ(page->selectionOptions()->count(), 2);
    auto* edit = find(view.page, "editSelectionsButton");
    ASSERT_NE(edit, nullptr);
    QTest::mouseClick(&view.window, Qt::LeftButton, {}, centre(edit));
    QQuickItem* sheet = nullptr;
    // The clock of the test does not run by itself, so each try moves it on by 50 ms. Without this
    // the delay before the sheet opens would never pass, however long the wait.
    ASSERT_TRUE(kltest::waitFor([&] {
        vc->advance(50ms); // the sheet opens 350 ms after the tap
        // The sheet is searched for from the window's content item, because it lies beside the
        // page and not inside it.
        sheet = find(view.window.contentItem(), "multipleSelectionSheet");
        return sheet != nullptr;
    }));
    grab(view, "kelvora_timeline_selection_sheet.png");
    auto* del = find(sheet, "deleteFramesOption");
    ASSERT_NE(del, nullptr);
    QTest::mouseClick(&view.window, Qt::LeftButton, {}, centre(del));
    ASSERT_TRUE(kltest::waitFor([&] { return !page->editor()->busy(); }));
    // The scenes left are numbered as the screen shows them.
    EXPECT_EQ(db.storedFrames(row), (std::vector<std::string>{"S2:0", "S3:1"}));
    EXPECT_FALSE(page->multiSelect());

    // A hold time typed on the pad: 0 s keeps the two scenes at 1 ms.
    container->read(timelineMultiSelectProvider)->set(true);
    kltest::waitFor([] { return false; }, 100);
    for (int id : {frames[2], frames[3]}) {
        auto* card = find(view.page, QStringLiteral("scene-%1").arg(id));
        ASSERT_NE(card, nullptr);
        QTest::mouseClick(&view.window, Qt::LeftButton, {}, centre(card));
        QCoreApplication::processEvents();
    }
    ASSERT_EQ(page->selectionOptions()->count(), 2);
    QTest::mouseClick(&view.window, Qt::LeftButton, {}, centre(edit));
    // The name alone could match a sheet of the first round that is still in the tree, so the
    // sheet found also has to be visible.
    ASSERT_TRUE(kltest::waitFor([&] {
        vc->advance(50ms);
        sheet = find(view.window.contentItem(), "multipleSelectionSheet");
        return sheet != nullptr && sheet->isVisible();
    }));
    kltest::waitFor([] { return false; }, 100);
    QTest::mouseClick(&view.window, Qt::LeftButton, {}, centre(find(sheet, "editDurationOption")));
    QCoreApplication::processEvents();
    kltest::waitFor([] { return false; }, 100);
    QTest::mouseClick(&view.window, Qt::LeftButton, {}, centre(find(sheet, "holdTimeField")));
    QQuickItem* pad = nullptr;
    // The pad has to have a height as well: while it has none, its keys have no usable position to
    // click.
    ASSERT_TRUE(kltest::waitFor([&] {
        vc->advance(50ms);
        pad = find(view.window.contentItem(), "numberPad");
        return pad != nullptr && pad->isVisible() && pad->height() > 0;
    }));
    // The pad needs to come to rest, since the positions of its keys are taken at the moment of
    // each click.
    kltest::waitFor([] { return false; }, 300);
    EXPECT_EQ(find(pad, "pad-title")->property("text").toString(), "Set Frame Time");
    QTest::mouseClick(&view.window, Qt::LeftButton, {}, centre(find(pad, "key-0")));
    QTest::mouseClick(&view.window, Qt::LeftButton, {}, centre(find(pad, "pad-apply")));
    QCoreApplication::processEvents();
    // The sheet shows the 0 as typed. It turns into 1 ms only when it is saved, as the stored
    // values at the end show.
    EXPECT_EQ(page->selectionOptions()->durationText(), "0.0");
    // Save is pressed only after the pad has gone, as a click made earlier could land on the pad
    // and not on the sheet.
    ASSERT_TRUE(kltest::waitFor([&] {
        vc->advance(50ms);
        return !find(view.window.contentItem(), "numberPad");
    }));
    kltest::waitFor([] { return false; }, 300);
    QTest::mouseClick(&view.window, Qt::LeftButton, {}, centre(find(sheet, "saveDurationButton")));
    ASSERT_TRUE(kltest::waitFor([&] { return !page->editor()->busy(); }));
    for (int id : {frames[2], frames[3]})
        EXPECT_EQ(
            db.scalar(
                QString("SELECT duration FROM drift_timeline_frames WHERE local_id = %1").arg(id)),
            "1");
}

// ---- the show and row sheets ----

TEST_F(TimelineSheets, TheCoverageRuleWalksTheFixturesInOrder) {
    const Mac paired = Mac::fromString("0A:1B:2C:3D:4E:5F");
    // Makes a fixture that differs in two things only: its universe, which may be missing, and
    // whether a device is paired with it.
    const auto fx = [&](std::optional<int> u, bool isPaired) {
        auto f = std::make_shared<Fixture>(1, "F", std::nullopt, QString(), u, 1, std::nullopt,
                                           std::vector<FixtureProfile>{}, nullptr);
        if (isPaired) f->deviceMac = paired;
        return f;
    };
    // Only universe 1 is reported by a node, so each fixture on another universe is without a
    // route.
    std::vector<UniverseRouteInfo> routes{{.uni = 1, .nodeName = "Stage"}};
    struct Case {
        std::vector<FixturePtr> fixtures;
        FixtureCoverage expected;
    };
    // A fixture on universe 1 is covered, paired or not. On universe 2 a pairing softens the
    // result to a warning, and without one it is an error. A fixture without a universe is an
    // error even when paired. The worst result counts: the warning of fx(2, true) gives way to the
    // error of fx(3, false) behind it, and a list without fixtures is in order.
    const std::vector<Case> cases{
        {{}, FixtureCoverage::ok},
        {{fx(1, false), fx(1, true)}, FixtureCoverage::ok},
        {{fx(1, false), fx(std::nullopt, false)}, FixtureCoverage::error},
        {{fx(2, true)}, FixtureCoverage::warn},
        {{fx(2, true), fx(3, false)}, FixtureCoverage::error},
        {{fx(2, false), fx(std::nullopt, true)}, FixtureCoverage::error},
    };
    for (std::size_t i = 0; i < cases.size(); ++i)
        EXPECT_EQ(fixturesCoverage(cases[i].fixtures, routes), cases[i].expected) << i;
}

TEST_F(TimelineSheets, TheRowSheetClearsAndDeletesRowsAndTheShowSheetConverts) {
    twoRows();
    // As if uploaded once: their deletions go to the outbox.
    for (int f : frames)
        kltest::await(db.cache->timelineFrameRepo->attachServerId(f, 700 + f));
    kltest::await(db.cache->timelineRowRepo->attachServerId(row2, 901));
    std::vector<int> blackedOut;
    int conversions = 0;
    bool failNext = false;
    TimelineSheetServices s;
    s.toast = toastSink();
    s.online = [] { return false; };
    s.blackoutUniverse = [&](int u) { blackedOut.push_back(u); };
    // Answers with a future that is already finished, holding either a file name or an exception
    // as `failNext` says. The promise has to be finished before it goes out of scope, because one
    // destroyed unfinished cancels its future.
    s.convertToRecording = [&](const ShowData&) {
        ++conversions;
        QPromise<QString> p;
        p.start();
        if (failNext)
            p.setException(std::make_exception_ptr(std::runtime_error("disk full")));
        else
            p.addResult("Show_1.opf");
        p.finish();
        return p.future();
    };
    auto page = openPage(s);
    auto* sheets = page->sheets();
    EXPECT_TRUE(sheets->buttonShown());
    // The fixture is unpaired on universe 1, which no node reports.
    EXPECT_EQ(sheets->coverage(), "error");
    EXPECT_EQ(sheets->rowName(row2), "Back");

    sheets->blackoutAll();
    // The universe comes twice because both rows hold the same fixture: the call goes out once for
    // each row, and repeated universes are not merged.
    EXPECT_EQ(blackedOut, (std::vector<int>{1, 1}));
    blackedOut.clear();
    sheets->blackoutRow(row2);
    EXPECT_EQ(blackedOut, (std::vector<int>{1}));

    bool finished = false;
    bool ok = false;
    QObject::connect(sheets, &TimelineSheetsState::recordingFinished, [&](bool r) {
        finished = true;
        ok = r;
    });
    sheets->generateRecording();
    ASSERT_TRUE(kltest::waitFor([&] { return finished; }));
    EXPECT_TRUE(ok);
    EXPECT_EQ(toasts.back().text, "Recording Created");
    // Reset before the second run; otherwise the wait below would end at once on the result of the
    // first.
    finished = false;
    failNext = true;
    sheets->generateRecording();
    ASSERT_TRUE(kltest::waitFor([&] { return finished; }));
    EXPECT_FALSE(ok);
    // The text of the exception is added to the message, so a failure in the conversion reaches
    // the user with its cause.
    EXPECT_EQ(toasts.back().text, "Could not create the recording. disk full");
    EXPECT_EQ(conversions, 2);

    sheets->clearRow(row);
    ASSERT_TRUE(kltest::waitFor([&] { return !page->editor()->busy(); }));
    // Clearing takes the scenes only and leaves the row. Deleting, tried next on the other row,
    // removes the row itself from its table.
    EXPECT_TRUE(db.storedFrames(row).empty());
    EXPECT_TRUE(has(outbox(), "timeline_frame:delete"));
    sheets->deleteRow(row2);
    ASSERT_TRUE(kltest::waitFor([&] { return !page->editor()->busy(); }));
    EXPECT_EQ(
        db.scalar(
            QString("SELECT count(*) FROM drift_timeline_rows WHERE local_id = %1").arg(row2)),
        "0");
    EXPECT_TRUE(has(outbox(), "timeline_row:delete"));
}

TEST_F(TimelineSheets, TheShowSheetOpensFromTheHeader) {
    twoRows();
    TimelineSheetServices s;
    s.online = [] { return true; };
    auto page = openPage(s);
    kltest::PageView view("qrc:/Pages/Show/Timeline/TimelinePage.qml", page.get(), container.get());
    ASSERT_NE(view.page, nullptr);
    KLDialogHost::install(&view.window, &view.engine);
    kltest::waitFor([] { return false; }, 100);
    auto* button = find(view.page, "showSheetButton");
    ASSERT_NE(button, nullptr);
    QTest::mouseClick(&view.window, Qt::LeftButton, {}, centre(button));
    QQuickItem* sheet = nullptr;
    ASSERT_TRUE(kltest::waitFor([&] {
        vc->advance(50ms); // the sheet opens 350 ms after the tap
        sheet = find(view.window.contentItem(), "showOptionsSheet");
        return sheet != nullptr;
    }));
    grab(view, "kelvora_timeline_show_sheet.png");
    // The mode is on when the page opens, so one tap on this line switches it off. The tap also
    // closes the sheet, which the next step waits for.
    auto* drag = find(sheet, "dragModeLine");
    ASSERT_NE(drag, nullptr);
    QTest::mouseClick(&view.window, Qt::LeftButton, {}, centre(drag));
    EXPECT_FALSE(page->dragMode());

    // The row's gear: its sheet, "Clear Scenes", then the question; "Yep" empties the row.
    QQuickItem* gear = nullptr;
    // The test counts on the first button of this name being the one of "Front", since it is that
    // row which has to be empty at the end.
    ASSERT_TRUE(kltest::waitFor([&] {
        gear = find(view.page, "rowSheetButton");
        return gear && !find(view.window.contentItem(), "showOptionsSheet");
    }));
    QTest::mouseClick(&view.window, Qt::LeftButton, {}, centre(gear));
    QQuickItem* rowSheet = nullptr;
    ASSERT_TRUE(kltest::waitFor([&] {
        vc->advance(50ms);
        rowSheet = find(view.window.contentItem(), "rowOptionsSheet");
        return rowSheet != nullptr;
    }));
    grab(view, "kelvora_timeline_row_sheet.png");
    auto* clear = find(rowSheet, "clearRowLine");
    ASSERT_NE(clear, nullptr);
    QTest::mouseClick(&view.window, Qt::LeftButton, {}, centre(clear));
    // This is the host installed on the window above, found through the page. The question is its
    // topmost dialog, known by its title.
    KLDialogHost* host = KLDialogHost::forContext(view.page);
    ASSERT_NE(host, nullptr);
    ASSERT_TRUE(
        kltest::waitFor([&] { return host->top() && host->top()->title() == "Tabula Rasa"; }));
    EXPECT_TRUE(db.storedFrames(row).size() == 4u); // nothing before the answer
    host->top()->pressAction();
    // The row being empty is checked together with the editor being idle, so the test does not end
    // while the deletion is still being written.
    ASSERT_TRUE(
        kltest::waitFor([&] { return !page->editor()->busy() && db.storedFrames(row).empty(); }));
}

// ---- the device sync list ----

TEST_F(TimelineSheets, TheDeviceSyncListNamesWhatCoversEachFixture) {
    twoRows();
    std::vector<std::pair<int, int>> opened;
    DeviceSyncServices s;
    // Only notes what was to be opened and returns a future that is already finished, so the list
    // does not wait for a page.
    s.openFixture = [&](int fixture, int patch) {
        opened.emplace_back(fixture, patch);
        return QtFuture::makeReadyFuture();
    };
    // Without a list of its own the state collects the fixtures from the rows of the show.
    TimelineDeviceSyncListState list(*container, db.showId, std::nullopt, s);
    ASSERT_TRUE(kltest::waitFor([&] { return list.lines().size() == 1; }));
    // Both rows hold the one fixture: listed once.
    const QVariantMap line = list.lines()[0].toMap();
    EXPECT_EQ(line.value("title").toString(), "Dim → Universe 1");
    EXPECT_EQ(line.value("subtitle").toString(), "No device found on universe 1.");
    EXPECT_EQ(list.statusText(), "Missing Device on Universe");

    kltest::PageView view("qrc:/Pages/Show/Timeline/TimelineDeviceSyncList.qml", &list,
                          container.get());
    ASSERT_NE(view.page, nullptr);
    grab(view, "kelvora_device_sync_list.png");
    kltest::expectClearOfMenuBubble(view.window);
    auto* go = find(view.page, "goToFixtureButton");
    ASSERT_NE(go, nullptr);
    QTest::mouseClick(&view.window, Qt::LeftButton, {}, centre(go));
    ASSERT_EQ(opened.size(), 1u);
    // The button passes on the fixture together with the patch it belongs to, in this order.
    EXPECT_EQ(opened[0], std::make_pair(db.fixtureId, db.patchId));

    // A given list is used as it is, without its empty entries; a fixture without a universe.
    auto loose = std::make_shared<Fixture>(9, "Loose", std::nullopt, QString(), std::nullopt, 1,
                                           std::nullopt, std::vector<FixtureProfile>{}, nullptr);
    TimelineDeviceSyncListState given(*container, db.showId,
                                      std::vector<FixturePtr>{nullptr, loose}, {});
    ASSERT_EQ(given.lines().size(), 1);
    EXPECT_EQ(given.lines()[0].toMap().value("subtitle").toString(),
              "No universe assigned to this fixture.");
}

// ---- the recording file ----

TEST_F(TimelineSheets, TheRecordingFileHasTheNodeLayout) {
    ShowRecording r;
    // The values are chosen to show the layout: a name longer than its field, a total time with
    // four different bytes, and levels that do not fit in one byte.
    r.fileName = QString(70, 'a');
    r.frameCount = 2;
    r.totalTime = 0x01020304;
    r.initialDelay = 5;
    r.startValues = std::vector<int>(512, 7);
    RecordingFrame full;
    full.fullFrame = true;
    full.fileTime = 40;
    full.values = std::vector<int>(512, 300); // low 8 bits
    RecordingFrame diff;
    diff.fileTime = 13;
    diff.differenceCount = 1;
    diff.differences = {{512, 255}};
    r.frames = {full, diff};
    const QByteArray b = nodeRecordingFileBytes(r);
    // The parts are 84 bytes of header with the name in its last 64, 512 start values, the full
    // frame, the difference frame and the closing text. The full frame is 4 + 4 + 2 bytes before
    // its 512 values, and the difference frame the same 10 bytes and 4 for its one change. That
    // makes 1148 in all, and the offsets checked below follow from it.
    EXPECT_EQ(b.size(), 84 + 512 + 522 + 14 + 16);
    EXPECT_EQ(b.left(8), QByteArray("Zazezevu"));
    EXPECT_EQ(b.mid(8, 4), QByteArray("\x02\x00\x00\x00", 4));
    // Numbers are written with the lowest byte first: 0x01020304 becomes 04 03 02 01. The length
    // is given with the expected bytes because zero bytes would otherwise end the text early.
    EXPECT_EQ(b.mid(12, 4), QByteArray("\x04\x03\x02\x01", 4));
    EXPECT_EQ(b.mid(20, 64), QByteArray(64, 'a')); // cut to 64 bytes
    EXPECT_EQ(b.at(84), 7);
    // The first frame begins at 84 + 512 = 596. After the tag comes its time, 40 as 28 00 00 00,
    // and then FF FF where a difference frame has its count, which marks all 512 values as
    // following.
    EXPECT_EQ(b.mid(596, 10), QByteArray("Fram\x28\x00\x00\x00\xff\xff", 10));
    // Only the low byte is kept, so 300 is written as 300 - 256 = 44.
    EXPECT_EQ(uchar(b.at(606)), 300 & 0xFF);
    // The second frame begins at 596 + 522 = 1118. Its time is 13 and its count 1; the change
    // follows as channel 512, written 00 02 and still counted from 1, then the value 255 and a
    // zero byte.
    EXPECT_EQ(b.mid(1118, 14), QByteArray("Fram\x0d\x00\x00\x00\x01\x00\x00\x02\xff\x00", 14));
    EXPECT_EQ(b.right(16), QByteArray("This is the end."));
    ShowRecording empty;
    // A recording without any values still gets its 512 start bytes: 84 + 512 + 16 = 612.
    EXPECT_EQ(nodeRecordingFileBytes(empty).size(), 612);
}

} // namespace

namespace {

// The routes open their pages over the request they were pushed with; a page that goes away
// unanswered answers nothing, once.
TEST_F(TimelineSheets, TheRoutesOpenOverTheirRequests) {
    twoRows();
    int answers = 0;
    std::optional<EffectPresetPtr> answer;
    auto* create = new PresetCreateRequest;
    create->defaultName = "Fade";
    create->onResult = [&](std::optional<EffectPresetPtr> p) {
        ++answers;
        answer = p;
    };
    {
        // The request is passed as a plain QObject pointer in the route's properties. The session
        // in the page makes the page state from it and takes the request over, so the test does
        // not delete it.
        kltest::PageView route("qrc:/Pages/Show/PresetCategoryRoute.qml",
                               QVariantMap{{"request", QVariant::fromValue<QObject*>(create)}},
                               container.get());
        ASSERT_NE(route.page, nullptr);
        auto* session = route.page->findChild<PresetCategorySession*>();
        ASSERT_NE(session, nullptr);
        ASSERT_NE(session->pageState(), nullptr);
        EXPECT_TRUE(session->pageState()->saveMode());
        EXPECT_EQ(session->pageState()->categoryName(), ""); // not the colour editor
    }
    // The view has gone with the end of the block above, and only then can the answer be counted.
    // It comes exactly once, and it may be either no value or a null preset.
    EXPECT_EQ(answers, 1);
    EXPECT_FALSE(answer.has_value() && *answer);

    // The second route is given only the show's id, and its session makes the list from the stored
    // rows. Both rows share one fixture, so one line is expected.
    kltest::PageView sync("qrc:/Pages/Show/DeviceSyncRoute.qml", QVariantMap{{"showId", db.showId}},
                          container.get());
    ASSERT_NE(sync.page, nullptr);
    auto* session = sync.page->findChild<DeviceSyncSession*>();
    ASSERT_NE(session, nullptr);
    ASSERT_NE(session->pageState(), nullptr);
    EXPECT_TRUE(kltest::waitFor([&] { return session->pageState()->lines().size() == 1; }));
}

} // namespace
