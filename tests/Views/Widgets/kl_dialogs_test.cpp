/*
 * Checks the shared dialogs and bottom sheets from the outside: the texts and order of their
 * buttons, which callback runs, and whether the dialog closes afterwards. Show calls place a
 * dialog in the test window's host and return a handle that becomes null when the dialog is gone,
 * so the tests use the handle as the sign of closing. Sheets open after a delay of 350 ms and are
 * driven by a virtual clock, while plain dialogs need just a settle. Number pads are tested here
 * as well, as sheets with limits, previews, hardware keys and scrolling.
 */
#include "Views/Widgets/kl_dialogs.h"

#include "Controllers/Helpers/clock.h"
#include "Controllers/Helpers/guarded_zone.h"
#include "Views/Decorations/kl_colors.h"
#include "Views/Widgets/number_pad.h"
#include "Views/qml_test_support.h"
#include "support/buttons_worded.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QQuickItem>
#include <stdexcept>

using namespace std::chrono_literals;
using kl::KLColors;
using kl::KLDialogController;
using kl::KLDialogs;
using kltest::QmlWindow;

namespace {

// Looks an item up by object name and returns its visible text. A missing item gives a marker with
// its name instead of a null access, so a failed comparison tells which item was not there.
QString textOf(QmlWindow& w, const QString& name) {
    QQuickItem* i = w.find(name);
    if (!i) return QStringLiteral("<missing ") + name + ">";
    QVariant t = i->property("text");
    if (!t.isValid() || t.toString().isEmpty()) {
        // buttons show their text through their content item
        if (auto* ci = qvariant_cast<QQuickItem*>(i->property("contentItem")))
            t = ci->property("text");
    }
    return t.toString();
}

// GoogleTest builds a new fixture for each test, so each one starts with its own window and no
// dialogs left over from another.
class Dialogs : public ::testing::Test {
protected:
    QmlWindow w;
};

TEST_F(Dialogs, actionDialogShowsItsTextsAndRunsTheActionThenCloses) {
    std::vector<QString> calls;
    auto c = KLDialogs::showActionDialog(w.window->contentItem(), "Delete", KLColors::red,
                                         "Delete this patch?", "Delete Patch",
                                         {.action = [&] { calls.push_back("action"); }});
    kltest::settle();
    ASSERT_TRUE(c);
    EXPECT_EQ(textOf(w, "dialog-title"), "Delete Patch");
    EXPECT_EQ(textOf(w, "dialog-message"), "Delete this patch?");
    EXPECT_EQ(textOf(w, "dialog-close"), "Cancel");
    EXPECT_EQ(textOf(w, "dialog-action"), "Delete");
    QQuickItem* bg = w.find("dialog-background");
    ASSERT_TRUE(bg);
    EXPECT_EQ(bg->property("color").value<QColor>(), KLColors::red);
    // close button left of the action button
    EXPECT_LT(w.find("dialog-close")->mapToScene({0, 0}).x(),
              w.find("dialog-action")->mapToScene({0, 0}).x());

    ASSERT_TRUE(w.click("dialog-action"));
    EXPECT_EQ(calls, std::vector<QString>{"action"});
    // The handle is null after the click: the controller does not outlive its dialog. Code that
    // keeps such a handle has to test it before use.
    EXPECT_FALSE(c);
    EXPECT_EQ(w.host->openDialogs().size(), 0);
}

TEST_F(Dialogs, barrierTapDoesNotCloseAnyDialog) {
    auto c = KLDialogs::showActionDialog(nullptr, "OK", KLColors::darkBlue, "Body", "Title");
    auto info = KLDialogs::showInfo(nullptr, "Message", "Info");
    kltest::settle();
    // Neither a click in the corner, outside both dialogs, nor Escape may close anything. Two
    // dialogs are open, so the count below would also reveal that just the top one had gone.
    w.clickAt(QPointF(5, 5));
    QTest::keyClick(w.window.get(), Qt::Key_Escape);
    kltest::settle();
    EXPECT_TRUE(c && c->isOpen());
    EXPECT_TRUE(info && info->isOpen());
    EXPECT_EQ(w.host->openDialogs().size(), 2);
}

TEST_F(Dialogs, overrideRunsAloneAndKeepsTheDialogOpen) {
    // The name override is legal for a variable, since the word has its special meaning only in a
    // member function declaration.
    int action = 0, override = 0;
    auto c = KLDialogs::showActionDialog(
        nullptr, "Save", KLColors::blue, "m", "t",
        {.action = [&] { ++action; }, .overrideStoreAction = [&] { ++override; }});
    kltest::settle();
    // When an override is given it replaces the action entirely and the dialog does not close
    // itself. Closing is then up to the code that supplied the override.
    ASSERT_TRUE(w.click("dialog-action"));
    EXPECT_EQ(action, 0);
    EXPECT_EQ(override, 1);
    EXPECT_TRUE(c && c->isOpen());
}

TEST_F(Dialogs, withoutActionTheActionButtonOnlyCloses) {
    auto c = KLDialogs::showActionDialog(nullptr, "OK", KLColors::blue, "m", "t");
    kltest::settle();
    ASSERT_TRUE(w.click("dialog-action"));
    EXPECT_FALSE(c);
}

TEST_F(Dialogs, closeLabelAndOnCancelRunBeforeClosing) {
    bool openAtCancel = false;
    // Declared before the call because onCancel captures it by reference. The callback reads it
    // when the button is pressed, by which time the assignment has been made.
    QPointer<KLDialogController> c;
    c = KLDialogs::showActionDialog(
        nullptr, "Reboot", KLColors::orange, "m", "t",
        {.closeLabel = "Nope", .onCancel = [&] { openAtCancel = c && c->isOpen(); }});
    kltest::settle();
    EXPECT_EQ(textOf(w, "dialog-close"), "Nope");
    ASSERT_TRUE(w.click("dialog-close"));
    // The cancel callback ran while the dialog was still open, so it can still use the controller.
    EXPECT_TRUE(openAtCancel);
    EXPECT_FALSE(c);
}

TEST_F(Dialogs, failingActionStillClosesAndPassesTheErrorOn) {
    auto c = KLDialogs::showActionDialog(nullptr, "Go", KLColors::blue, "m", "t",
                                         {.action = [] { throw std::runtime_error("boom"); }});
    kltest::settle();
    // Calling the controller directly lets the exception reach the caller, but the dialog is
    // marked closed before that. The controller object still exists at this moment, which is why
    // isOpen() can be asked on the next line.
    EXPECT_THROW(c->triggerAction(), std::runtime_error);
    EXPECT_FALSE(c->isOpen());

    // From the view the error reaches the guarded zone.
    std::string seen;
    // The handler is global and captures the local string by reference. The previous one is kept
    // so that it can be put back before this test ends.
    auto previous = kl::setZoneHandler(
        [&](std::exception_ptr e, const std::string&) { seen = kl::errorText(e); });
    auto d = KLDialogs::showActionDialog(nullptr, "Go", KLColors::blue, "m", "t",
                                         {.action = [] { throw std::runtime_error("boom2"); }});
    kltest::settle();
    ASSERT_TRUE(w.click("dialog-action"));
    // Restored right after the click, because the lambda would otherwise stay installed with a
    // reference to a dead local.
    kl::setZoneHandler(previous);
    EXPECT_EQ(seen, "boom2");
    EXPECT_FALSE(d);
}

TEST_F(Dialogs, infoDialogContinueCloses) {
    auto c = KLDialogs::showInfo(nullptr, "Saved", "Done");
    kltest::settle();
    EXPECT_EQ(textOf(w, "dialog-close"), "Continue");
    EXPECT_EQ(w.find("dialog-background")->property("color").value<QColor>(),
              QColor::fromRgba(0xFFFF5722));
    ASSERT_TRUE(w.click("dialog-close"));
    EXPECT_FALSE(c);
}

TEST_F(Dialogs, loadingDialogHasNoButtonsAndClosesByItsOwner) {
    auto c = KLDialogs::showLoading(nullptr, KLColors::darkBlue, "Sending...", "Please Wait");
    kltest::settle();
    EXPECT_EQ(textOf(w, "dialog-message"), "Sending...");
    EXPECT_EQ(w.find("dialog-close"), nullptr);
    EXPECT_EQ(w.find("dialog-action"), nullptr);
    // Without buttons the user has no way to dismiss this dialog, so its owner closes it from
    // code. closeTop() acts on whichever dialog is topmost.
    KLDialogs::closeTop(w.window->contentItem());
    kltest::settle();
    EXPECT_FALSE(c);
}

TEST_F(Dialogs, multipleActionDialogOffersTheConflictChoicesInOrder) {
    std::vector<QString> calls;
    // The button labels are fixed by position: the first callback belongs to "Keep My Changes" and
    // the second to "Use Server Version". Swapping the callbacks would silently swap their
    // meaning.
    auto c = KLDialogs::showMultipleActionDialog(
        nullptr, {[&] { calls.push_back("mine"); }, [&] { calls.push_back("server"); }},
        KLColors::darkBlue, "Both changed", [&] { calls.push_back("cancel"); });
    kltest::settle();
    EXPECT_EQ(textOf(w, "dialog-title"), "Sync Conflict");
    EXPECT_EQ(textOf(w, "dialog-button-0"), "Keep My Changes");
    EXPECT_EQ(textOf(w, "dialog-button-1"), "Use Server Version");
    EXPECT_EQ(textOf(w, "dialog-close"), "Cancel");
    const double x0 = w.find("dialog-button-0")->mapToScene({0, 0}).x();
    const double x1 = w.find("dialog-button-1")->mapToScene({0, 0}).x();
    const double xc = w.find("dialog-close")->mapToScene({0, 0}).x();
    EXPECT_LT(x0, x1);
    EXPECT_LT(x1, xc);
    ASSERT_TRUE(w.click("dialog-button-1"));
    EXPECT_EQ(calls, std::vector<QString>{"server"});
    EXPECT_FALSE(c);

    // With a single callback the second button is not created at all, and the cancel button still
    // works.
    auto d = KLDialogs::showMultipleActionDialog(nullptr, {[] {}}, KLColors::darkBlue, "m",
                                                 [&] { calls.push_back("cancel"); });
    kltest::settle();
    EXPECT_EQ(w.find("dialog-button-1"), nullptr);
    ASSERT_TRUE(w.click("dialog-close"));
    EXPECT_EQ(calls.back(), "cancel");
    EXPECT_FALSE(d);
}

TEST_F(Dialogs, freeformWithoutActionOffersCancelAlone) {
    kl::DialogContent content;
    content.url = QUrl("qrc:/Views/KLDialogButton.qml"); // any view
    auto c =
        KLDialogs::showFreeformActionDialog(nullptr, "Send", KLColors::blue, content, "Firmware");
    kltest::settle();
    ASSERT_TRUE(c);
    EXPECT_NE(c->content(), nullptr);
    // No action was passed, so there is nothing to confirm. The check below asks whether the
    // button is shown, which also holds if the item exists but is hidden.
    EXPECT_FALSE(c->hasActionButton());
    EXPECT_FALSE(kltest::isShown(w.find("dialog-action")));
    EXPECT_TRUE(kltest::isShown(w.find("dialog-close")));
    ASSERT_TRUE(w.click("dialog-close"));
    EXPECT_FALSE(c);
}

TEST_F(Dialogs, freeformFailingActionStaysOpen) {
    kl::DialogContent content;
    content.url = QUrl("qrc:/Views/KLDialogButton.qml");
    // Swallows the expected error from the click. The earlier handler is put back as soon as the
    // click is done.
    auto previous = kl::setZoneHandler([](std::exception_ptr, const std::string&) {});
    auto c = KLDialogs::showFreeformActionDialog(
        nullptr, "Rename", KLColors::blue, content, "Name",
        {.action = [] { throw std::runtime_error("invalid"); }});
    kltest::settle();
    ASSERT_TRUE(w.click("dialog-action"));
    kl::setZoneHandler(previous);
    // This is the difference from showActionDialog: there a failing action closes the dialog, here
    // it stays open, so the content remains available for another try.
    EXPECT_TRUE(c && c->isOpen());
    int ok = 0;
    auto d = KLDialogs::showFreeformActionDialog(nullptr, "Rename", KLColors::blue, content, "Name",
                                                 {.action = [&] { ++ok; }});
    kltest::settle();
    // The first dialog is still open, so both now have an item named dialog-action. Pressing
    // through the controller makes sure that the second one is meant.
    d->pressAction();
    kltest::settle();
    EXPECT_EQ(ok, 1);
    EXPECT_FALSE(d);
}

TEST_F(Dialogs, listDialogAlternatesColoursAndReturnsTheChoice) {
    QString chosen;
    auto c = KLDialogs::showListDialog(
        nullptr, KLColors::darkBlue, KLColors::blue, {"Linear", "Ease", "Sin"},
        [&](const QString& s) { chosen = s; }, "Choose a new curve");
    kltest::settle();
    EXPECT_EQ(w.find("dialog-background")->property("color").value<QColor>(), KLColors::blue);
    // Reads the colour from the button's background item. If the button or its background is
    // missing, the result is an invalid colour, which fails the comparison instead of crashing.
    auto colourOf = [&](int i) {
        auto* b = w.find(QStringLiteral("list-item-%1").arg(i));
        auto* bg = b ? qvariant_cast<QQuickItem*>(b->property("background")) : nullptr;
        return bg ? bg->property("color").value<QColor>() : QColor();
    };
    // Rows alternate by index, starting with the first colour passed in: even rows are darkBlue
    // and odd rows are blue.
    EXPECT_EQ(colourOf(0), KLColors::darkBlue);
    EXPECT_EQ(colourOf(1), KLColors::blue);
    EXPECT_EQ(colourOf(2), KLColors::darkBlue);
    auto* i0 = w.find("list-item-0");
    auto* i1 = w.find("list-item-1");
    EXPECT_EQ(i0->height(), 55);
    // Rows are 55 high with a gap of 8, so the tops of two neighbours lie 63 apart.
    EXPECT_EQ(i1->mapToScene({0, 0}).y() - i0->mapToScene({0, 0}).y(), 55 + 8);
    ASSERT_TRUE(w.click("list-item-1"));
    EXPECT_EQ(chosen, "Ease");
    EXPECT_FALSE(c);
}

TEST(BottomSheetLayout, wideWindowsLimitAndForceScrollControl) {
    // A wide window gets size limits and turns scroll control on although the caller passed false.
    auto wide = kl::bottomSheetLayout(QSizeF(1400, 1000), false);
    EXPECT_EQ(wide.maxWidth, 900);
    EXPECT_EQ(wide.maxHeight, 900);
    EXPECT_TRUE(wide.scrollControlled);
    // One pixel below the threshold of 900 both limits stay 0 and the caller's own flag decides
    // about scroll control. The last check shows that 900 itself already counts as wide.
    auto narrow = kl::bottomSheetLayout(QSizeF(899, 1000), false);
    EXPECT_EQ(narrow.maxWidth, 0);
    EXPECT_EQ(narrow.maxHeight, 0);
    EXPECT_FALSE(narrow.scrollControlled);
    EXPECT_TRUE(kl::bottomSheetLayout(QSizeF(899, 1000), true).scrollControlled);
    EXPECT_EQ(kl::bottomSheetLayout(QSizeF(900, 1000), false).maxWidth, 900);
}

TEST_F(Dialogs, safeSheetWaitsThenOpensAndReturnsItsResult) {
    kl::ScopedVirtualClock vc;
    kl::DialogContent content;
    content.url = QUrl("qrc:/Views/KLDialogButton.qml");
    auto f = KLDialogs::showSafeBottomSheet(w.window->contentItem(), content);
    // 349 ms and then one more pin the delay to exactly 350 ms: nothing may be open before the
    // last step.
    vc->advance(349ms);
    kltest::settle();
    EXPECT_EQ(w.host->openDialogs().size(), 0);
    vc->advance(1ms);
    kltest::settle();
    ASSERT_EQ(w.host->openDialogs().size(), 1);
    auto* sheet = w.host->top();
    EXPECT_EQ(sheet->kind(), "sheet");
    EXPECT_NE(sheet->content(), nullptr);
    // The value given to close() becomes the result of the future that the show call returned.
    sheet->close(QVariant(42));
    kltest::settle();
    // Must hold before result() is called, since QFuture::result() blocks until a result is there
    // and would hang the test.
    ASSERT_TRUE(f.isFinished());
    ASSERT_EQ(f.resultCount(), 1);
    EXPECT_EQ(f.result().toInt(), 42);
}

TEST_F(Dialogs, safeSheetOfAPageThatWentAwayNeverOpens) {
    kl::ScopedVirtualClock vc;
    auto* page = new QQuickItem(w.window->contentItem());
    kl::DialogContent content;
    content.url = QUrl("qrc:/Views/KLDialogButton.qml");
    auto f = KLDialogs::showSafeBottomSheet(page, content);
    vc->advance(100ms);
    // Deleted 100 ms into the wait, so the page is gone when the delay ends. The following 300 ms
    // take the clock past the 350 ms mark.
    delete page;
    vc->advance(300ms);
    kltest::settle();
    // The future still finishes, but without a result, so nobody is left waiting for it. A caller
    // has to check resultCount() before reading a value.
    EXPECT_TRUE(f.isFinished());
    EXPECT_EQ(f.resultCount(), 0);
    EXPECT_EQ(w.host->openDialogs().size(), 0);
}

TEST(DialogsWide, safeSheetOnAWideWindowIsLimited) {
    QmlWindow w(QSize(1400, 1000));
    kl::ScopedVirtualClock vc;
    kl::DialogContent content;
    content.url = QUrl("qrc:/Views/KLDialogButton.qml");
    // Explicitly asks for no scroll control. The window is 1400 wide, so the layout rule for wide
    // windows overrides the request.
    KLDialogs::showSafeBottomSheet(nullptr, content, {.isScrollControlled = false});
    vc->advance(350ms);
    kltest::settle();
    auto* sheet = w.host->top();
    ASSERT_TRUE(sheet);
    EXPECT_TRUE(sheet->scrollControlled());
    EXPECT_EQ(sheet->maxSheetWidth(), 900);
    EXPECT_EQ(sheet->maxSheetHeight(), 900);
    auto* view =
        qobject_cast<QQuickItem*>(qvariant_cast<QObject*>(sheet->view()->property("contentItem")));
    ASSERT_TRUE(view);
    EXPECT_LE(sheet->view()->property("width").toDouble(), 900);
}

TEST_F(Dialogs, numberPadSheetAppliesThroughItsView) {
    kl::ScopedVirtualClock vc;
    std::vector<double> applied;
    kl::NumberPadBottomDrawer pad([&](double v) { applied.push_back(v); }, "Set Universe", 3);
    // The limits are set on the pad before it is passed to showNumberPad(), which is the call that
    // puts it on screen.
    pad.isDouble = false;
    pad.min = 0;
    pad.max = 32767;
    auto f = kl::showNumberPad(w.window->contentItem(), pad);
    vc->advance(350ms);
    kltest::settle();
    ASSERT_EQ(w.host->openDialogs().size(), 1);
    EXPECT_EQ(textOf(w, "pad-title"), "Set Universe");
    EXPECT_EQ(textOf(w, "keypad-value"), "3");
    EXPECT_TRUE(w.find("keypad-value")->property("font").value<QFont>().underline());
    // The starting value 3 is shown underlined, and the first digit typed replaces it. The text
    // therefore becomes "12" and not "312".
    ASSERT_TRUE(w.click("key-1"));
    ASSERT_TRUE(w.click("key-2"));
    EXPECT_EQ(textOf(w, "keypad-value"), "12");
    EXPECT_FALSE(w.find("key-0")->property("keyEnabled").toBool() == false);
    // hardware keys reach the sheet
    QTest::keyClick(w.window.get(), Qt::Key_5);
    kltest::settle();
    EXPECT_EQ(textOf(w, "keypad-value"), "125");
    ASSERT_TRUE(w.click("pad-apply"));
    EXPECT_EQ(applied, std::vector<double>{125});
    EXPECT_TRUE(f.isFinished());
    EXPECT_EQ(w.host->openDialogs().size(), 0);
}

// A start address field: CLEAR then APPLY must not hand the field a 0 below its minimum.
TEST_F(Dialogs, numberPadAppliesWithinItsLimitsAfterClear) {
    kl::ScopedVirtualClock vc;
    std::vector<double> applied;
    kl::NumberPadBottomDrawer pad([&](double v) { applied.push_back(v); }, "Set Starting DMX", 17);
    pad.isDouble = false;
    pad.min = 1;
    pad.max = 512;
    kl::showNumberPad(nullptr, pad);
    vc->advance(350ms);
    kltest::settle();
    // CLEAR shows 0 even though the minimum is 1. The limit is enforced when the value is applied,
    // so the field receives 1.
    ASSERT_TRUE(w.click("pad-clear"));
    EXPECT_EQ(textOf(w, "keypad-value"), "0");
    ASSERT_TRUE(w.click("pad-apply"));
    EXPECT_EQ(applied, std::vector<double>{1});
}

// The texts of the visible text items under root.
QStringList textsShown(QQuickItem* root) {
    QStringList out;
    // A hidden or fully transparent item ends the walk for its whole subtree, because its children
    // are not drawn either.
    if (!root || !root->isVisible() || root->opacity() == 0) return out;
    // The types are compared by class name because their C++ headers are private to Qt.
    const bool drawsText = root->inherits("QQuickText") || root->inherits("QQuickTextInput") ||
                           root->inherits("QQuickTextEdit");
    if (drawsText && !root->property("text").toString().trimmed().isEmpty())
        out << root->property("text").toString();
    for (QQuickItem* c : root->childItems())
        out << textsShown(c);
    return out;
}

// A value typed beyond the range is brought to its end without a word: the sheet shows the
// limit and no text but its own labels.
TEST(DialogsWide, numberPadBringsAValueIntoRangeWithoutAWord) {
    QmlWindow w(QSize(1280, 720));
    kl::ScopedVirtualClock vc;
    std::vector<double> applied;
    kl::NumberPadBottomDrawer pad([&](double v) { applied.push_back(v); }, "Set Starting DMX", 1);
    pad.isDouble = false;
    pad.min = 1;
    pad.max = 512;
    kl::showNumberPad(nullptr, pad);
    vc->advance(350ms);
    kltest::settle();
    // Taken before any key is pressed, as the reference for the comparison further down. The value
    // itself is removed from both lists, one entry each time, so a key labelled "1" stays in both
    // and does not disturb the result.
    QStringList shown = textsShown(w.window->contentItem());
    ASSERT_TRUE(shown.removeOne(QStringLiteral("1")));
    // Typing 600 passes the maximum of 512, and the display changes to 512 at once, before APPLY
    // is pressed.
    for (const char* key : {"key-6", "key-0", "key-0"})
        ASSERT_TRUE(w.click(key));
    EXPECT_EQ(textOf(w, "keypad-value"), "512");
    QStringList now = textsShown(w.window->contentItem());
    ASSERT_TRUE(now.removeOne(QStringLiteral("512")));
    // Sorted because the walk order of the items does not matter here, only which texts are
    // present.
    shown.sort();
    now.sort();
    EXPECT_EQ(now, shown) << "texts now: " << now.join(" | ").toStdString();
    kltest::settle(20);
    // Writes a picture of the window to the working directory for viewing by eye. Its return value
    // is not checked, so a failed save does not fail the test.
    w.window->grabWindow().save(QDir::current().filePath("number_pad_out_of_range.png"));
    ASSERT_TRUE(w.click("pad-apply"));
    EXPECT_EQ(applied, std::vector<double>{512});
}

TEST_F(Dialogs, numberPadCloseButtonTakesThePreviewBack) {
    kl::ScopedVirtualClock vc;
    std::vector<double> previews, applied;
    kl::NumberPadBottomDrawer pad([&](double v) { applied.push_back(v); }, "Set Value of Red", 10);
    pad.isDouble = false;
    pad.max = 255;
    pad.onPreview = [&](double v) { previews.push_back(v); };
    kl::showNumberPad(nullptr, pad);
    vc->advance(350ms);
    kltest::settle();
    ASSERT_TRUE(w.click("preview-toggle"));
    ASSERT_TRUE(w.click("key-7"));
    ASSERT_TRUE(w.click("pad-close"));
    // Switching the preview on sends the current 10, the typed key sends 7, and closing sends the
    // starting 10 again. The owner is back at its old level without any apply.
    EXPECT_EQ(previews, (std::vector<double>{10, 7, 10}));
    EXPECT_TRUE(applied.empty());
    EXPECT_EQ(w.host->openDialogs().size(), 0);
}

} // namespace
namespace {

// On a window too short for the whole pad its lower rows scroll into reach: a drag up on the
// sheet brings "APPLY" into the window, and a click on it applies.
TEST(DialogsShort, tallSheetOnAShortWindowScrollsToItsButtons) {
    QmlWindow w(QSize(800, 480));
    kl::ScopedVirtualClock vc;
    std::vector<double> applied;
    kl::NumberPadBottomDrawer pad([&](double v) { applied.push_back(v); }, "Set Value of Speed",
                                  50);
    pad.isDouble = false;
    pad.max = 255;
    pad.onPreview = [](double) {};
    pad.segments =
        std::vector<kl::NumberPadSegment>{{"Off", 0, 9}, {"Slow", 10, 127}, {"Fast", 128, 255}};
    kl::showNumberPad(nullptr, pad);
    vc->advance(350ms);
    kltest::settle();
    QQuickItem* apply = w.find("pad-apply");
    ASSERT_TRUE(apply);
    // Computed anew at each call, since scrolling moves the button within the window.
    auto bottomOfApply = [&] { return apply->mapToScene(QPointF(0, apply->height())).y(); };
    // Guards the premise of the test: if the pad fitted into 480 pixels, the check after the drag
    // would pass without any scrolling.
    ASSERT_GT(bottomOfApply(), 480) << "the pad fits this window; the case needs a taller pad";
    // drag up on the title bar
    const QPoint from(200, 25);
    QTest::mousePress(w.window.get(), Qt::LeftButton, Qt::NoModifier, from);
    // Twelve moves of 10 pixels, 16 ms apart, add up to a drag of 120 pixels. Small steps let the
    // view recognise a drag, which a single jump might not.
    for (int i = 1; i <= 12; ++i)
        QTest::mouseMove(w.window.get(), from - QPoint(0, 10 * i), 16);
    // held still before the release: the content stays where the finger left it (no fling)
    QTest::mouseMove(w.window.get(), from - QPoint(0, 120), 400);
    QTest::mouseRelease(w.window.get(), Qt::LeftButton, Qt::NoModifier, from - QPoint(0, 120), 400);
    kltest::settle();
    EXPECT_LE(bottomOfApply(), 480);
    // After scrolling the digit keys must still be within reach too. The 7 replaces the starting
    // 50, so exactly 7 is applied.
    ASSERT_TRUE(w.click("key-7"));
    ASSERT_TRUE(w.click("pad-apply"));
    EXPECT_EQ(applied, std::vector<double>{7});
}

} // namespace
namespace {

// Material draws a button's label in capitals. The shared dialogs and sheets, and the style's
// own buttons that pages put into them, show their labels as worded.
TEST(DialogLabels, dialogsAndSheetsDrawTheirLabelsAsWorded) {
    QmlWindow w;
    kl::ScopedVirtualClock vc;
    // Stands for the content a page supplies. The dialogs below get its address, so it has to live
    // until the last of them has closed, and it is declared after the window because it needs the
    // window's engine.
    QQmlComponent pageContent(&w.engine);
    pageContent.setData("import QtQuick\nimport QtQuick.Controls\n"
                        "Column { Button { text: \"Keep Going\" } ToolButton { text: \"Undo\" } }",
                        QUrl("qrc:/Views/TestPageContent.qml"));
    // Inline data with local imports is compiled on the spot, so the component can be checked
    // here. The error text explains a failure better than an empty dialog would.
    ASSERT_TRUE(pageContent.isReady()) << pageContent.errorString().toStdString();
    // Checks whatever is open at the moment and then closes it, so that each call sees one kind of
    // dialog and the next starts with an empty window.
    auto expectWorded = [&](const char* what) {
        kltest::settle();
        // Without an open dialog the search for capitals would find nothing and pass, so this has
        // to be checked first.
        EXPECT_FALSE(w.host->openDialogs().empty()) << what;
        const QStringList capitals = kltest::buttonsDrawnInCapitals(w.window->contentItem());
        EXPECT_TRUE(capitals.isEmpty())
            << what << ": drawn in capitals: " << capitals.join(" | ").toStdString();
        for (auto* c : w.host->openDialogs())
            c->close();
        kltest::settle();
    };
    KLDialogs::showActionDialog(nullptr, "Delete", KLColors::red, "m", "Delete Patch");
    expectWorded("action dialog");
    KLDialogs::showInfo(nullptr, "Saved", "Done");
    expectWorded("info dialog");
    KLDialogs::showMultipleActionDialog(nullptr, {[] {}, [] {}}, KLColors::darkBlue, "m", [] {});
    expectWorded("multiple action dialog");
    KLDialogs::showListDialog(
        nullptr, KLColors::darkBlue, KLColors::blue, {"Linear", "Ease"}, [](const QString&) {},
        "Choose a new curve");
    expectWorded("list dialog");
    KLDialogs::showFreeformActionDialog(nullptr, "Rename", KLColors::blue,
                                        {.component = &pageContent}, "Name", {.action = [] {}});
    expectWorded("freeform dialog with a page's buttons");
    KLDialogs::showSafeBottomSheet(nullptr, {.component = &pageContent});
    // Sheets need the 350 ms to pass before the check, unlike the dialogs above, which are
    // examined straight after the show call.
    vc->advance(350ms);
    expectWorded("sheet with a page's buttons");
    kl::NumberPadBottomDrawer pad([](double) {}, "Set Value of Speed", 50);
    pad.isDouble = false;
    pad.max = 255;
    pad.segments = std::vector<kl::NumberPadSegment>{{"Off", 0, 9}, {"Slow", 10, 255}};
    kl::showNumberPad(nullptr, pad);
    vc->advance(350ms);
    expectWorded("number pad");
}

} // namespace
