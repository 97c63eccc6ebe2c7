// Every page of the home area loaded offscreen in the dark theme, grabbed to PNG at 1280x720
// and 400x800 (files "home_<page>_<w>x<h>.png" in the working directory); the welcome logo
// drawn mid-animation; the page tracker after a replacement.
#include "../../Views/qml_test_support.h"
#include "Controllers/Helpers/app_navigator.h"
#include "Controllers/Helpers/help_controller.h"
#include "Controllers/Helpers/page_tracker.h"
#include "Controllers/Helpers/preferences.h"
#include "Controllers/Helpers/qml_registry.h"
#include "Pages/Help/feedback.h"
#include "Pages/Home/home_page.h"
#include "Pages/Menu/main_menu.h"
#include "Pages/Product/products.h"
#include "support/wide_ripples.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {
// shoot loads its page once per entry, so one call writes two PNGs. The two widths fall on either
// side of 632, where the offline card changes from a fixed width to one that follows the page.
const QSize kSizes[] = {QSize(1280, 720), QSize(400, 800)};

// The static's initialiser runs on the first call and never again in the process, so the
// registrations happen once however many tests run. Grab::SetUp and the welcome logo test both
// call it, and either may be first.
void prepare() {
    static bool once = [] {
        kl::runQmlRegistrations();
        return true;
    }();
    (void)once;
}

// Builds an absolute path in the current directory: "menu" at 400x800 becomes
// home_menu_400x800.png. The same name and size in a later run overwrite the earlier picture.
QString shotName(const QString& page, QSize size) {
    return QDir::current().filePath(
        QStringLiteral("home_%1_%2x%3.png").arg(page).arg(size.width()).arg(size.height()));
}

// The tests share two pieces of process-wide state, the preferences path and the home shell. SetUp
// points both at values for the test and TearDown puts both back, so a test may change either
// without leaking into the next one.
struct Grab : ::testing::Test {
    QTemporaryDir dir;
    void SetUp() override {
        prepare();
        // gtest builds a new fixture object for each test, so this directory starts empty and a
        // preference written by one test is not seen by another.
        kl::setPreferencesPath(dir.filePath("prefs.ini"));
        // Routes outside this list answer an empty QUrl. The two tests that walk the tour's steps
        // replace this function with one that accepts every route, because they expect the
        // settings row among the menu's items.
        kl::homeShell().pageUrl = [](const QString& r) {
            return r == "patches" || r == "configuration" || r == "products" || r == "help-faq" ||
                           r == "feedback" || r == "offline-mode-help" || r == "new-version-info"
                       ? QUrl("qrc:/x.qml")
                       : QUrl();
        };
    }
    void TearDown() override {
        // Assigning a fresh HomeShell drops whatever function the test itself put into pageUrl,
        // not just the one from SetUp. The preferences path is cleared while the temporary
        // directory still exists, since members are destroyed after TearDown.
        kl::homeShell() = kl::HomeShell{};
        kl::setPreferencesPath(QString());
    }

    // Static, so the callbacks in the tests can call it without capturing the fixture. It answers
    // from fixed data held in memory; the online flag changes isOnline and nothing else, so the
    // offline page still has its previews.
    static kl::HomeServices homeServices(bool online) {
        kl::HomeServices s;
        // The last two arguments are the day and then the fixture count, while HomePreview takes
        // the count before the date: item(2, ..., 9, 6) is a preview with 6 fixtures dated 9 June
        // 2024.
        auto item = [](int id, const char* name, int day, int fixtures) {
            return kl::HomePreview{id, name, fixtures, kl::DateTime::utc(2024, 6, day)};
        };
        // The three names cover a plain one, one with markup characters and one too long for its
        // place. Their days, 3, 9 and 1, are in neither rising nor falling order.
        s.patches = [item] {
            return kl::HomePreviews{
                .loading = false,
                .items = {item(1, "Main Stage", 3, 24), item(2, "DJ Booth <b>B</b>", 9, 6),
                          item(3, "A patch with a very long name that must shrink", 1, 1)}};
        };
        s.shows = [item] {
            return kl::HomePreviews{.loading = false, .items = {item(4, "Friday Night", 8, 0)}};
        };
        s.panels = [item] {
            return kl::HomePreviews{.loading = false, .items = {item(5, "House Lights", 7, 0)}};
        };
        s.isOnline = [online] { return online; };
        // The future is already finished, so the message needs no network. The text holds a
        // backslash followed by the letter n, not a line break; newsText is what turns that pair
        // into a break.
        s.devMessage = [] {
            return QtFuture::makeReadyFuture(
                std::optional<QString>("New fixtures are in the library.\\nHappy lighting!"));
        };
        s.routeExists = [](const QString& r) { return !kl::routePage(r).isEmpty(); };
        // Does nothing, so a navigation the page asks for leaves the window on the page being
        // grabbed.
        s.push = [](const QString&, int, const QVariantMap&) {};
        return s;
    }

    static kl::MainMenuServices menuServices(bool online) {
        kl::MainMenuServices s;
        s.isOnline = [online] { return online; };
        // Home is accepted by name because SetUp's list of routes does not contain it; any other
        // route exists only when routePage answers a non-empty page.
        s.routeExists = [](const QString& r) { return r == "home" || !kl::routePage(r).isEmpty(); };
        return s;
    }

    // Loads the page afresh for each size, sizes it, runs the optional after step and saves the
    // grab. props is called again for every size, so no state object is shared between two
    // windows. A failed ASSERT here returns from shoot alone, and one inside after returns from
    // that callback alone, so the rest of the test still runs.
    void shoot(const QString& name, const QUrl& url,
               const std::function<QVariantMap(QObject* owner)>& props,
               const std::function<void(kltest::QmlWindow&, QQuickItem*)>& after = {}) {
        for (QSize size : kSizes) {
            QObject owner; // outlives the window and its QML
            kltest::QmlWindow w(size);
            {
                // Compiling the component first gives a failure the QML error text; the null check
                // after the load could only say that there is no page.
                QQmlComponent check(&w.engine, url);
                ASSERT_FALSE(check.isError()) << check.errorString().toStdString();
            }
            // Callers pass {} for a page that needs no properties. That makes an empty
            // std::function, and calling one would throw, hence the test before the call; after is
            // guarded in the same way.
            QQuickItem* page = w.load(url, props ? props(&owner) : QVariantMap{});
            ASSERT_NE(page, nullptr) << name.toStdString();
            // The page takes the window's size before after runs, so a check there may compare
            // against page->width().
            page->setSize(size);
            // The first settle lets the page lay itself out before after looks up its items; the
            // second lets the changes made by after reach the screen before the grab.
            kltest::settle(20);
            if (after) after(w, page);
            kltest::settle(20);
            kltest::expectNoWideRipple(*w.window, name);
            QImage shot = w.window->grabWindow();
            ASSERT_FALSE(shot.isNull());
            EXPECT_TRUE(shot.save(shotName(name, size)));
        }
    }
};
} // namespace

// Three looks of one page: online, offline, and with no section chosen. The last must come last,
// because the preference it writes stays in force until the test ends.
TEST_F(Grab, HomePageOnlineOfflineAndEmpty) {
    for (bool online : {true, false}) {
        shoot(
            online ? "home" : "home_offline", QUrl("qrc:/Pages/Home/HomePage.qml"),
            [online](QObject* owner) {
                // The state is handed to owner, which shoot declares before the window, so the QML
                // bound to it is gone by the time the state is deleted.
                auto* state = new kl::HomePageState(homeServices(online), owner);
                return QVariantMap{{"pageState", QVariant::fromValue<QObject*>(state)}};
            },
            [online](kltest::QmlWindow& w, QQuickItem*) {
                if (!online) return;
                // The news text arrives with the first-run sequence's end; it is plain text.
                auto* news = w.find("homeNewsText");
                ASSERT_NE(news, nullptr);
                // With plain text, markup in a message appears as typed. newsText relies on this,
                // since it passes tags through unchanged.
                EXPECT_EQ(news->property("textFormat").toInt(), 0 /* PlainText */);
            });
    }
    // Written before shoot builds the page state, and in the JSON form the preferences store, so
    // the page starts with nothing chosen.
    kl::preferences().setValue("homepage-prefs",
                               kl::HomepagePreferences::none().preferencesToJsonString());
    // The services still offer patches, shows and panels, so an empty page here comes from the
    // preference and not from missing data.
    shoot("home_empty", QUrl("qrc:/Pages/Home/HomePage.qml"), [](QObject* owner) {
        auto* state = new kl::HomePageState(homeServices(true), owner);
        return QVariantMap{{"pageState", QVariant::fromValue<QObject*>(state)}};
    });
}

TEST_F(Grab, MainMenuAndTheOnboardingTour) {
    for (bool online : {true, false})
        shoot(online ? "menu" : "menu_offline", QUrl("qrc:/Pages/Menu/MainMenu.qml"),
              [online](QObject* owner) {
                  auto* state = new kl::MainMenuState(menuServices(online), owner);
                  return QVariantMap{{"menuState", QVariant::fromValue<QObject*>(state)},
                                     {"currentRoute", "home"}};
              });
    // Created after the menu shots, so those run in real time. From here on the test itself moves
    // time forward with advance.
    kl::ScopedVirtualClock vc;
    shoot(
        "onboarding", QUrl("qrc:/Pages/Menu/MainMenu.qml"),
        [](QObject* owner) {
            auto* state = new kl::MainMenuState(menuServices(true), owner);
            return QVariantMap{{"menuState", QVariant::fromValue<QObject*>(state)}};
        },
        [&vc](kltest::QmlWindow& w, QQuickItem*) {
            // Loaded into the window that already holds the menu, so the item to be framed exists
            // when the tour looks for it. The tour then lies over the menu.
            QQuickItem* tour = w.load(QUrl("qrc:/Pages/Home/HomeOnboardingOverlay.qml"));
            ASSERT_NE(tour, nullptr);
            tour->setSize(w.window->size());
            auto* state = tour->property("tour").value<kl::HomeOnboardingOverlayState*>();
            ASSERT_NE(state, nullptr);
            // Steps count from 0, so this is the second one, which must frame a menu item.
            state->navigateTo(1);
            // Both calls are needed: advance carries the virtual clock past the change of step,
            // and settle lets the window process the result before the frame is measured.
            vc->advance(std::chrono::milliseconds(350));
            kltest::settle(20);
            auto* frame = w.find("onboardingFrame");
            ASSERT_NE(frame, nullptr);
            EXPECT_TRUE(frame->isVisible());
            // A frame that never found its item could be visible yet have no size; the width shows
            // that it spans a menu row.
            EXPECT_GT(frame->width(), 200);
        });
}

// Every step of the tour that frames a menu item leaves that item in sight: the step's dialog
// stands clear of the frame, inside the window, in the application's window sizes and a phone's.
TEST_F(Grab, TheToursDialogLeavesTheFramedItemInSight) {
    kl::ScopedVirtualClock vc;
    // Every page the menu leads to, the settings page included, as in the application.
    kl::homeShell().pageUrl = [](const QString&) { return QUrl("qrc:/x.qml"); };
    for (const QSize size : {QSize(1280, 720), QSize(1920, 1080), QSize(400, 800)}) {
        // Locals are destroyed in reverse order, so the window with its QML goes first and the
        // owner with the menu state after it. Swapping these two lines would leave the QML with a
        // deleted state.
        QObject owner;
        kltest::QmlWindow w(size);
        auto* state = new kl::MainMenuState(menuServices(true), &owner);
        QQuickItem* menu = w.load(QUrl("qrc:/Pages/Menu/MainMenu.qml"),
                                  {{"menuState", QVariant::fromValue<QObject*>(state)}});
        ASSERT_NE(menu, nullptr);
        menu->setSize(size);
        QQuickItem* overlay = w.load(QUrl("qrc:/Pages/Home/HomeOnboardingOverlay.qml"));
        ASSERT_NE(overlay, nullptr);
        overlay->setSize(size);
        auto* tour = overlay->property("tour").value<kl::HomeOnboardingOverlayState*>();
        ASSERT_NE(tour, nullptr);
        // The menu must be laid out before the loop asks wouldHighlight about its items.
        kltest::settle(20);
        QStringList framed;
        for (int i = 0; i < tour->stepCount(); ++i) {
            // Asks about a step without moving to it. Steps that are text alone have no frame to
            // keep clear of, so they are passed over here; the next test checks where their dialog
            // stands.
            if (!tour->wouldHighlight(i)) continue;
            tour->navigateTo(i);
            vc->advance(std::chrono::milliseconds(350));
            kltest::settle(20);
            SCOPED_TRACE(testing::Message() << size.width() << "x" << size.height() << " step "
                                            << i + 1 << " " << tour->highlightItem().toStdString());
            framed << tour->highlightItem();
            QQuickItem* frame = w.find("onboardingFrame");
            QQuickItem* dialog = w.find("onboardingDialog");
            ASSERT_TRUE(frame && dialog);
            ASSERT_TRUE(frame->isVisible());
            // Both rectangles are mapped to the scene, because positions relative to different
            // parents cannot be compared. In the scene the window's top left corner is 0,0.
            const QRectF f = frame->mapRectToScene(QRectF(0, 0, frame->width(), frame->height()));
            const QRectF d =
                dialog->mapRectToScene(QRectF(0, 0, dialog->width(), dialog->height()));
            // Rectangles that merely touch do not intersect: a frame ending at y 150 and a dialog
            // starting at y 150 pass.
            EXPECT_FALSE(f.intersects(d)) << "frame " << f.y() << "+" << f.height() << ", dialog "
                                          << d.y() << "+" << d.height();
            // A dialog flush with the window's edge counts as inside, while one of zero width or
            // height does not, so a collapsed dialog fails here.
            EXPECT_TRUE(QRectF(QPointF(0, 0), QSizeF(size)).contains(d));
            // Pictures are kept for the fifth and sixth steps at the two landscape sizes; the
            // first is home_onboarding_step5_1280x720.png.
            if (size.height() != 800 && (i == 4 || i == 5))
                w.window->grabWindow().save(
                    shotName(QStringLiteral("onboarding_step%1").arg(i + 1), size));
        }
        // Guards against an empty pass: if no step framed anything, the loop would skip every
        // check and still succeed. Both names must have been reached at every size.
        EXPECT_TRUE(framed.contains("blackout") && framed.contains("settings-row"))
            << framed.join(',').toStdString();
    }
}

// Where the tour's dialog stands, the forward arrow clicked through every step: a text step's
// in the middle of the window; a highlight step's at the bottom, 16 from the left, right and
// bottom edges, except on the steps whose framed item that would cover: there it stands clear
// of the frame, across the same width. Each step is grabbed ("home_tour_step<n>_...").
TEST_F(Grab, TheToursDialogStandsAtTheBottomForAFrameAndInTheMiddleForText) {
    kl::ScopedVirtualClock vc;
    kl::homeShell().pageUrl = [](const QString&) { return QUrl("qrc:/x.qml"); };
    // Each row gives a window size and, in the order of the steps, the framed items that force the
    // dialog away from the bottom. In the largest window nothing does.
    const struct {
        QSize size;
        QStringList moved; // the framed items the bottom dialog would cover
    } cases[] = {
        {QSize(1280, 720), {"blackout", "settings-row"}},
        {QSize(1920, 1080), {}},
        {QSize(400, 800), {"blackout", "settings-row"}},
    };
    for (const auto& c : cases) {
        const QSize size = c.size;
        SCOPED_TRACE(testing::Message() << size.width() << "x" << size.height());
        QObject owner;
        kltest::QmlWindow w(size);
        auto* menuState = new kl::MainMenuState(menuServices(true), &owner);
        QQuickItem* menu = w.load(QUrl("qrc:/Pages/Menu/MainMenu.qml"),
                                  {{"menuState", QVariant::fromValue<QObject*>(menuState)}});
        ASSERT_NE(menu, nullptr);
        menu->setSize(size);
        QQuickItem* overlay = w.load(QUrl("qrc:/Pages/Home/HomeOnboardingOverlay.qml"));
        ASSERT_NE(overlay, nullptr);
        overlay->setSize(size);
        auto* tour = overlay->property("tour").value<kl::HomeOnboardingOverlayState*>();
        ASSERT_NE(tour, nullptr);
        kltest::settle(20);
        const QRectF window(QPointF(0, 0), QSizeF(size));
        const auto sceneRect = [](QQuickItem* i) {
            return i->mapRectToScene(QRectF(0, 0, i->width(), i->height()));
        };
        const auto text = [](const QRectF& r) {
            return QStringLiteral("%1,%2 %3x%4")
                .arg(r.x())
                .arg(r.y())
                .arg(r.width())
                .arg(r.height())
                .toStdString();
        };
        // Filled from the measured geometry and compared with the table after the last step.
        QStringList moved;
        for (int i = 0; i < tour->stepCount(); ++i) {
            SCOPED_TRACE(testing::Message() << "step " << i + 1);
            // The tour opens on its first step, so that one is checked without a click. Later
            // steps are reached through the button rather than navigateTo, which tests the button
            // as well.
            if (i > 0) {
                ASSERT_TRUE(w.click("onboardingForward"));
                vc->advance(std::chrono::milliseconds(350));
                kltest::settle(20);
            }
            // Catches a click that was lost or counted twice before the wrong step's geometry is
            // judged.
            ASSERT_EQ(tour->currentIndex(), i);
            QQuickItem* dialog = w.find("onboardingDialog");
            ASSERT_TRUE(dialog && kltest::isShown(dialog));
            const QRectF d = sceneRect(dialog);
            EXPECT_TRUE(window.contains(d));
            w.window->grabWindow().save(shotName(QStringLiteral("tour_step%1").arg(i + 1), size));
            if (!tour->isHighlight()) {
                // In a 1280x720 window the centre must be at 640,360, whatever the dialog's own
                // size.
                EXPECT_EQ(d.center(), window.center()) << text(d);
                continue;
            }
            // Where the dialog would stand at the bottom, using its own measured height. With a
            // height of 200 in a 1280x720 window this is x 16 to 1264 and y 504 to 704. The test
            // therefore fixes place and width but leaves the height to the content.
            const QRectF atBottom(16, size.height() - 16 - d.height(), size.width() - 32,
                                  d.height());
            QQuickItem* frame = w.find("onboardingFrame");
            ASSERT_TRUE(frame && kltest::isShown(frame));
            const QRectF f = sceneRect(frame);
            // The frame decides which rule applies. If the bottom place is clear of it, the dialog
            // must stand exactly there; otherwise the step counts as moved, and the checks below
            // ask for the same left edge and width but for no particular y.
            if (!atBottom.intersects(f)) {
                EXPECT_EQ(d, atBottom) << text(d) << ", at the bottom: " << text(atBottom);
                continue;
            }
            moved << tour->highlightItem();
            EXPECT_FALSE(d.intersects(f)) << "frame " << f.y() << "+" << f.height() << ", dialog "
                                          << d.y() << "+" << d.height();
            EXPECT_EQ(d.x(), 16);
            EXPECT_EQ(d.width(), size.width() - 32);
        }
        // The lists are compared item by item in order, so a menu layout that shifts a row into or
        // out of the bottom place shows up here, and the table must then be changed with it.
        EXPECT_EQ(moved, c.moved) << moved.join(',').toStdString();
        // Clicked on the last step, where the closing button has to be present and within reach.
        ASSERT_TRUE(w.click("onboardingGotIt"));
    }
}

// The tour's surface takes the pointer's hover: a card beneath it neither sees the pointer nor
// shows its tooltip over the dialog, on a dimmed step or a clear one.
TEST_F(Grab, CardsBeneathTheTourShowNoTooltip) {
    kl::ScopedVirtualClock vc;
    const QSize size(1280, 720);
    QObject owner;
    kltest::QmlWindow w(size);
    auto* state = new kl::HomePageState(homeServices(true), &owner);
    QQuickItem* page = w.load(QUrl("qrc:/Pages/Home/HomePage.qml"),
                              {{"pageState", QVariant::fromValue<QObject*>(state)}});
    ASSERT_NE(page, nullptr);
    page->setSize(size);
    kltest::settle(20);
    QList<QQuickItem*> areas;
    // Walks the visual tree through childItems, since items made by a view's delegate need not be
    // QObject children of the page. Hidden card areas are left out.
    std::function<void(QQuickItem*)> collect = [&](QQuickItem* item) {
        if (item->objectName() == "homeCardArea" && kltest::isShown(item)) areas << item;
        for (QQuickItem* c : item->childItems())
            collect(c);
    };
    collect(page);
    ASSERT_FALSE(areas.isEmpty());
    // A dialog the page opens on its own (the launch prompt) would take the hover first.
    for (auto* dialog : w.host->openDialogs())
        dialog->close();
    kltest::settle(20);
    // Moves the pointer to the centre of the card and reports whether the card noticed. The first
    // move goes one pixel off, so the second is a real change of position even if the pointer
    // already rested at the centre.
    auto hover = [&](QQuickItem* area) {
        const QPointF p = area->mapToScene(QPointF(area->width() / 2, area->height() / 2));
        QTest::mouseMove(w.window.get(), p.toPoint() + QPoint(1, 1));
        QTest::mouseMove(w.window.get(), p.toPoint());
        kltest::settle(5);
        return area->property("containsMouse").toBool();
    };
    // Without the tour the pointer reaches the cards: the check below means something.
    QList<QQuickItem*> reached;
    // Keeps the cards that respond to the pointer. One that cannot be reached even without the
    // tour, for instance because it lies outside the window, would prove nothing later.
    for (QQuickItem* area : areas)
        if (hover(area)) reached << area;
    // Saved before the assertion ends the test, so that a failure leaves a picture of what covered
    // the cards.
    if (reached.isEmpty()) w.window->grabWindow().save(shotName("tour_hover_unreached", size));
    ASSERT_FALSE(reached.isEmpty()) << areas.size() << " cards";
    QQuickItem* overlay = w.load(QUrl("qrc:/Pages/Home/HomeOnboardingOverlay.qml"));
    ASSERT_NE(overlay, nullptr);
    overlay->setSize(size);
    auto* tour = overlay->property("tour").value<kl::HomeOnboardingOverlayState*>();
    ASSERT_NE(tour, nullptr);
    kltest::settle(20);
    // The first, second and last steps. After each change the clock and the window are moved on,
    // so the tour has taken its new shape before the pointer returns to the cards.
    for (int step : {0, 1, tour->stepCount() - 1}) {
        tour->navigateTo(step);
        vc->advance(std::chrono::milliseconds(350));
        kltest::settle(20);
        for (QQuickItem* area : reached)
            EXPECT_FALSE(hover(area)) << "step " << step + 1 << ", card at " << area->x();
    }
}

TEST_F(Grab, InformationPages) {
    shoot("faq", QUrl("qrc:/Pages/Help/FAQHelp.qml"), {}, [](kltest::QmlWindow& w, QQuickItem*) {
        auto* list = w.find("faqList");
        ASSERT_NE(list, nullptr);
        // The number of questions is fixed here, so adding or removing one on the page means
        // changing this figure too.
        EXPECT_EQ(list->property("count").toInt(), 10);
    });
    shoot("offline_help", QUrl("qrc:/Pages/Help/OfflineModeHelp.qml"), {},
          [](kltest::QmlWindow& w, QQuickItem* page) {
              auto* card = w.find("offlineCard");
              ASSERT_NE(card, nullptr);
              // The card is 600 wide or, in a narrow page, leaves 32 free: 1280 gives 600 and 400
              // gives 368. The two rules meet at 632, where both give 600.
              EXPECT_EQ(card->width(), page->width() > 632 ? 600 : page->width() - 32);
          });
    shoot("whats_new", QUrl("qrc:/Pages/Promotions/VersionTwelvePage.qml"), {});
    shoot("feedback", QUrl("qrc:/Pages/Help/FeedbackPage.qml"), [](QObject* owner) {
        // The services are left at their defaults, since the shot sends nothing. The message is
        // set before the page loads, so the first layout already has a filled field.
        auto* state = new kl::FeedbackPageState(kl::FeedbackServices{}, owner);
        state->setMessage("The blackout button saved my show.");
        return QVariantMap{{"pageState", QVariant::fromValue<QObject*>(state)}};
    });
    shoot("help_walkthrough", QUrl("qrc:/Pages/Help/HelpWalkthrough.qml"), {},
          [](kltest::QmlWindow&, QQuickItem* page) {
              // No controller is passed in; this is the one the page brings itself. show has to
              // come before jumpTo, which moves within the walkthrough that show has chosen.
              auto* help = page->property("controller").value<kl::HelpController*>();
              ASSERT_NE(help, nullptr);
              help->show("device-list", false, true);
              help->jumpTo(1);
          });
}

TEST_F(Grab, ProductPages) {
    // Goes through Product::fromMap, so the pages get products parsed from JSON rather than filled
    // in by hand. image_url is empty in all of them, which the placeholder check depends on.
    auto product = [](int id, const char* name, const char* description, const char* sku) {
        kl::Json m = {{"id", id},
                      {"name", name},
                      {"description", description},
                      {"sku", sku},
                      {"image_url", ""},
                      {"website_url", "x"},
                      {"downloads", {"https://kelvora.app/m/guide.pdf"}},
                      {"associated_fixture_id", 3},
                      {"warranty",
                       {{"id", 1},
                        {"name", "Two years"},
                        {"extendable", false},
                        {"lifetime", false},
                        {"warranty_days", 730},
                        {"warranty_months", 24},
                        {"warranty_years", 2}}}};
        return kl::Product::fromMap(m);
    };
    // Listed against the alphabet, so the click on the first row also proves the sorting. The
    // second product has a SKU and no description, the first a description and no SKU.
    std::vector<kl::Product> catalogue = {product(1, "Vantor Spot", "Spot moving head.", ""),
                                          product(2, "Lumaro RGBW Par", "", "LUM-PAR")};
    // Shared, because the callbacks are copied into every state that services() supplies; all
    // copies must write to the one vector the test reads.
    auto opened = std::make_shared<std::vector<int>>();
    auto services = [catalogue, opened] {
        kl::ProductsServices s;
        s.getProducts = [catalogue] {
            return QtFuture::makeReadyFuture(std::optional<std::vector<kl::Product>>(catalogue));
        };
        // Records the id and opens nothing, so the list stays on screen for the grab.
        s.openDetails = [opened](const QVariantMap& product, QObject*) {
            opened->push_back(product.value("id").toInt());
        };
        return s;
    };
    // Products without a picture show the placeholder light, not an empty disc.
    auto placeholderShown = [](kltest::QmlWindow& w, QQuickItem*) {
        auto* placeholder = w.find("productPlaceholder");
        ASSERT_NE(placeholder, nullptr);
        EXPECT_TRUE(kltest::isShown(placeholder));
    };
    shoot(
        "products", QUrl("qrc:/Pages/Product/ProductsPage.qml"),
        [services](QObject* owner) {
            auto* state = new kl::ProductsPageState(services(), owner);
            return QVariantMap{{"pageState", QVariant::fromValue<QObject*>(state)}};
        },
        [placeholderShown, opened](kltest::QmlWindow& w, QQuickItem* page) {
            placeholderShown(w, page);
            // The rows are the shared list's, by name: a click on one opens its details.
            opened->clear();
            ASSERT_TRUE(w.click("list-title-0"));
            EXPECT_EQ(*opened, std::vector<int>{2}); // "Lumaro" sorts first
        });
    shoot(
        "product_details", QUrl("qrc:/Pages/Product/ProductDetails.qml"),
        [services, catalogue](QObject* owner) {
            auto* state = new kl::ProductsPageState(services(), owner);
            // The second product is used because it has the SKU that the productLine check
            // expects.
            return QVariantMap{{"pageState", QVariant::fromValue<QObject*>(state)},
                               {"product", kl::ProductsPageState::toVariant(catalogue[1])}};
        },
        [placeholderShown](kltest::QmlWindow& w, QQuickItem* page) {
            auto* line = w.find("productLine");
            ASSERT_NE(line, nullptr);
            EXPECT_EQ(line->property("text").toString(), "SKU: LUM-PAR");
            placeholderShown(w, page);
        });
}

// Runs on the navigator alone, with no window: the addresses are handed over as values and the
// test reads back the tracked name.
TEST(PageTracker, FollowsAReplacement) {
    kl::AppNavigator nav;
    kl::AppCurrentPage current;
    kl::PageTracker tracker(current);
    nav.addObserver(&tracker);
    nav.setFirstPage("splash", QUrl("qrc:/a.qml"));
    // The first page is tracked as "/" and not under its own name, whereas the replacement below
    // is tracked by name.
    EXPECT_EQ(current.value(), "/");
    nav.replace("home", QUrl("qrc:/h.qml"), kl::RouteKind::fade);
    EXPECT_EQ(current.value(), "home");
    // A dialog that comes and goes must leave the tracked page at home; the value while it is open
    // is not checked.
    nav.pushDialog("dialog");
    nav.pop();
    EXPECT_EQ(current.value(), "home");
    // The tracker is destroyed before the navigator, being declared later, so it has to be taken
    // off the list or the navigator would keep a dangling pointer.
    nav.removeObserver(&tracker);
}

// The welcome logo draws: mid-animation the logo's box differs from the bare gradient.
TEST(WelcomeLogo, DrawsMidAnimation) {
    // This is a plain TEST without the Grab fixture, so it has to run the registrations itself.
    prepare();
    kltest::QmlWindow w(QSize(1280, 720));
    // The state is passed as an explicit null, so the page has to come up without one.
    QQuickItem* page = w.load(QUrl("qrc:/Pages/Welcome/WelcomePage.qml"),
                              {{"pageState", QVariant::fromValue<QObject*>(nullptr)}});
    ASSERT_NE(page, nullptr);
    page->setSize(QSizeF(1280, 720));
    // The logo is built apart from the page, once the page is up.
    QQuickItem* logo = nullptr;
    // The condition assigns the pointer as well as testing it, so logo is set once the wait
    // succeeds. qWaitFor keeps events running meanwhile and gives up after five seconds.
    ASSERT_TRUE(QTest::qWaitFor([&] { return (logo = w.find("welcomeLogo")) != nullptr; }, 5000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return logo->property("status").toInt() == 2; }, 5000));
    // The entrance (fade and growth) is over well before the animation's middle.
    ASSERT_TRUE(QTest::qWaitFor([&] { return logo->opacity() >= 1.0; }, 5000));
    QTest::qWait(200);
    // Measured after the growth has ended; an earlier box would be smaller than the logo that is
    // compared.
    const QRect box = logo->mapRectToScene(QRectF(0, 0, logo->width(), logo->height())).toRect();
    // Counts the pixels in the logo's box whose red, green and blue differences add up to more
    // than 60. Differences of 20, 30 and 15 make 65 and count; three of 20 make exactly 60 and do
    // not. Faint noise between two grabs is ignored that way.
    auto differing = [&](const QImage& a, const QImage& b) {
        int n = 0;
        for (int y = box.top(); y < box.bottom(); ++y)
            for (int x = box.left(); x < box.right(); ++x) {
                const QColor p = a.pixelColor(x, y), q = b.pixelColor(x, y);
                if (std::abs(p.red() - q.red()) + std::abs(p.green() - q.green()) +
                        std::abs(p.blue() - q.blue()) >
                    60)
                    ++n;
            }
        return n;
    };
    // The reference is taken from the same page with just the logo hidden, so the background is
    // the same in both pictures.
    logo->setVisible(false);
    kltest::settle(10);
    const QImage bare = w.window->grabWindow();
    logo->setVisible(true);
    // Called by name, since the logo is known here only as a QQuickItem. Stopping on the frame
    // keeps the picture still while the wait below polls it.
    QMetaObject::invokeMethod(logo, "gotoAndStop", Q_ARG(int, 25));
    // Frames are rendered off the UI thread: wait until the middle frame is on screen.
    QImage mid;
    (void)QTest::qWaitFor(
        [&] {
            // Each poll replaces mid, so the last grab is the one saved and judged. The wait's own
            // result is dropped: after a timeout the picture is still saved, and the final
            // expectation reports the failure.
            mid = w.window->grabWindow();
            return differing(bare, mid) > box.width() * box.height() / 20;
        },
        5000);
    mid.save(QDir::current().filePath("home_welcome_logo_mid.png"));
    const int changed = differing(bare, mid);
    // At least a twentieth of the box must have changed: for a box of 300x200 that means more than
    // 3000 of 60000 pixels.
    EXPECT_GT(changed, box.width() * box.height() / 20) << "the logo draws nothing";
}
