// The scene editors: the frame's rules with its dialogs answered by the test (opening texts,
// validation, preset links, "Detach from preset?" on both save roads, a preset stored before the
// page closes), the sliders body's channels, and the editors on a show stored in a real SQLite
// file with the application's DMX output and a fake node on loopback: the scene sheet opens an
// editor, a real drag reaches the node through the editor layer, "Save Frame" stores the scene
// and "Nope" leaves the show as it was. Each editor is drawn offscreen at 1280x720 and grabbed to
// a PNG file in the working directory.
#include "Controllers/Helpers/show_hydration_helpers.h"
#include "Pages/Show/Building_Block_Forms/scene_editor_forms.h"
#include "Pages/Show/Building_Block_Forms/scene_editor_session.h"
#include "Pages/Show/Building_Block_Forms/timeline_form_wrapper.h"
#include "Pages/Show/Timeline/timeline_building_blocks_category_list.h"
#include "Pages/Show/single_show_page.h"
#include "Pages/Show/timeline_sessions.h"
#include "Providers/actions/show_action_providers.h"
#include "Providers/auth_provider.h"
#include "Providers/network/fixture_dmx_service.h"
#include "Providers/repos/database_provider.h"
#include "Providers/views/show_editor_providers.h"
#include "Providers/views/timeline_editor.h"
#include "Views/Widgets/Timeline/dmx_slider.h"
#include "Views/Widgets/kl_dialogs.h"

#include <QImage>
#include <QPromise>
#include <QTest>
#include <gtest/gtest.h>

#include "Controllers/Helpers/show_editing_support.h"
#include "Providers/views/show_playback_test_support.h"
#include "support/page_view.h"

using namespace kl;
using namespace std::chrono_literals;

namespace {

// What the frame asked and told, with the dialogs left for the test to answer.
struct FrameProbe {
    std::vector<QString> toasts;
    std::vector<FormQuestion> questions;
    bool closed = false;
    std::optional<TimelineFrameData> answer;
    std::vector<PresetCreateRequest*> presetPages;
    std::vector<EffectPreset> stored;
    // The store's answer to the next preset write; none: it answers at once.
    std::optional<QPromise<void>> pendingStore;

    TimelineFormServices services() {
        TimelineFormServices s;
        s.toast = [this](const QString& t) { toasts.push_back(t); };
        s.close = [this](std::optional<TimelineFrameData> f) {
            closed = true;
            answer = std::move(f);
        };
        s.ask = [this](FormQuestion q) { questions.push_back(std::move(q)); };
        s.openHoldPad = [](double, std::function<void(double)> apply) { apply(2.5); };
        s.openCreatePreset = [this](PresetCreateRequest* r) {
            presetPages.push_back(r);
            return true;
        };
        s.upsertPreset = [this](const EffectPreset& p) -> QFuture<void> {
            stored.push_back(p);
            if (pendingStore) return pendingStore->future();
            return QtFuture::makeReadyFuture();
        };
        return s;
    }
    // Answers the last question; "Yep" returns whether the dialog may close.
    bool reply(bool yes) {
        FormQuestion q = questions.back();
        if (yes) return q.onYes ? q.onYes() : true;
        if (q.onNo) q.onNo();
        return true;
    }
    ~FrameProbe() {
        for (auto* r : presetPages)
            delete r;
    }
};

FramePtr sceneFrame(int id, const QString& name, int duration,
                    std::optional<int> sourcePresetId = std::nullopt) {
    auto e = Effect::make(10 + id, name, QStringLiteral("sliders"),
                          ChannelUpdates{{QStringLiteral("dimmer"), 7}}, duration);
    auto f = std::make_shared<TimelineFrameData>(id, name, e, false, 2, duration);
    f->sourcePresetId = sourcePresetId;
    return f;
}

TimelineFormConfig config(FramePtr frame = nullptr, EffectPresetPtr preset = nullptr,
                          int frameTime = 1000) {
    TimelineFormConfig c;
    c.frame = frame;
    c.existingBlock = preset;
    c.defaultFrameTimeMs = frameTime;
    c.createTimelineItem = [frame](const QString& name, int ms) {
        auto f = std::make_shared<TimelineFrameData>(frame ? frame->id : 0, name, Effect::make(),
                                                     false, 0, ms);
        return f;
    };
    c.createPreset = [preset](const QString& category, const QString& name, int ms) {
        return std::make_shared<EffectPreset>(preset ? preset->id : 0, name, category,
                                              Effect::make(), QString(), ms);
    };
    return c;
}

} // namespace

// ---- the frame ----

TEST(SceneEditorFrame, OpensWithTheNameAndHoldTimeOfItsMode) {
    FrameProbe p;
    struct Case {
        const char* what;
        FramePtr frame;
        EffectPresetPtr preset;
        int frameTime;
        QString name;
        QString hold;
    };
    auto unnamedPreset = std::make_shared<EffectPreset>(4, "", "Looks", Effect::make(), "", 9000);
    const Case cases[] = {
        {"new scene", nullptr, nullptr, 500, "New Scene", "0.5"},
        {"frame of length 0", sceneFrame(1, "Intro", 0), nullptr, 500, "Intro", "1.0"},
        {"unnamed frame", sceneFrame(1, "", 2500), nullptr, 500, "New Scene", "2.5"},
        // The preset's own length is not used.
        {"unnamed preset", nullptr, unnamedPreset, 1234, "New Scene", "1.234"},
    };
    for (const auto& c : cases) {
        TimelineFormWrapperState frame(config(c.frame, c.preset, c.frameTime), p.services());
        EXPECT_EQ(frame.nameText(), c.name) << c.what;
        EXPECT_EQ(frame.holdText(), c.hold) << c.what;
    }
    // A hold time the body imposes wins, and follows the body.
    auto imposed = config();
    imposed.holdTimeMs = 3000;
    TimelineFormWrapperState frame(imposed, p.services());
    EXPECT_EQ(frame.holdText(), "3.0");
    frame.setHoldTimeMs(4500);
    EXPECT_EQ(frame.holdText(), "4.5");
}

TEST(SceneEditorFrame, HoldTimesAreSecondsShownShortestAndSavedAsTruncatedMs) {
    const std::pair<double, const char*> texts[] = {
        {1, "1.0"}, {2.5, "2.5"}, {1.234, "1.234"}, {0.025, "0.025"}, {120, "120.0"}};
    for (const auto& [s, t] : texts)
        EXPECT_EQ(holdSecondsText(s), t) << s;
    EXPECT_EQ(holdMsFromSeconds(1.005), 1004);
    EXPECT_EQ(holdMsFromSeconds(0.5), 500);
}

TEST(SceneEditorFrame, AnInvalidFormSavesNothingAndSpacesAreAName) {
    FrameProbe p;
    TimelineFormWrapperState frame(config(), p.services());
    frame.setNameText("");
    frame.saveFrame();
    EXPECT_EQ(frame.nameError(), "No");
    EXPECT_FALSE(p.closed);
    EXPECT_TRUE(p.questions.empty());

    frame.setNameText("   ");
    frame.holdTapped(); // the pad answers 2.5 s
    EXPECT_EQ(frame.holdText(), "2.5");
    EXPECT_TRUE(frame.edited());
    frame.saveFrame();
    ASSERT_TRUE(p.closed);
    ASSERT_TRUE(p.answer);
    EXPECT_EQ(p.answer->name, "   ");
    EXPECT_EQ(p.answer->duration, 2500);
}

TEST(SceneEditorFrame, APresetCreatedHereLinksTheSavedFrame) {
    // The store links an edited frame to the preset made from it; the saved frame keeps that
    // link, and one placed from another preset is not asked to detach from that one any more.
    for (const bool existing : {false, true}) {
        FrameProbe p;
        TimelineFormWrapperState frame(config(existing ? sceneFrame(5, "S", 1000, 9) : nullptr),
                                       p.services());
        EXPECT_EQ(frame.presetIcon(), "preset");
        frame.saveAsPreset();
        ASSERT_EQ(p.presetPages.size(), 1u);
        EXPECT_EQ(p.presetPages[0]->sourceFrameId, existing ? std::optional<int>(5) : std::nullopt);
        auto stored = std::make_shared<EffectPreset>(42, "S", "Looks", Effect::make());
        p.presetPages[0]->finish(stored);
        EXPECT_EQ(p.toasts.back(), "Nice! Saved this as a preset.");
        EXPECT_EQ(frame.presetIcon(), "preset-selected");
        EXPECT_FALSE(p.closed);
        frame.saveFrame();
        EXPECT_TRUE(p.questions.empty()) << existing;
        ASSERT_TRUE(p.answer);
        EXPECT_EQ(p.answer->sourcePresetId, std::optional<int>(42)) << existing;
    }
}

TEST(SceneEditorFrame, BothSaveRoadsAskBeforeAFrameLeavesItsPreset) {
    // "Save Frame": "Cancel" keeps the page open, "Save & Detach" closes it.
    {
        FrameProbe p;
        TimelineFormWrapperState frame(config(sceneFrame(5, "S", 1000, 9)), p.services());
        frame.saveFrame();
        ASSERT_EQ(p.questions.size(), 1u);
        EXPECT_EQ(p.questions[0].title, "Detach from preset?");
        EXPECT_EQ(p.questions[0].yesLabel, "Save & Detach");
        p.reply(false);
        EXPECT_FALSE(p.closed);
        frame.saveFrame();
        p.reply(true);
        ASSERT_TRUE(p.closed);
        ASSERT_TRUE(p.answer);
        EXPECT_FALSE(p.answer->sourcePresetId);
    }
    // Leaving with changes: "Yep" asks the same question before anything is returned.
    {
        FrameProbe p;
        TimelineFormWrapperState frame(config(sceneFrame(5, "S", 1000, 9)), p.services());
        frame.nameTapped();
        frame.back();
        ASSERT_EQ(p.questions.size(), 1u);
        EXPECT_EQ(p.questions[0].title, "Save?");
        EXPECT_EQ(p.questions[0].yesLabel, "Yep");
        EXPECT_EQ(p.questions[0].noLabel, "Nope");
        EXPECT_TRUE(p.reply(true));
        EXPECT_FALSE(p.closed);
        ASSERT_EQ(p.questions.size(), 2u);
        EXPECT_EQ(p.questions[1].title, "Detach from preset?");
        p.reply(false);
        EXPECT_FALSE(p.closed);
    }
}

TEST(SceneEditorFrame, LeavingAsksOnlyAfterChangesAndNopeReturnsNothing) {
    FrameProbe p;
    TimelineFormWrapperState untouched(config(), p.services());
    untouched.back();
    EXPECT_TRUE(p.questions.empty());
    EXPECT_TRUE(p.closed);
    EXPECT_FALSE(p.answer);

    FrameProbe q;
    TimelineFormWrapperState frame(config(), q.services());
    frame.setBodyEdited(true);
    frame.back();
    ASSERT_EQ(q.questions.size(), 1u);
    // "Yep" on an invalid form keeps the dialog up.
    frame.setNameText("");
    EXPECT_FALSE(q.reply(true));
    EXPECT_FALSE(q.closed);
    q.reply(false);
    EXPECT_TRUE(q.closed);
    EXPECT_FALSE(q.answer);
}

TEST(SceneEditorFrame, SavePresetWaitsForTheStoreAndStaysOpenWhenItFails) {
    auto preset = std::make_shared<EffectPreset>(4, "Warm", "Looks", Effect::make());
    // Stored: the page closes only once the store has answered.
    {
        FrameProbe p;
        p.pendingStore.emplace();
        p.pendingStore->start();
        TimelineFormWrapperState frame(config(nullptr, preset), p.services());
        EXPECT_EQ(frame.mode(), "preset");
        frame.updatePreset();
        ASSERT_EQ(p.stored.size(), 1u);
        EXPECT_EQ(p.stored[0].category, "Looks");
        EXPECT_EQ(p.stored[0].id, 4);
        EXPECT_TRUE(frame.saving());
        frame.updatePreset(); // a second tap while it is stored does nothing
        EXPECT_EQ(p.stored.size(), 1u);
        EXPECT_FALSE(p.closed);
        EXPECT_TRUE(p.toasts.empty());
        p.pendingStore->finish();
        ASSERT_TRUE(kltest::waitFor([&] { return p.closed; }));
        EXPECT_EQ(p.toasts, std::vector<QString>{"Preset updated."});
        EXPECT_FALSE(p.answer);
    }
    // Failed: an error, the page and its values stay.
    {
        FrameProbe p;
        p.pendingStore.emplace();
        p.pendingStore->start();
        TimelineFormWrapperState frame(config(nullptr, preset), p.services());
        frame.updatePreset();
        p.pendingStore->setException(std::make_exception_ptr(std::runtime_error("disk full")));
        p.pendingStore->finish();
        ASSERT_TRUE(kltest::waitFor([&] { return !frame.saving(); }));
        EXPECT_FALSE(p.closed);
        ASSERT_EQ(p.toasts.size(), 1u);
        EXPECT_TRUE(p.toasts[0].contains("disk full"));
        EXPECT_EQ(frame.nameText(), "Warm");
    }
}

TEST(SceneEditorFrame, LeavingAPresetWithYepStoresThePreset) {
    auto preset = std::make_shared<EffectPreset>(4, "Warm", "Looks", Effect::make());
    FrameProbe p;
    TimelineFormWrapperState frame(config(nullptr, preset), p.services());
    frame.nameTapped();
    frame.setNameText("Warmer");
    frame.back();
    ASSERT_EQ(p.questions.size(), 1u);
    p.reply(true);
    ASSERT_EQ(p.stored.size(), 1u);
    EXPECT_EQ(p.stored[0].name, "Warmer");
    ASSERT_TRUE(kltest::waitFor([&] { return p.closed; }));
    EXPECT_EQ(p.toasts.back(), "Preset updated.");
}

// ---- the DMX value slider ----

TEST(DmxValueSlider, ColourByLabelDarkThumbAndValueText) {
    const std::pair<const char*, QColor> labels[] = {
        {"Cell 1 Red", dmxSliderColor("red")},
        {"Warm White", dmxSliderColor("white")},
        {"Amber Blue", dmxSliderColor("blue")},
        {"Strobe", dmxSliderColor("")},
    };
    for (const auto& [label, colour] : labels)
        EXPECT_EQ(dmxSliderColor(label), colour) << label;
    EXPECT_NE(dmxSliderColor("red"), dmxSliderColor("blue"));
    EXPECT_EQ(dmxSliderDarken(QColor(40, 30, 49)), QColor(0, 0, 0));
    EXPECT_EQ(dmxSliderDarken(QColor(250, 100, 60)), QColor(200, 50, 10));
    EXPECT_EQ(dmxSliderText(127.6), "128");
    EXPECT_DOUBLE_EQ(dmxSliderValueAt(0, 200), 255.0);
    EXPECT_DOUBLE_EQ(dmxSliderValueAt(200, 200), 0.0);
    // The colour is chosen once.
    DMXSliderState s;
    s.setLabel("Red");
    s.setLabel("Blue");
    EXPECT_EQ(s.color(), dmxSliderColor("red"));
}

// ---- the sliders body ----

namespace {

// One profile with the channels in order from `start`.
FixturePtr fixture(int id, const QString& name, int universe, int start,
                   const QStringList& channels, const QString& colourMode = {}) {
    std::vector<FixtureProfileChannel> ch;
    for (int i = 0; i < channels.size(); ++i) {
        FixtureProfileChannel c;
        c.name = channels[i];
        c.channelNumber = i + 1;
        c.setDMXAddress(start);
        ch.push_back(c);
    }
    return std::make_shared<Fixture>(id, name, std::nullopt, "Acme", universe, start,
                                     FixtureProfile(id, "Mode A", ch, 0, colourMode),
                                     std::vector<FixtureProfile>{}, nullptr);
}

QStringList faderKeys(const SlidersEditorBody& body) {
    QStringList out;
    auto* m = body.channels();
    for (int i = 0; i < m->rowCount(); ++i)
        out << m->data(m->index(i, 0), Qt::UserRole + 1).toString();
    return out;
}

QString updatesText(const ChannelUpdates& updates) {
    QStringList out;
    for (const auto& u : updates)
        out << u.channelName + "=" + QString::number(u.value);
    return out.join(',');
}

} // namespace

TEST(SlidersBody, TheFixturesChannelsComeFirstAndSceneOnlyChannelsKeepAFader) {
    SlidersEditorBody body(nullptr);
    const Effect scene(1, "S", "sliders", {{"Red", 120}, {"strobe", 33}}, 1000);
    body.openFrame({fixture(1, "A", 1, 1, {"red", "green"})}, scene);
    EXPECT_EQ(faderKeys(body), (QStringList{"red", "green", "strobe"}));
    auto* m = body.channels();
    const QVariantMap red = static_cast<FaderRowsModel*>(m)->get(0);
    EXPECT_EQ(red.value("name").toString(), "Red");
    EXPECT_TRUE(red.value("included").toBool());
    EXPECT_DOUBLE_EQ(red.value("value").toDouble(), 120);
    EXPECT_FALSE(static_cast<FaderRowsModel*>(m)->get(1).value("included").toBool());
    // Saved unchanged: the scene's channels under their keys.
    EXPECT_EQ(updatesText(body.sceneUpdates()), "red=120,strobe=33");
    EXPECT_FALSE(body.edited());
}

TEST(SlidersBody, FadersIncludeTheirChannelAndTheSwitchTakesItOut) {
    SlidersEditorBody body(nullptr);
    // "Dimmer" and "dimmer " are one fader.
    body.openNew({fixture(1, "A", 1, 1, {"Dimmer", "Red"}), fixture(2, "B", 1, 5, {"dimmer "})});
    EXPECT_EQ(faderKeys(body), (QStringList{"dimmer", "red"}));
    EXPECT_TRUE(body.sceneUpdates().empty());
    body.moveFader(1, 99.6);
    body.moveFader(0, 10);
    EXPECT_EQ(updatesText(body.sceneUpdates()), "red=100,dimmer=10");
    body.setIncluded(1, false);
    EXPECT_EQ(updatesText(body.sceneUpdates()), "dimmer=10");
    EXPECT_TRUE(body.edited());
    body.whiteOut();
    EXPECT_EQ(updatesText(body.sceneUpdates()), "dimmer=255,red=255");
    body.blackOut();
    EXPECT_EQ(updatesText(body.sceneUpdates()), "dimmer=0,red=0");
    EXPECT_EQ(sliderDisplayName("  RED  and level "), "Red And Level");
}

TEST(SlidersBody, APresetShowsItsChannelsFirst) {
    SlidersEditorBody body(nullptr);
    const Effect look(1, "P", "sliders", {{"Green", 5}}, 1000);
    body.openPreset({fixture(1, "A", 1, 1, {"red", "green"})}, look);
    EXPECT_EQ(faderKeys(body), (QStringList{"green", "red"}));
    EXPECT_TRUE(body.targets().empty());
}

// ---- the editors on a stored show ----

namespace {

class SceneEditorsOnAShow : public kltest::PlaybackOutput {
protected:
    kltest::ShowDb db;
    std::shared_ptr<CurrentUserIdNotifier> user = std::make_shared<CurrentUserIdNotifier>();
    int row = 0;
    std::vector<int> frames;
    std::unique_ptr<TimelinePageState> page;
    // The editor page the sheet opened: its route and request (held here, as the navigator
    // would until the page adopts it).
    QString openedRoute, openedPage;
    std::unique_ptr<FrameEditorRequest> request;
    FrameProbe probe;

    void SetUp() override {
        PlaybackOutput::SetUp();
        if (HasFatalFailure()) return;
        container->overrideValue(sqlCacheProvider,
                                 std::shared_ptr<SqlCache>(db.cache.get(), [](SqlCache*) {}));
        user->setUserId("user-1");
        container->overrideValue(currentUserIdProvider, user);
    }
    void TearDown() override {
        page.reset();
        request.reset();
        PlaybackOutput::TearDown();
    }
    // One row of the dimmer fixture with two 1000 ms scenes, dimmer 40 and 80.
    void twoScenes() {
        row = db.addRow(0, "Front");
        for (int i = 0; i < 2; ++i)
            frames.push_back(db.addFrame(row, i, QStringLiteral("S%1").arg(i), 1000,
                                         db.addEffect("S", 40 * (i + 1), 1000)));
        for (int f : frames)
            kltest::await(db.cache->timelineFrameRepo->attachServerId(f, 500 + f));
    }
    void openPage() {
        TimelinePageServices s;
        s.toast = [this](const QString& t, const QColor&) { probe.toasts.push_back(t); };
        s.close = [](const QVariantMap&) {};
        s.routeExists = [](const QString& r) {
            return QStringList{"create-custom-frame", "create-color-frame", "create-pt-frame",
                               "edit-sliders-frame",  "edit-color-frame",   "edit-graph-frame"}
                .contains(r);
        };
        s.openEditor = [this](const QString& route, const QString& pageRoute,
                              FrameEditorRequest* r) {
            openedRoute = route;
            openedPage = pageRoute;
            request.reset(r);
        };
        page = std::make_unique<TimelinePageState>(*container, db.showId, "Show", s);
        ASSERT_TRUE(kltest::waitFor([&] { return page->body() != "loading"; }));
    }
    // The frame's services answering the sheet's request, as the page's navigator does.
    TimelineFormServices editorServices() {
        TimelineFormServices s = probe.services();
        s.close = [this](std::optional<TimelineFrameData> f) {
            probe.closed = true;
            probe.answer = f;
            if (request) request->finish(std::move(f));
        };
        return s;
    }
    bool waitAdvancing(const std::function<bool()>& cond) {
        return kltest::waitFor([&] {
            vc->advance(5ms);
            return cond();
        });
    }
    bool settled() {
        return kltest::waitFor([&] { return !page->editor()->busy(); });
    }
    // The stored scenes of the row as "name:layout index:channel updates".
    std::vector<std::string> storedScenes() {
        std::vector<std::string> out;
        for (const auto& r :
             db.rows(QString("SELECT f.name, f.layout_index, e.channel_updates FROM "
                             "drift_timeline_frames f JOIN drift_effects e ON e.local_id = "
                             "f.effect_local_id WHERE f.timeline_row_local_id = %1 ORDER BY "
                             "f.layout_index")
                         .arg(row)))
            out.push_back((r[0] + ":" + r[1] + ":" + r[2]).toStdString());
        return out;
    }
    std::vector<std::string> outbox() { return db.outboxOps(); }
    QString linkOf(int frame) {
        return db.scalar(
            QString("SELECT source_preset_local_id FROM drift_timeline_frames WHERE local_id = %1")
                .arg(frame));
    }
    // Opens the sliders editor on a scene, clicks "Save as preset" in its header (the preset
    // page as the navigator would open it) and then "Save Frame"; `beforePreset` and
    // `afterPreset` edit the look around the preset. The stored preset's id goes to `preset`.
    using EditorStep = std::function<void(SlidersTimelineFormState&)>;
    void presetThenSave(const EditorStep& beforePreset, const EditorStep& afterPreset,
                        QString& preset, int scene = 0) {
        page->tapScene(frames[scene], row);
        page->sceneSheet()->tap(0);
        ASSERT_TRUE(request);
        std::unique_ptr<TimelinePresetsCategoryListState> presetPage;
        TimelineFormServices s = editorServices();
        s.openCreatePreset = [&](PresetCreateRequest* r) {
            presetPage = std::make_unique<TimelinePresetsCategoryListState>(*container, r, [] {});
            return true;
        };
        auto editor = std::make_unique<SlidersTimelineFormState>(
            sceneEditorInput(*request), std::make_unique<EditorPreview>(), s);
        kltest::PageView view("qrc:/Pages/Show/Building_Block_Forms/SlidersTimelineForm.qml",
                              editor.get(), container.get());
        ASSERT_NE(view.page, nullptr);
        kltest::waitFor([] { return false; }, 200);
        if (beforePreset) beforePreset(*editor);
        click(view, find(view.page, "headerSaveAsPreset"));
        ASSERT_TRUE(presetPage);
        presetPage->setCategoryName("Looks");
        presetPage->save();
        ASSERT_TRUE(
            kltest::waitFor([&] { return editor->frame()->presetIcon() == "preset-selected"; }));
        preset = db.scalar("SELECT max(local_id) FROM drift_effect_presets");
        ASSERT_FALSE(preset.isEmpty());
        EXPECT_EQ(linkOf(frames[scene]), preset); // the store links the scene it was made from
        // The open timeline loads that link.
        ASSERT_TRUE(kltest::waitFor([&] {
            return page->show()->timelineRows[0]->frames[scene]->sourcePresetId == preset.toInt();
        }));
        if (afterPreset) afterPreset(*editor);

        click(view, find(view.page, "headerSaveFrame"));
        EXPECT_TRUE(probe.questions.empty());
        ASSERT_TRUE(probe.closed);
        ASSERT_TRUE(probe.answer);
        ASSERT_TRUE(settled());
    }

    static void grab(kltest::PageView& view, const QString& file) {
        kltest::grabPage(view.window, file);
    }
    static QQuickItem* find(QQuickItem* root, const QString& name) {
        return kltest::findItem(root, name);
    }
    static QPoint at(QQuickItem* i, double fx, double fy) {
        return i->mapToScene(QPointF(i->width() * fx, i->height() * fy)).toPoint();
    }
    static void click(kltest::PageView& view, QQuickItem* i) {
        QTest::mouseClick(&view.window, Qt::LeftButton, {}, at(i, 0.5, 0.5));
        QCoreApplication::processEvents();
    }
};

} // namespace

TEST_F(SceneEditorsOnAShow, ACustomSceneFromEmptyTimeIsPreviewedOnTheNodeAndStored) {
    twoScenes();
    openPage();
    page->tapPlaceholder(row);
    auto* sheet = page->sceneSheet();
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->title(), "Adding New Scene");
    const QVariantList entries = sheet->entries();
    ASSERT_EQ(entries.size(), 6);
    EXPECT_EQ(entries[0].toMap().value("label").toString(), "Add Custom Scene");
    // The fade editor is not in this build: dimmed, and a tap says so.
    EXPECT_FALSE(entries[1].toMap().value("available").toBool());
    sheet->tap(1);
    EXPECT_EQ(probe.toasts.back(), "Add Fade is not available in this version yet.");
    EXPECT_FALSE(request);
    sheet->tap(0);
    ASSERT_TRUE(request);
    EXPECT_EQ(openedRoute, "create-custom-frame");
    EXPECT_EQ(request->insertIndex, 2);
    ASSERT_EQ(request->fixtures.size(), 1u);

    auto* editor = new SlidersTimelineFormState(
        sceneEditorInput(*request), std::make_unique<EditorPreview>(*container), editorServices());
    {
        kltest::PageView view("qrc:/Pages/Show/Building_Block_Forms/SlidersTimelineForm.qml",
                              editor, container.get());
        ASSERT_NE(view.page, nullptr);
        kltest::waitFor([] { return false; }, 200);
        EXPECT_EQ(editor->frame()->nameText(), "New Scene");
        // A real drag up the "Dimmer" fader.
        QQuickItem* fader = find(view.page, "fader-0");
        ASSERT_NE(fader, nullptr);
        const QPoint from = at(fader, 0.5, 0.8);
        QTest::mousePress(&view.window, Qt::LeftButton, {}, from);
        for (int i = 1; i <= 10; ++i) {
            QTest::mouseMove(&view.window, from - QPoint(0, 15 * i));
            QCoreApplication::processEvents();
        }
        QTest::mouseRelease(&view.window, Qt::LeftButton, {}, from - QPoint(0, 150));
        const ChannelUpdates scene = editor->body()->sceneUpdates();
        ASSERT_EQ(scene.size(), 1u);
        EXPECT_EQ(scene[0].channelName, "dimmer");
        const int level = scene[0].value;
        EXPECT_GT(level, 0);
        // The rig shows the edit through the editor layer.
        EXPECT_TRUE(waitAdvancing([&] { return slot(1, 1) == level; })) << slot(1, 1);
        grab(view, "kelvora_sliders_editor.png");
        kltest::expectClearOfMenuBubble(view.window); // the scene name starts past it
        // Nothing reached the show yet.
        EXPECT_EQ(storedScenes().size(), 2u);

        click(view, find(view.page, "headerSaveFrame"));
        ASSERT_TRUE(probe.closed);
        EXPECT_EQ(page->sceneSheet(), nullptr);
        ASSERT_TRUE(settled());
        const auto stored = storedScenes();
        ASSERT_EQ(stored.size(), 3u);
        EXPECT_EQ(stored[2], QString("New Scene:2:[{\"channelName\":\"dimmer\",\"value\":%1}]")
                                 .arg(level)
                                 .toStdString());
        const auto ops = outbox();
        EXPECT_NE(std::find(ops.begin(), ops.end(), "timeline_frame:create"), ops.end());
    }
    // Closing the editor gives the rig back to the normal merge.
    delete editor;
    EXPECT_TRUE(waitAdvancing([&] { return slot(1, 1) == 0; })) << slot(1, 1);
}

TEST_F(SceneEditorsOnAShow, NopeLeavesTheShowAndTheStoreAsTheyWere) {
    twoScenes();
    openPage();
    page->tapScene(frames[0], row);
    ASSERT_NE(page->sceneSheet(), nullptr);
    EXPECT_EQ(page->sceneSheet()->entries()[0].toMap().value("label").toString(), "Edit S0");
    page->sceneSheet()->tap(0);
    ASSERT_TRUE(request);
    EXPECT_EQ(openedRoute, "edit-sliders-frame");
    const auto storedBefore = storedScenes();
    const auto opsBefore = outbox();

    auto editor = std::make_unique<SlidersTimelineFormState>(
        sceneEditorInput(*request), std::make_unique<EditorPreview>(*container), editorServices());
    editor->body()->firstShown();
    // The stored scene goes out first, then the edit.
    EXPECT_TRUE(waitAdvancing([&] { return slot(1, 1) == 40; })) << slot(1, 1);
    editor->body()->moveFader(0, 200);
    EXPECT_TRUE(waitAdvancing([&] { return slot(1, 1) == 200; })) << slot(1, 1);
    editor->frame()->back();
    ASSERT_EQ(probe.questions.size(), 1u);
    EXPECT_EQ(probe.questions[0].title, "Save?");
    probe.reply(false);
    EXPECT_TRUE(probe.closed);
    EXPECT_FALSE(probe.answer);
    // The sheet stays, the show in memory and the store are untouched.
    EXPECT_NE(page->sceneSheet(), nullptr);
    ASSERT_TRUE(settled());
    const FramePtr shown = page->show()->timelineRows[0]->frames[0];
    ASSERT_EQ(shown->effect->channelUpdates.size(), 1u);
    EXPECT_EQ(shown->effect->channelUpdates[0].value, 40);
    EXPECT_EQ(storedScenes(), storedBefore);
    EXPECT_EQ(outbox(), opsBefore);
    editor.reset();
    EXPECT_TRUE(waitAdvancing([&] { return slot(1, 1) == 0; })) << slot(1, 1);
}

// A double or triple click on Hold Time lands every click before the pad opens: one pad opens,
// and what it applies is the hold the scene gets.
TEST_F(SceneEditorsOnAShow, ADoubleClickOnHoldTimeOpensOnePad) {
    twoScenes();
    openPage();
    page->tapScene(frames[0], row);
    page->sceneSheet()->tap(0);
    ASSERT_TRUE(request);
    TimelineFormServices s = editorServices();
    s.openHoldPad = defaultTimelineFormServices(*container, request.get()).openHoldPad;
    auto editor = std::make_unique<SlidersTimelineFormState>(sceneEditorInput(*request),
                                                             std::make_unique<EditorPreview>(), s);
    kltest::PageView view("qrc:/Pages/Show/Building_Block_Forms/SlidersTimelineForm.qml",
                          editor.get(), container.get());
    ASSERT_NE(view.page, nullptr);
    KLDialogHost* host = KLDialogHost::install(&view.window, &view.engine);
    kltest::waitFor([] { return false; }, 100);
    QQuickItem* hold = find(view.page, "holdTimeTap");
    ASSERT_NE(hold, nullptr);
    QTest::mouseDClick(&view.window, Qt::LeftButton, {}, at(hold, 0.5, 0.5));
    QTest::mouseClick(&view.window, Qt::LeftButton, {}, at(hold, 0.5, 0.5));
    QCoreApplication::processEvents();
    vc->advance(350ms);
    kltest::waitFor([] { return false; }, 50);
    EXPECT_EQ(host->openDialogs().size(), 1);
    QQuickItem* key = find(view.window.contentItem(), "key-3");
    QQuickItem* apply = find(view.window.contentItem(), "pad-apply");
    ASSERT_NE(key, nullptr);
    ASSERT_NE(apply, nullptr);
    click(view, key);
    click(view, apply);
    vc->advance(350ms);
    kltest::waitFor([host] { return host->openDialogs().isEmpty(); });
    EXPECT_TRUE(host->openDialogs().isEmpty());
    EXPECT_EQ(editor->frame()->holdText(), "3.0");
    delete host;
}

TEST_F(SceneEditorsOnAShow, SavingAnEditedSceneReplacesItInPlace) {
    twoScenes();
    openPage();
    page->tapScene(frames[1], row);
    page->sceneSheet()->tap(0);
    ASSERT_TRUE(request);
    auto editor = std::make_unique<SlidersTimelineFormState>(
        sceneEditorInput(*request), std::make_unique<EditorPreview>(), editorServices());
    editor->body()->moveFader(0, 17);
    editor->frame()->setNameText("Dim");
    editor->frame()->saveFrame();
    ASSERT_TRUE(probe.closed);
    ASSERT_TRUE(settled());
    const auto stored = storedScenes();
    ASSERT_EQ(stored.size(), 2u);
    EXPECT_EQ(stored[1], "Dim:1:[{\"channelName\":\"dimmer\",\"value\":17}]");
    const auto ops = outbox();
    EXPECT_NE(std::find(ops.begin(), ops.end(), "timeline_frame:update"), ops.end());
}

TEST_F(SceneEditorsOnAShow, ASceneSavedAsAPresetAndThenSavedStaysLinkedToIt) {
    twoScenes();
    openPage();
    QString preset;
    presetThenSave(nullptr, nullptr, preset);
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_EQ(probe.answer->sourcePresetId, preset.toInt());
    EXPECT_EQ(linkOf(frames[0]), preset);
}

// The preset is made from the look on the page, not from the stored one: the saved scene has
// its preset's look and stays linked, until its look is changed away from the preset's.
TEST_F(SceneEditorsOnAShow, AChangedLookSavedAsAPresetStaysLinkedUntilItDiffersFromIt) {
    twoScenes();
    openPage();
    const auto dimTo = [](int level) {
        return [level](SlidersTimelineFormState& e) { e.body()->moveFader(0, level); };
    };
    QString preset;
    presetThenSave(dimTo(200), nullptr, preset);
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_EQ(storedScenes()[0], R"(S0:0:[{"channelName":"dimmer","value":200}])");
    EXPECT_EQ(linkOf(frames[0]), preset);
    EXPECT_EQ(page->show()->timelineRows[0]->frames[0]->sourcePresetId, preset.toInt());

    // The same, with the look changed again after the preset was made.
    probe.closed = false;
    probe.answer.reset();
    request.reset();
    presetThenSave(dimTo(120), dimTo(17), preset, 1);
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_EQ(storedScenes()[1], R"(S1:1:[{"channelName":"dimmer","value":17}])");
    EXPECT_EQ(linkOf(frames[1]), "NULL");
    EXPECT_EQ(page->show()->timelineRows[0]->frames[1]->sourcePresetId, std::nullopt);
}

TEST_F(SceneEditorsOnAShow, ANewColourSceneSavedAtOnceHoldsTheAppBlue) {
    twoScenes();
    openPage();
    page->tapPlaceholder(row);
    page->sceneSheet()->tap(2);
    ASSERT_TRUE(request);
    EXPECT_EQ(openedRoute, "create-color-frame");
    auto* editor = new ColorTimelineFormState(
        sceneEditorInput(*request), std::make_unique<EditorPreview>(*container), editorServices());
    {
        kltest::PageView view("qrc:/Pages/Show/Building_Block_Forms/ColorTimelineForm.qml", editor,
                              container.get());
        ASSERT_NE(view.page, nullptr);
        kltest::waitFor([] { return false; }, 200);
        EXPECT_EQ(editor->frame()->nameText(), "New Color");
        // The fixture's dimmer goes to 128 while the new scene is edited.
        EXPECT_TRUE(waitAdvancing([&] { return slot(1, 1) == 128; })) << slot(1, 1);
        grab(view, "kelvora_color_editor.png");
        editor->frame()->saveFrame();
        ASSERT_TRUE(probe.answer);
        QStringList updates;
        for (const auto& u : probe.answer->effect->channelUpdates)
            updates << u.channelName + "=" + QString::number(u.value);
        EXPECT_EQ(updates,
                  (QStringList{"color=210", "brightness=54", "saturation=94", "dimmer=128"}));
        EXPECT_EQ(probe.answer->effect->type, "color");
    }
    delete editor;
}

TEST_F(SceneEditorsOnAShow, ThePanTiltPadDrivesTheCoarseChannelsOnly) {
    // A moving head on universe 1 from address 10: Pan, Pan Fine, Tilt, Tilt Fine.
    SceneEditorInput in;
    in.fixtures = {fixture(7, "Head", 1, 10, {"Pan", "Pan Fine", "Tilt", "Tilt Fine"})};
    in.settings.defaultFrameTime = 1000;
    auto* editor = new GraphTimelineFormState(in, std::make_unique<EditorPreview>(*container),
                                              probe.services());
    {
        kltest::PageView view("qrc:/Pages/Show/Building_Block_Forms/GraphTimelineForm.qml", editor,
                              container.get());
        ASSERT_NE(view.page, nullptr);
        ASSERT_TRUE(kltest::waitFor([&] { return editor->showPad(); }));
        kltest::waitFor([] { return false; }, 100);
        // A tap near the pad's top-left corner: nearly full pan and tilt.
        QQuickItem* pad = find(view.page, "panTiltPad");
        ASSERT_NE(pad, nullptr);
        QTest::mouseClick(&view.window, Qt::LeftButton, {}, at(pad, 0.02, 0.02));
        EXPECT_GT(editor->pan(), 240);
        EXPECT_GT(editor->tilt(), 240);
        EXPECT_TRUE(waitAdvancing([&] { return slot(1, 10) == editor->pan(); })) << slot(1, 10);
        EXPECT_EQ(slot(1, 12), editor->tilt());
        EXPECT_EQ(slot(1, 11), 0);
        EXPECT_EQ(slot(1, 13), 0);
        grab(view, "kelvora_pan_tilt_editor.png");
        // A drag across the pad: the heads follow to where it ends (near the bottom right).
        const QPoint from = at(pad, 0.5, 0.5), to = at(pad, 0.95, 0.95);
        QTest::mousePress(&view.window, Qt::LeftButton, {}, from);
        for (int i = 1; i <= 10; ++i) {
            QTest::mouseMove(&view.window, from + (to - from) * i / 10);
            QCoreApplication::processEvents();
        }
        QTest::mouseRelease(&view.window, Qt::LeftButton, {}, to);
        EXPECT_LT(editor->pan(), 20);
        EXPECT_LT(editor->tilt(), 20);
        EXPECT_TRUE(waitAdvancing([&] { return slot(1, 10) == editor->pan(); })) << slot(1, 10);
        click(view, find(view.page, "panTiltReset"));
        EXPECT_EQ(editor->pan(), 128);
        EXPECT_TRUE(waitAdvancing([&] { return slot(1, 10) == 128; })) << slot(1, 10);
        editor->frame()->saveFrame();
        ASSERT_TRUE(probe.answer);
        EXPECT_EQ(probe.answer->effect->type, "graph");
        EXPECT_EQ(updatesText(probe.answer->effect->channelUpdates), "pan=128,tilt=128");
    }
    delete editor;
    EXPECT_TRUE(waitAdvancing([&] { return slot(1, 10) == 0; })) << slot(1, 10);
}

// A colour scene stored without a dimmer shows and saves dimmer 255: the lights are lit at
// that level too, not at another one until the fader is moved.
TEST_F(SceneEditorsOnAShow, AColourSceneWithoutADimmerLightsAtTheDimmerItShows) {
    SceneEditorInput in;
    in.fixtures = {fixture(7, "Par", 1, 10, {"Dimmer", "Red", "Green", "Blue"}, "rgb")};
    auto e = Effect::make(
        31, "Old", QStringLiteral("color"),
        ChannelUpdates{{QStringLiteral("color"), 0}, {QStringLiteral("brightness"), 50}}, 1000);
    in.frame = std::make_shared<TimelineFrameData>(3, "Old", e, false, 0, 1000);
    ColorTimelineFormState editor(in, std::make_unique<EditorPreview>(*container),
                                  probe.services());
    editor.firstShown();
    EXPECT_EQ(editor.dimmer(), 255);
    EXPECT_TRUE(waitAdvancing([&] { return slot(1, 11) == 255; })) << slot(1, 11); // red
    EXPECT_EQ(slot(1, 10), 255);
    editor.frame()->saveFrame();
    ASSERT_TRUE(probe.answer);
    EXPECT_EQ(updatesText(probe.answer->effect->channelUpdates),
              "color=0,brightness=50,saturation=100,dimmer=255");
}

TEST_F(SceneEditorsOnAShow, FixturesWithoutPanAndTiltShowTheTextAndSaveZero) {
    SceneEditorInput in;
    in.fixtures = {fixture(7, "Par", 1, 10, {"Pan", "Red"})};
    GraphTimelineFormState editor(in, std::make_unique<EditorPreview>(*container),
                                  probe.services());
    editor.firstShown();
    EXPECT_FALSE(editor.showPad());
    editor.frame()->saveFrame();
    ASSERT_TRUE(probe.answer);
    EXPECT_EQ(updatesText(probe.answer->effect->channelUpdates), "pan=0,tilt=0");
}

TEST_F(SceneEditorsOnAShow, APresetIsEditedWithoutPreviewAndStoredBeforeThePageCloses) {
    auto preset = std::make_shared<EffectPreset>(
        0, "Warm", "Looks", Effect::make(0, "Warm", "sliders", ChannelUpdates{{"Red", 90}}, 1000));
    const auto snap = kltest::await(
        container->read(effectPresetActionsProvider)->upsertPresetFromDomain(*preset));
    preset->id = snap.localId;
    SceneEditorInput in;
    in.fixtures = {fixture(7, "Par", 1, 1, {"Dimmer", "Red"})};
    in.preset = preset;
    TimelineFormServices services = probe.services();
    services.upsertPreset = defaultTimelineFormServices(*container, nullptr).upsertPreset;
    auto* editor =
        new SlidersTimelineFormState(in, std::make_unique<EditorPreview>(*container), services);
    {
        kltest::PageView view("qrc:/Pages/Show/Building_Block_Forms/SlidersTimelineForm.qml",
                              editor, container.get());
        ASSERT_NE(view.page, nullptr);
        kltest::waitFor([] { return false; }, 200);
        grab(view, "kelvora_preset_editor.png");
        // Preset mode: no save actions in the header, one "Save Preset" at the bottom.
        EXPECT_FALSE(find(view.page, "headerActions")->isVisible());
        EXPECT_TRUE(find(view.page, "updatePresetButton")->isVisible());
        editor->body()->moveFader(0, 60); // "red", the preset's channel, comes first
        // Nothing is sent while a preset is edited.
        EXPECT_LE(slot(1, 2), 0);
        click(view, find(view.page, "updatePresetButton"));
        ASSERT_TRUE(kltest::waitFor([&] { return probe.closed; }));
        EXPECT_EQ(probe.toasts.back(), "Preset updated.");
    }
    delete editor;
    const auto rows = db.rows(QString("SELECT e.channel_updates FROM drift_effect_presets p JOIN "
                                      "drift_effects e ON e.local_id = p.effect_local_id WHERE "
                                      "p.local_id = %1")
                                  .arg(preset->id));
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0][0], "[{\"channelName\":\"red\",\"value\":60}]");
}

TEST_F(SceneEditorsOnAShow, TheRouteOpensItsEditorOnTheRequestAndAnswersIt) {
    twoScenes();
    openPage();
    page->tapPlaceholder(row);
    page->sceneSheet()->tap(3); // "Add Pan/Tilt Scene"
    ASSERT_TRUE(request);
    EXPECT_EQ(openedPage, "create-pt-frame");
    std::optional<TimelineFrameData> answered;
    bool heard = false;
    // The sheet's own answer handler stays behind this one.
    auto sheetAnswer = std::move(request->onResult);
    request->onResult = [&](std::optional<TimelineFrameData> f) {
        heard = true;
        answered = f;
        sheetAnswer(std::move(f));
    };
    FrameEditorRequest* r = request.release();
    {
        kltest::PageView view("qrc:/Pages/Show/Building_Block_Forms/GraphEditorRoute.qml",
                              QVariantMap{{"request", QVariant::fromValue<QObject*>(r)}},
                              container.get());
        ASSERT_NE(view.page, nullptr);
        kltest::waitFor([] { return false; }, 200);
        // The fixture has no pan and tilt: the text stands in for the pad.
        QQuickItem* text = find(view.page, "noPanTiltText");
        ASSERT_NE(text, nullptr);
        EXPECT_TRUE(text->isVisible());
        click(view, find(view.page, "headerSaveFrame"));
        EXPECT_TRUE(heard);
        ASSERT_TRUE(answered);
        EXPECT_EQ(answered->name, "Pan / Tilt");
    }
    ASSERT_TRUE(settled());
    const auto stored = storedScenes();
    ASSERT_EQ(stored.size(), 3u);
    EXPECT_EQ(stored[2],
              "Pan / Tilt:2:[{\"channelName\":\"pan\",\"value\":0},{\"channelName\":\"tilt\","
              "\"value\":0}]");
}

TEST_F(SceneEditorsOnAShow, TheColourWheelFollowsADragAndTheLightsFollowTheWheel) {
    // An RGBW fixture on universe 1 from address 20: the extended-mixing switch is offered.
    SceneEditorInput in;
    in.fixtures = {fixture(8, "Wash", 1, 20, {"Dimmer", "Red", "Green", "Blue", "White"}, "rgbw")};
    auto* editor = new ColorTimelineFormState(in, std::make_unique<EditorPreview>(*container),
                                              probe.services());
    {
        kltest::PageView view("qrc:/Pages/Show/Building_Block_Forms/ColorTimelineForm.qml", editor,
                              container.get());
        ASSERT_NE(view.page, nullptr);
        kltest::waitFor([] { return false; }, 200);
        EXPECT_TRUE(editor->colorTools());
        EXPECT_TRUE(find(view.page, "extendedMixingRow")->isVisible());
        EXPECT_TRUE(find(view.page, "dimmerFader")->isVisible());
        EXPECT_TRUE(waitAdvancing([&] { return slot(1, 20) == 128; })) << slot(1, 20);
        // A drag along the ring to its right-hand side: hue 0, red.
        QQuickItem* ring = find(view.page, "hueRing");
        ASSERT_NE(ring, nullptr);
        const QPoint from = at(ring, 0.5, 0.04);
        const QPoint to = at(ring, 0.96, 0.5);
        QTest::mousePress(&view.window, Qt::LeftButton, {}, from);
        for (int i = 1; i <= 10; ++i) {
            QTest::mouseMove(&view.window, from + (to - from) * i / 10);
            QCoreApplication::processEvents();
        }
        QTest::mouseRelease(&view.window, Qt::LeftButton, {}, to);
        EXPECT_TRUE(editor->hue() < 5 || editor->hue() > 355) << editor->hue();
        EXPECT_TRUE(waitAdvancing([&] { return slot(1, 21) > slot(1, 23); }))
            << slot(1, 21) << " " << slot(1, 23);
        // A tap on the palette's sixth swatch, blue: the wheel and the lights turn blue.
        QQuickItem* blue = find(view.page, "swatch-5");
        ASSERT_NE(blue, nullptr);
        EXPECT_TRUE(blue->isVisible());
        click(view, blue);
        EXPECT_EQ(editor->hue(), 240);
        EXPECT_DOUBLE_EQ(editor->saturation(), 1.0);
        EXPECT_DOUBLE_EQ(editor->lightness(), 0.5);
        EXPECT_TRUE(waitAdvancing([&] { return slot(1, 23) > slot(1, 21); }))
            << slot(1, 21) << " " << slot(1, 23);
        grab(view, "kelvora_color_wheel_editor.png");
    }
    delete editor;
}

TEST_F(SceneEditorsOnAShow, TheSceneSheetIsDrawnOverTheTimeline) {
    twoScenes();
    openPage();
    kltest::PageView view("qrc:/Pages/Show/Timeline/TimelinePage.qml", page.get(), container.get());
    ASSERT_NE(view.page, nullptr);
    kltest::waitFor([] { return false; }, 200);
    QTest::mouseClick(&view.window, Qt::LeftButton, {},
                      at(find(view.page, QStringLiteral("scene-%1").arg(frames[1])), 0.5, 0.5));
    ASSERT_NE(page->sceneSheet(), nullptr);
    grab(view, "kelvora_scene_sheet.png");
    // "Add Scene After" turns the sheet into the add list, titled after the scene.
    QQuickItem* after = find(view.page, "sceneSheetEntry-2");
    ASSERT_NE(after, nullptr);
    click(view, after);
    EXPECT_EQ(page->sceneSheet()->title(), "Add Scene After S1");
    EXPECT_EQ(page->sceneSheet()->itemIndex(), 2);
    kltest::waitFor([] { return false; }, 100);
    grab(view, "kelvora_scene_sheet_adding.png");
    // "Delete" on another scene removes it at once.
    page->closeSceneSheet();
    page->tapScene(frames[0], row);
    page->sceneSheet()->tap(4);
    EXPECT_EQ(page->sceneSheet(), nullptr);
    ASSERT_TRUE(settled());
    EXPECT_EQ(db.storedFrames(row), std::vector<std::string>{"S1:0"});
    // "Select Multiple" starts the selection with the scene; taps then select, not open.
    page->tapScene(frames[1], row);
    page->sceneSheet()->tap(3);
    EXPECT_EQ(page->sceneSheet(), nullptr);
    EXPECT_TRUE(page->multiSelect());
    page->tapPlaceholder(row);
    EXPECT_EQ(page->sceneSheet(), nullptr);
}

TEST_F(SceneEditorsOnAShow, EditPresetOpensTheEditorOfThePresetsType) {
    const std::pair<const char*, const char*> kinds[] = {{"color", "colorTimelineForm"},
                                                         {"graph", "graphTimelineForm"},
                                                         {"sliders", "slidersTimelineForm"},
                                                         {"animation", "slidersTimelineForm"}};
    for (const auto& [type, form] : kinds) {
        auto* r = new FrameEditorRequest;
        r->fixtures = {fixture(7, "Par", 1, 1, {"Dimmer", "Red"})};
        r->existingBlock = std::make_shared<EffectPreset>(
            3, "Look", "Looks", Effect::make(0, "Look", type, ChannelUpdates{}, 1000));
        kltest::PageView view("qrc:/Pages/Show/Building_Block_Forms/PresetEditorRoute.qml",
                              QVariantMap{{"request", QVariant::fromValue<QObject*>(r)}},
                              container.get());
        ASSERT_NE(view.page, nullptr);
        kltest::waitFor([] { return false; }, 50);
        EXPECT_NE(find(view.page, form), nullptr) << type;
        // The page adopted the request: it goes with the page.
        EXPECT_NE(r->parent(), nullptr) << type;
    }
}

TEST(SceneSheet, SplitReplacesASequenceByItsChildrenInOrder) {
    std::vector<std::string> calls;
    SceneSheetEditor editor;
    editor.removeFrame = [&](int frameId, int rowId) {
        calls.push_back("remove " + std::to_string(frameId) + " row " + std::to_string(rowId));
        return QtFuture::makeReadyFuture();
    };
    editor.addFrame = [&](const FramePtr& f, int position, int rowId) {
        calls.push_back("add " + f->name.toStdString() + " at " + std::to_string(position) +
                        " row " + std::to_string(rowId) + " " + std::to_string(f->duration) +
                        " ms, ids " + std::to_string(f->id) + "/" + std::to_string(f->effect->id));
        return QtFuture::makeReadyFuture();
    };
    auto a = Effect::make(31, "A", "sliders", ChannelUpdates{{"red", 1}}, 500);
    auto b = Effect::make(32, "B", "color", ChannelUpdates{{"color", 90}}, 1500);
    auto seq = Effect::make(30, "Seq", "sequence", ChannelUpdates{}, 2000);
    seq->sequenceList = std::vector<EffectPtr>{a, b};
    auto frame = std::make_shared<TimelineFrameData>(8, "Seq", seq, false, 1, 2000);
    auto row = std::make_shared<TimelineRowData>(
        4, nullptr, nullptr, std::vector<FramePtr>{sceneFrame(7, "S", 1000), frame}, "Row", 0);
    bool closed = false;
    SceneSheetServices services;
    services.close = [&] { closed = true; };
    SceneSheetState sheet({frame, row, false, 1, ShowConfig{}, false}, editor, services);
    EXPECT_EQ(sheet.itemIndex(), 1);
    EXPECT_EQ(sheet.entries()[1].toMap().value("label").toString(), "Split Sequence");
    sheet.tap(1);
    ASSERT_TRUE(kltest::waitFor([&] { return closed; }));
    EXPECT_EQ(calls, (std::vector<std::string>{"remove 8 row 4", "add A at 1 row 4 500 ms, ids 0/0",
                                               "add B at 2 row 4 1500 ms, ids 0/0"}));
    // The show's own sequence keeps its children's ids.
    EXPECT_EQ(a->id, 31);
}

// The store answers the split's removal late: a second tap meanwhile adds nothing more, and a
// sheet dismissed meanwhile still gets the children in (the sequence is already gone).
TEST(SceneSheet, ASplitRunsOnceAndToItsEndWhileTheStoreIsBusy) {
    for (const bool dismiss : {false, true}) {
        std::vector<std::string> calls;
        auto removal = std::make_shared<QPromise<void>>();
        removal->start();
        SceneSheetEditor editor;
        editor.removeFrame = [&](int frameId, int) {
            calls.push_back("remove " + std::to_string(frameId));
            return removal->future();
        };
        editor.addFrame = [&](const FramePtr& f, int position, int) {
            calls.push_back("add " + f->name.toStdString() + " at " + std::to_string(position));
            return QtFuture::makeReadyFuture();
        };
        auto seq = Effect::make(30, "Seq", "sequence", ChannelUpdates{}, 2000);
        seq->sequenceList =
            std::vector<EffectPtr>{Effect::make(31, "A", "sliders", ChannelUpdates{}, 500),
                                   Effect::make(32, "B", "sliders", ChannelUpdates{}, 1500)};
        auto frame = std::make_shared<TimelineFrameData>(8, "Seq", seq, false, 0, 2000);
        auto row = std::make_shared<TimelineRowData>(4, nullptr, nullptr,
                                                     std::vector<FramePtr>{frame}, "Row", 0);
        int closes = 0;
        SceneSheetServices services;
        services.close = [&] { ++closes; };
        auto sheet = std::make_unique<SceneSheetState>(
            SceneSheetState::Setup{frame, row, false, 1, ShowConfig{}, false}, editor, services);
        sheet->tap(1);
        sheet->tap(1);
        if (dismiss) sheet.reset();
        removal->finish();
        kltest::waitFor([] { return false; }, 100);
        EXPECT_EQ(calls, (std::vector<std::string>{"remove 8", "add A at 0", "add B at 1"}))
            << "dismissed: " << dismiss;
        EXPECT_EQ(closes, dismiss ? 0 : 1);
    }
}
