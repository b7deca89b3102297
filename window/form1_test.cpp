#include "window/form1.h"

#include <QAction>
#include <QDir>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QSlider>
#include <QStyleOptionButton>
#include <QStyleOptionSlider>
#include <QToolTip>
#include <QWindow>

#include <cmath>
#include <functional>
#include <new>
#include <stdexcept>

#include <gtest/gtest.h>

#include "desktop/web_page.h"
#include "runtime/test_support.h"
#include "runtime/text.h"
#include "window/icon_sizes.h"
#include "window/messages.h"
#include "window/test_dialogs.h"
#include "window/test_toolkit.h"

#ifdef _WIN32
#include "desktop/test_url_handler.h"
#endif

namespace {

// As the message is handed to the toolkit, its lines part at carriage returns; the real box shows
// the same text with line feeds, which AboutInTheRealMessageBox checks.
const QString kAbout = QStringLiteral(
    "Strevane by Marbek, made with C++ and Qt\rAll this does it read and write\r"
    "to the Jedi Knight Multi Player\rCharacter files\rNothing special, but I was bored...");

// Every control of the client area, in pixels (twips / 15).
const struct ControlPlace {
    // The Qt object name by which findChild looks the control up.
    const char* name;
    // Relative to the client widget. Command1, laid out at 120, 5640 with size 1335 x 375 twips,
    // comes to 8, 376 and 89 x 25 pixels. Savefile's top of 6840 twips gives 456, below the
    // client's height of 408.
    QRect rect;
} kPlaces[] = {
    { "Jump", { 8, 8, 113, 17 } },
    { "Force1", { 120, 8, 200, 17 } },
    { "Label2", { 8, 32, 113, 17 } },
    { "Force2", { 120, 32, 200, 17 } },
    { "Label3", { 8, 56, 113, 17 } },
    { "Force3", { 120, 56, 200, 17 } },
    { "Label4", { 8, 80, 105, 17 } },
    { "Force4", { 120, 80, 200, 17 } },
    { "Label5", { 8, 104, 105, 17 } },
    { "Force5", { 120, 104, 200, 17 } },
    { "Label6", { 8, 128, 105, 17 } },
    { "Force6", { 120, 128, 200, 17 } },
    { "Label7", { 8, 152, 113, 17 } },
    { "Force7", { 120, 152, 200, 17 } },
    { "Label8", { 8, 176, 105, 17 } },
    { "Force8", { 120, 176, 200, 17 } },
    { "Label9", { 8, 200, 105, 17 } },
    { "Force9", { 120, 200, 200, 17 } },
    { "Label10", { 8, 224, 113, 17 } },
    { "Force10", { 120, 224, 200, 17 } },
    { "Label11", { 8, 248, 113, 17 } },
    { "Force11", { 120, 248, 200, 17 } },
    { "Label12", { 8, 272, 105, 17 } },
    { "Force12", { 120, 272, 200, 17 } },
    { "Label13", { 8, 296, 113, 17 } },
    { "Force13", { 120, 296, 200, 17 } },
    { "Label14", { 8, 320, 105, 17 } },
    { "Force14", { 120, 320, 200, 17 } },
    { "Label15", { 8, 344, 113, 17 } },
    { "Force15", { 120, 344, 200, 17 } },
    { "Command1", { 8, 376, 89, 25 } },
    { "Command2", { 248, 376, 73, 25 } },
    { "Weirdchar", { 144, 384, 65, 19 } },
    { "Savefile", { 16, 456, 297, 19 } },
};

// The fifteen rows as a user reads them.
const struct RowText {
    // Object name of the label, not its text: the label named Jump reads "Force Level", while
    // "Force Jump" stands on Label2.
    const char* label;
    const char* caption;
    const char* slider;
    // Highest level of the slider; its lowest is 0 in each row.
    int max;
} kRows[] = {
    { "Jump", "Force Level", "Force1", 8 },
    { "Label2", "Force Jump", "Force2", 4 },
    { "Label3", "Force Speed", "Force3", 4 },
    { "Label4", "Force Seeing", "Force4", 4 },
    { "Label5", "Force Pull", "Force5", 4 },
    { "Label6", "Force Heal", "Force6", 4 },
    { "Label7", "Force Persuasion", "Force7", 4 },
    { "Label8", "Force Blinding", "Force8", 4 },
    { "Label9", "Force Absorb", "Force9", 4 },
    { "Label10", "Force Protection", "Force10", 4 },
    { "Label11", "Force Throw", "Force11", 4 },
    { "Label12", "Force Grip", "Force12", 4 },
    { "Label13", "Force Lightning", "Force13", 4 },
    { "Label14", "Force Destruction", "Force14", 4 },
    { "Label15", "Force Deadlysight", "Force15", 4 },
};

QString Name(const char* name)
{
    return QString::fromLatin1(name);
}

// The title as the window system shows it, its mark for changes resolved.
QString ShownTitle(Form1& form)
{
    // Asking for the native id makes Qt create the window's QWindow, so that windowHandle() is not
    // null even for a form never shown.
    form.winId();
    return form.windowHandle()->title();
}

// A window whose dialogs are scripted, with the registry and web opener
// replaced: m_installPath is what the registry gives, m_opened what the opener
// was asked to start.
class Form1Test : public ::testing::Test {
protected:
    // Tests close windows within one long-lived application, and closing the last one would
    // otherwise ask it to quit. EachWayToQuitEndsTheProgram turns this on again for itself, and
    // the destructor restores Qt's default.
    Form1Test() { QApplication::setQuitOnLastWindowClosed(false); }
    ~Form1Test() override { QApplication::setQuitOnLastWindowClosed(true); }

    // The lambdas hold the fixture's address and read its fields when called, not when services()
    // runs. A form given them must therefore not outlive the fixture.
    DesktopServices services()
    {
        return { [this] {
                    return Desktop::GameLocation { m_installPath, {} };
                },
            [this](const std::string& address, QObject*, const DesktopServices::Report& report) {
                // Recorded before any failure is reported, so m_opened counts attempts, failed
                // ones included. The report is made within the call, so its box is there as soon
                // as the menu item's trigger() returns.
                m_opened.push_back(address);
                if (m_webFailure)
                    report(RuntimeError(*m_webFailure));
            } };
    }

    // Shortcuts and keyboard focus need an active window, hence the wait. A failed ASSERT here
    // leaves just this helper: the test is marked failed but its body runs on.
    void showActive(Form1& form)
    {
        form.show();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&form, kLongestWaitMs));
    }

    // Empty unless a test sets it, which makes Dir "\Player".
    QString m_installPath;
    std::vector<std::string> m_opened;
    // The error number the opener reports; unset means that it succeeds.
    std::optional<int> m_webFailure;
    // A member of the fixture, so it outlives the forms that the test bodies create on their
    // stacks, as Form1 asks of its toolkit.
    ScriptedToolkit m_toolkit;
};

TEST_F(Form1Test, EveryControlSitsAtItsPlaceUnderItsName)
{
    Form1 form(m_toolkit, services());
    for (const ControlPlace& place : kPlaces) {
        auto* control = form.findChild<QWidget*>(Name(place.name));
        ASSERT_NE(control, nullptr) << place.name;
        // Geometry is relative to the parent, so the rectangles compare rightly just for direct
        // children of the client widget.
        EXPECT_EQ(control->parentWidget(), form.centralWidget()) << place.name;
        EXPECT_EQ(control->geometry(), place.rect) << place.name;
    }
    // The table proves that the known controls exist; these counts fail on a row added beyond it.
    EXPECT_EQ(form.findChildren<QSlider*>().size(), 15);
    EXPECT_EQ(form.findChildren<QLabel*>().size(), 15);
}

TEST_F(Form1Test, ClientAreaIs326By408BelowTheMenuBarAndFixed)
{
    Form1 form(m_toolkit, services());
    showActive(form);
    QWidget* client = form.centralWidget();
    EXPECT_EQ(client->size(), QSize(326, 408));
    EXPECT_EQ(client->x(), 0);
    // QRect::bottom() is the last row inside the rectangle, so the client starts one pixel further
    // down.
    EXPECT_EQ(client->y(), form.menuBar()->geometry().bottom() + 1);
    EXPECT_GT(form.menuBar()->height(), 0);
    EXPECT_EQ(form.size(), QSize(326, 408 + form.menuBar()->height()));
    // Equal minimum and maximum sizes are what the layout's SetFixedSize constraint leaves, and
    // what keeps the window from being resized.
    EXPECT_EQ(form.minimumSize(), form.maximumSize());
    EXPECT_EQ(form.minimumSize(), form.size());
}

TEST_F(Form1Test, CaptionGetsTheVersionAndTheBorderHasOnlyTheCloseBox)
{
    Form1 form(m_toolkit, services());
    // The title set by Form_Load ends in "[*]", which the window system gets as nothing while no
    // change is pending.
    EXPECT_EQ(ShownTitle(form), QStringLiteral("Marbek's Strevane - 1.0"));
    const Qt::WindowFlags flags = form.windowFlags();
    EXPECT_TRUE(flags & Qt::WindowCloseButtonHint);
    EXPECT_TRUE(flags & Qt::WindowSystemMenuHint);
    EXPECT_TRUE(flags & Qt::WindowTitleHint);
    EXPECT_FALSE(flags & Qt::WindowMinimizeButtonHint);
    EXPECT_FALSE(flags & Qt::WindowMaximizeButtonHint);
    EXPECT_FALSE(form.windowIcon().isNull());
    EXPECT_TRUE(form.windowIcon().availableSizes().contains(QSize(32, 32)));
    // Every size the icon theme gets up to the 64 pixels that title bars and
    // task bars ask for, each one a picture that loads; nothing larger.
    for (const int size : { STREVANE_ICON_SIZES }) {
        // Compared for equality, so a missing small size fails as surely as a large one that
        // slipped in.
        EXPECT_EQ(form.windowIcon().availableSizes().contains(QSize(size, size)), size <= 64)
            << size;
        if (size <= 64) {
            // The ratio of 1.0 asks for plain pixels whatever the screen's scale. A picture that
            // did not load would give another size.
            EXPECT_EQ(form.windowIcon().pixmap(QSize(size, size), 1.0).size(), QSize(size, size))
                << size;
        }
    }
}

TEST_F(Form1Test, OpensCentredOnTheScreen)
{
    Form1 form(m_toolkit, services());
    showActive(form);
    const QPoint screenCentre = form.screen()->availableGeometry().center();
    const QPoint centre = form.frameGeometry().center();
    // Both centres are rounded to whole pixels, and so is the position the window moves to, so
    // offsets across and down may add up to 2.
    EXPECT_LE((centre - screenCentre).manhattanLength(), 2)
        << centre.x() << "," << centre.y() << " vs " << screenCentre.x() << "," << screenCentre.y();
}

TEST_F(Form1Test, RowsShowTheirCaptionsAndSlidersStartAtZero)
{
    Form1 form(m_toolkit, services());
    for (int row = 1; row <= 15; ++row) {
        // Rows count from 1 as in force() and label(), the table from 0.
        const RowText& text = kRows[row - 1];
        QLabel* label = form.label(row);
        QSlider* slider = form.force(row);
        EXPECT_EQ(label->objectName(), Name(text.label)) << row;
        EXPECT_EQ(label->text(), Name(text.caption)) << row;
        EXPECT_EQ(label->buddy(), slider) << row;
        EXPECT_EQ(slider->objectName(), Name(text.slider)) << row;
        EXPECT_EQ(slider->accessibleName(), Name(text.caption)) << row;
        EXPECT_EQ(slider->orientation(), Qt::Horizontal) << row;
        EXPECT_EQ(slider->minimum(), 0) << row;
        EXPECT_EQ(slider->maximum(), text.max) << row;
        EXPECT_EQ(slider->singleStep(), 1) << row;
        EXPECT_EQ(slider->pageStep(), 5) << row;
        EXPECT_EQ(slider->value(), 0) << row;
        EXPECT_EQ(slider->tickPosition(), QSlider::TicksBelow) << row;
        EXPECT_EQ(slider->tickInterval(), 1) << row;
    }
    // The rows just outside both ends, 0 and 16, must throw rather than reach past the array.
    EXPECT_THROW(form.force(0), RuntimeError);
    EXPECT_THROW(form.force(16), RuntimeError);
}

TEST_F(Form1Test, KeysMoveASliderInWholeStepsWithinItsRange)
{
    Form1 form(m_toolkit, services());
    showActive(form);
    QSlider* force2 = form.force(2);
    force2->setFocus();
    QTest::keyClick(force2, Qt::Key_Right);
    EXPECT_EQ(force2->value(), 1);
    // The page step is 5, so 1 + 5 = 6 is held to the maximum of 4. Further down, 3 - 5 = -2 is
    // held to 0 in the same way.
    QTest::keyClick(force2, Qt::Key_PageUp);
    EXPECT_EQ(force2->value(), 4);
    QTest::keyClick(force2, Qt::Key_Right);
    EXPECT_EQ(force2->value(), 4);
    QTest::keyClick(force2, Qt::Key_Left);
    EXPECT_EQ(force2->value(), 3);
    QTest::keyClick(force2, Qt::Key_PageDown);
    EXPECT_EQ(force2->value(), 0);
    // Moving a slider does not enable Save; loading a file does.
    EXPECT_FALSE(form.command2()->isEnabled());
}

TEST_F(Form1Test, ButtonsAndHiddenFieldsStartAsLaidOut)
{
    Form1 form(m_toolkit, services());
    showActive(form);
    EXPECT_EQ(form.command1()->text(), QStringLiteral("Open MPC File"));
    EXPECT_TRUE(form.command1()->isEnabled());
    EXPECT_EQ(form.command2()->text(), QStringLiteral("Save"));
    EXPECT_FALSE(form.command2()->isEnabled());

    EXPECT_EQ(form.weirdchar()->text(), QStringLiteral("\n"));
    EXPECT_EQ(form.savefile()->text(), QStringLiteral("No"));
    // Meaningful because the form is on screen by now: children of a window not yet shown are
    // invisible anyway.
    EXPECT_FALSE(form.weirdchar()->isVisible());
    EXPECT_FALSE(form.savefile()->isVisible());

    // TextField.HandsBackExactlyTheTextSet shows that they keep any text.
}

TEST_F(Form1Test, TabRunsFromCommand1ThroughTheSlidersAndPassesOverADisabledSave)
{
    Form1 form(m_toolkit, services());
    showActive(form);
    // The constructor gives Command1 the focus, and it takes effect once the window is active.
    ASSERT_EQ(QApplication::focusWidget(), form.command1());

    for (bool saveEnabled : { false, true }) {
        // Switched directly, without loading a file, since the order of focus depends on nothing
        // else here.
        form.command2()->setEnabled(saveEnabled);
        form.command1()->setFocus();
        std::vector<QWidget*> expected;
        for (int row = 1; row <= 15; ++row)
            expected.push_back(form.force(row));
        if (saveEnabled)
            expected.push_back(form.command2());
        // The chain closes on its starting point: 16 tabs with Save disabled, 17 with it enabled.
        expected.push_back(form.command1());
        for (std::size_t step = 0; step < expected.size(); ++step) {
            // Sent to whichever widget has the focus now, so each tab continues from where the
            // last one landed.
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            // Stops at the first wrong stop, since each later one would be off as well; it also
            // catches a lost focus before the next key would be sent to a null widget.
            ASSERT_EQ(QApplication::focusWidget(), expected[step])
                << "save " << (saveEnabled ? "enabled" : "disabled") << ", tab " << step + 1
                << " reached "
                << (QApplication::focusWidget()
                           ? QApplication::focusWidget()->objectName().toStdString()
                           : std::string("nothing"));
        }
    }
}

// The items in order, with the standard keys beside their captions.
TEST_F(Form1Test, MenuHoldsAboutWebsiteExitInOrder)
{
    Form1 form(m_toolkit, services());
    auto* file = form.findChild<QMenu*>(QStringLiteral("file"));
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(file->title(), QStringLiteral("&File"));
    const struct {
        const char* name;
        const char* caption;
        QKeySequence keys;
    } items[] = {
        { "about", "&About", QKeySequence(Qt::Key_F1) },
        { "Web", "&Website", QKeySequence() },
        { "Exit", "E&xit", QKeySequence(Qt::CTRL | Qt::Key_Q) },
    };
    const QList<QAction*> actions = file->actions();
    // Fatal on a mismatch, because the loop indexes three actions.
    ASSERT_EQ(actions.size(), 3);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(actions[i]->objectName(), Name(items[i].name)) << i;
        EXPECT_EQ(actions[i]->text(), Name(items[i].caption)) << i;
        EXPECT_EQ(actions[i]->shortcut(), items[i].keys) << i;
    }
    // The File menu is the menu bar's sole entry.
    EXPECT_EQ(form.menuBar()->actions(), QList<QAction*> { file->menuAction() });
}

// Finds a menu item by the object name buildMenu gives it: "about", "Web" or "Exit". Callers use
// the result unchecked, so the name must be one of these, in this spelling.
QAction* MenuItem(Form1& form, const char* name)
{
    return form.findChild<QAction*>(Name(name));
}

// Through its key, F1; the real box below comes through the menu item.
TEST_F(Form1Test, AboutShowsFiveLinesWithNoTitle)
{
    Form1 form(m_toolkit, services());
    showActive(form);
    QTest::keyClick(&form, Qt::Key_F1);
    ASSERT_EQ(m_toolkit.boxes.size(), 1u);
    EXPECT_EQ(m_toolkit.boxes[0].prompt, kAbout);
    EXPECT_EQ(m_toolkit.boxes[0].style, 0);
    EXPECT_EQ(m_toolkit.boxes[0].title, QString());
}

TEST_F(Form1Test, AboutInTheRealMessageBox)
{
    // The default constructor brings its own QtToolkit, so a real box appears instead of an entry
    // in m_toolkit.boxes.
    Form1 form;
    showActive(form);
    QString text;
    QString title;
    // Starts at a value the test does not expect, so that NoIcon below can only have been read
    // from the box.
    QMessageBox::Icon icon = QMessageBox::Critical;
    QWidget* parent = nullptr;
    // Set up before the menu item is triggered, because the box is modal and has to be read and
    // closed while it is open. Its properties are copied out for the checks that follow.
    ModalAnswer answer([&](QWidget* modal) {
        auto* box = qobject_cast<QMessageBox*>(modal);
        // Inside the lambda this leaves the lambda alone; the test body goes on to the checks
        // after the trigger.
        ASSERT_NE(box, nullptr);
        text = box->text();
        title = box->windowTitle();
        icon = box->icon();
        parent = box->parentWidget();
        box->accept();
    });
    MenuItem(form, "about")->trigger();
    ASSERT_FALSE(answer.timedOut());
    EXPECT_EQ(text,
        QStringLiteral("Strevane by Marbek, made with C++ and Qt\nAll this does it read and write\n"
                       "to the Jedi Knight Multi Player\nCharacter files\n"
                       "Nothing special, but I was bored..."));
    // The message carries an empty title, as the scripted test above shows; the real box puts the
    // program's name there.
    EXPECT_EQ(title, QStringLiteral("Strevane"));
    EXPECT_EQ(icon, QMessageBox::NoIcon);
    EXPECT_EQ(parent, &form);
}

TEST_F(Form1Test, DirIsTheInstallPathFollowedByPlayer)
{
    // The path is joined by plain appending: a trailing backslash stays and gives two in a row,
    // and no path at all gives "\Player". The last two cases carry letters beyond ASCII, one of
    // them in Cyrillic.
    static const struct {
        const char* installPath;
        const char* dir;
    } cases[] = {
        { "", "\\Player" },
        { "C:\\Games\\Jedi Knight", "C:\\Games\\Jedi Knight\\Player" },
        { "C:\\Games\\Jedi Knight\\", "C:\\Games\\Jedi Knight\\\\Player" },
        { "D:", "D:\\Player" },
        { "C:\\Spiele\\R\u00e9publique", "C:\\Spiele\\R\u00e9publique\\Player" },
        { "C:\\\u0418\u0433\u0440\u044b", "C:\\\u0418\u0433\u0440\u044b\\Player" },
    };
    for (const auto& c : cases) {
        // Set before the form exists, since Form_Load asks for the install path once, during
        // construction.
        m_installPath = QString::fromUtf8(c.installPath);
        Form1 form(m_toolkit, services());
        EXPECT_EQ(form.Dir, QString::fromUtf8(c.dir)) << c.installPath;
        EXPECT_EQ(ShownTitle(form), QStringLiteral("Marbek's Strevane - 1.0")) << c.installPath;
    }
}

TEST_F(Form1Test, DirWithoutAGameFromTheRealRegistry)
{
    // A fresh folder as Wine prefix holds no registry with the game in it, so the lookup finds no
    // install path. The variable must be in place before the form is built.
    TempFolder prefix;
    ScopedEnv wine("WINEPREFIX", prefix.path());
    // No services are passed, so the default, DesktopServices::real(), does the lookup.
    Form1 form(m_toolkit);
    EXPECT_EQ(form.Dir, QStringLiteral("\\Player"));
}

TEST_F(Form1Test, WebsiteCallsTheOpenerWithTheAddressAndNothingElse)
{
    Form1 form(m_toolkit, services());
    MenuItem(form, "Web")->trigger();
    ASSERT_EQ(m_opened.size(), 1u);
    EXPECT_EQ(m_opened[0], Desktop::WebPageAddress());
    EXPECT_TRUE(m_toolkit.boxes.empty());
    EXPECT_TRUE(m_toolkit.opens.empty());
}

TEST_F(Form1Test, WebsiteShowsTheOpenersFailure)
{
    m_webFailure = Err::FileNotFound;
    Form1 form(m_toolkit, services());
    MenuItem(form, "Web")->trigger();
    ASSERT_EQ(m_toolkit.boxes.size(), 1u);
    // Compared with what Messages makes of the same error, so that a change of wording there does
    // not break this test.
    EXPECT_EQ(
        m_toolkit.boxes[0].prompt, Messages::WebError(RuntimeError(Err::FileNotFound)).prompt);
    EXPECT_EQ(m_toolkit.boxes[0].style, 48);
    EXPECT_EQ(m_toolkit.boxes[0].title, QStringLiteral("Error"));
}

// A failure that no outcome words, thrown out of a handler's work or out of
// the registry lookup at start, gets a box; the window goes on, and what was
// thrown is on standard error.
TEST_F(Form1Test, AFailureNothingWordsGetsABoxAndTheWindowGoesOn)
{
    DesktopServices failing = services();
    // The return type is spelt out because a body that just throws would deduce void, which
    // findGame cannot take.
    failing.findGame = []() -> Desktop::GameLocation { throw std::bad_alloc(); };
    failing.openWebPage = [](const std::string&, QObject*, const DesktopServices::Report&) {
        throw std::logic_error("a fault");
    };
    ::testing::internal::CaptureStderr();
    Form1 form(m_toolkit, failing);
    // The exception is caught inside the guarded lookup, so m_game keeps its empty path and
    // Form_Load goes on to set Dir from it.
    EXPECT_EQ(form.Dir, QStringLiteral("\\Player"));
    MenuItem(form, "Web")->trigger();
    const std::string trace = ::testing::internal::GetCapturedStderr();
    // Each trace line is the type's name followed by what(), and for bad_alloc the two read the
    // same.
    EXPECT_NE(trace.find("strevane: std::bad_alloc: std::bad_alloc\n"), std::string::npos) << trace;
    EXPECT_NE(trace.find("strevane: std::logic_error: a fault\n"), std::string::npos) << trace;
    // The first box comes from the constructor, the second from the menu item.
    ASSERT_EQ(m_toolkit.boxes.size(), 2u);
    EXPECT_EQ(m_toolkit.boxes[0].prompt, QStringLiteral("Out of memory"));
    EXPECT_EQ(m_toolkit.boxes[1].prompt, QStringLiteral("Internal error"));
    for (const auto& box : m_toolkit.boxes) {
        EXPECT_EQ(box.style, 16);
        EXPECT_EQ(box.title, QStringLiteral("Error"));
    }
    MenuItem(form, "about")->trigger();
    // A further box shows that the window still answers after both failures.
    EXPECT_EQ(m_toolkit.boxes.size(), 3u);
}

// The real launcher, with no opener for the address, reports error 53 and
// names the opener it tried.
TEST_F(Form1Test, WebsiteWithTheRealLauncherAndNoOpenerShowsError53)
{
#ifdef _WIN32
    const QString tried = QStringLiteral("Windows' shell");
    // Windows starts the program registered for https; here it is missing,
    // which also keeps a real browser from starting.
    const ScopedUrlHandler https(L"https", L"\"C:\\No Such Folder\\browser.exe\" \"%1\"");
    ASSERT_EQ(https.command(), L"\"C:\\No Such Folder\\browser.exe\" \"%1\"");
    // Searching backwards from position 0 can match at the very start alone, so this tests for a
    // prefix.
    ASSERT_EQ(Desktop::WebPageAddress().rfind("https:", 0), 0u) << "only https is stood in for";
#else
    // With an empty folder as the whole PATH, no xdg-open can be found, whatever the machine has
    // installed.
    TempFolder emptyPath;
    ScopedEnv path("PATH", emptyPath.path());
    const QString tried = QStringLiteral("xdg-open");
#endif
    Form1 form(m_toolkit);
    MenuItem(form, "Web")->trigger();
    // The launcher may report its failure later, from the event loop, so the box is awaited rather
    // than expected at once.
    ASSERT_TRUE(WaitFor([&] { return !m_toolkit.boxes.empty(); }));
    ASSERT_EQ(m_toolkit.boxes.size(), 1u);
    EXPECT_EQ(m_toolkit.boxes[0].prompt,
        QStringLiteral("File not found\rNo web browser or opener was found (tried %1).")
            .arg(tried));
    EXPECT_EQ(m_toolkit.boxes[0].style, 48);
    EXPECT_EQ(m_toolkit.boxes[0].title, QStringLiteral("Error"));
}

#ifndef _WIN32
// An opener that starts but finds no browser fails only when it ends; the
// window works meanwhile.
TEST_F(Form1Test, WebsiteOpenerThatFailsLaterShowsTheBox)
{
    TempFolder bin;
    // The script starts properly, stays alive for 0.3 s and then ends with a failing status, so
    // the failure can be known only after the menu item has returned.
    const auto opener = WriteBytes(bin / "xdg-open", "#!/bin/sh\nsleep 0.3\nexit 3\n");
    std::filesystem::permissions(opener, std::filesystem::perms::owner_all);
    // The test's folder comes first, so its xdg-open is found before an installed one; the system
    // folders stay because the script itself calls sleep.
    ScopedEnv path("PATH", bin.path().string() + ":/usr/bin:/bin");
    Form1 form(m_toolkit);
    MenuItem(form, "Web")->trigger();
    // The opener is still sleeping, so nothing has been reported yet.
    EXPECT_TRUE(m_toolkit.boxes.empty());
    MenuItem(form, "about")->trigger();
    ASSERT_TRUE(WaitFor([&] { return m_toolkit.boxes.size() == 2; }));
    // The About box comes first although Website was chosen before it, which proves that the
    // window did not wait for the opener.
    EXPECT_EQ(m_toolkit.boxes[0].prompt, Messages::About().prompt);
    EXPECT_EQ(m_toolkit.boxes[1].prompt,
        QStringLiteral("File not found\rNo web browser or opener was found (tried xdg-open)."));
    EXPECT_EQ(m_toolkit.boxes[1].style, 48);
    EXPECT_EQ(m_toolkit.boxes[1].title, QStringLiteral("Error"));
}
#endif

// The buttons' keys, which leave their captions as they are.
TEST_F(Form1Test, ButtonsHaveTheirKeys)
{
    Form1 form(m_toolkit, services());
    EXPECT_EQ(form.command1()->text(), QStringLiteral("Open MPC File"));
    EXPECT_EQ(form.command1()->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_O));
    EXPECT_EQ(form.command2()->text(), QStringLiteral("Save"));
    EXPECT_EQ(form.command2()->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_S));
}

// Each way to quit closes the window and ends the program; with no file
// loaded nothing is asked, a slider moved or not.
TEST_F(Form1Test, EachWayToQuitEndsTheProgram)
{
    const struct {
        const char* what;
        std::function<void(Form1&)> quit;
    } ways[] = {
        { "Ctrl+Q", [](Form1& form) { QTest::keyClick(&form, Qt::Key_Q, Qt::ControlModifier); } },
        { "File > Exit", [](Form1& form) { MenuItem(form, "Exit")->trigger(); } },
        { "the close box", [](Form1& form) { form.close(); } },
    };
    // Undoes the fixture's setting, since here closing the last window has to end exec().
    QApplication::setQuitOnLastWindowClosed(true);
    for (const auto& way : ways) {
        Form1 form(m_toolkit, services());
        showActive(form);
        // With no current file, markChanges never marks the window as modified, so this move must
        // not lead to a question.
        form.force(3)->setValue(2);
        // Fires once exec() is running; a window closed before that could not end the loop.
        QTimer::singleShot(0, &form, [&] { way.quit(form); });
        // Gone with the form, so that it cannot end a later event loop.
        QTimer::singleShot(kLongestWaitMs, Qt::PreciseTimer, &form, [] { QApplication::exit(1); });
        // Status 0 means that closing the window ended the loop; the timeout above would end it
        // with 1.
        EXPECT_EQ(QApplication::exec(), 0) << way.what;
        EXPECT_FALSE(form.isVisible()) << way.what;
        EXPECT_TRUE(m_toolkit.questions.empty()) << way.what;
        EXPECT_TRUE(m_toolkit.boxes.empty()) << way.what;
    }
}

// These also run at 200 % (window_test_200_percent).
class Form1Fit : public Form1Test {
protected:
    // The scale this run is meant to have, taken from the environment Qt reads it from; a variable
    // that is unset or not a number counts as 1.
    static qreal expectedScale()
    {
        bool ok = false;
        const qreal scale = qEnvironmentVariable("QT_SCALE_FACTOR").toDouble(&ok);
        return ok ? scale : 1.0;
    }
};

TEST_F(Form1Fit, LabelAndButtonCaptionsFitTheirPlaces)
{
    Form1 form(m_toolkit, services());
    showActive(form);
    // Makes sure that the scale is really in force; otherwise a run at 200 % could pass while
    // measuring at 100 %.
    ASSERT_DOUBLE_EQ(form.devicePixelRatioF(), expectedScale());
    for (QLabel* label : form.findChildren<QLabel*>()) {
        const QFontMetrics metrics = label->fontMetrics();
        const QRect room = label->contentsRect();
        // Guards the pairing of label widths with the font limit of 8.5 points in buildControls: a
        // longer caption or larger font fails here.
        EXPECT_LE(metrics.horizontalAdvance(label->text()), room.width())
            << label->objectName().toStdString();
        EXPECT_LE(metrics.height(), room.height()) << label->objectName().toStdString();
    }
    for (QPushButton* button : form.findChildren<QPushButton*>()) {
        QStyleOptionButton option;
        option.initFrom(button);
        option.text = button->text();
        // The style's area for a button's contents, inside its frame, which is narrower than the
        // button itself.
        const QRect room
            = button->style()->subElementRect(QStyle::SE_PushButtonContents, &option, button);
        const QFontMetrics metrics = button->fontMetrics();
        EXPECT_LE(metrics.horizontalAdvance(button->text()), room.width())
            << button->objectName().toStdString();
        EXPECT_LE(metrics.height(), room.height()) << button->objectName().toStdString();
    }
}

TEST_F(Form1Fit, SlidersHaveRoomForTheirTicks)
{
    Form1 form(m_toolkit, services());
    showActive(form);
    for (int row = 1; row <= 15; ++row) {
        QSlider* slider = form.force(row);
        // The hint grows with the tick marks, while the rows are fixed at 255 twips, 17 pixels; a
        // hint above that would leave the ticks cut off.
        EXPECT_LE(slider->minimumSizeHint().height(), slider->height()) << row;
    }
}

// The column of the rightmost pixel that differs from the background (the
// top-left pixel), or -1 when there is none.
int RightmostInk(const QImage& image)
{
    // Relies on the top-left pixel being free of ink, so the image must have a margin there.
    const QRgb background = image.pixel(0, 0);
    // Runs from the right, so the first differing pixel found already lies in the rightmost inked
    // column.
    for (int x = image.width() - 1; x >= 0; --x) {
        for (int y = 0; y < image.height(); ++y) {
            if (image.pixel(x, y) != background)
                return x;
        }
    }
    return -1;
}

// The window as a picture at the screen's scale (also kept in the build
// folder, for the README): every caption is drawn, and none runs into its
// label's right edge, where it would be cut off.
TEST_F(Form1Fit, PictureShowsEveryCaptionWhole)
{
    Form1 form(m_toolkit, services());
    // Two sliders are moved off zero so that the picture shows handles at different places.
    form.force(1)->setValue(8);
    form.force(3)->setValue(2);
    showActive(form);
    const QPixmap picture = form.grab();
    // A grabbed pixmap is measured in device pixels: at a scale of 2, the width of 326 becomes
    // 652.
    EXPECT_EQ(picture.size(), form.size() * expectedScale());
    for (QLabel* label : form.findChildren<QLabel*>()) {
        const QImage image = label->grab().toImage();
        const int ink = RightmostInk(image);
        EXPECT_GE(ink, 0) << label->objectName().toStdString() << " draws nothing";
        // The last column has to stay background. Ink at width - 1 would mean that the caption
        // reaches the edge and may go on beyond it.
        EXPECT_LT(ink, image.width() - 1) << label->objectName().toStdString() << " is cut off";
    }
    // A name for each scale, so that the run at 200 % does not overwrite the picture of the
    // ordinary one.
    const QString name
        = expectedScale() == 1.0 ? QStringLiteral("form1.png") : QStringLiteral("form1-200.png");
    EXPECT_TRUE(picture.save(QDir(QStringLiteral(STREVANE_SCREENSHOT_DIR)).filePath(name)));
}

} // namespace

namespace {

// WCAG's contrast ratio of two colours, 1 to 21.
double Contrast(QColor a, QColor b)
{
    // Relative luminance from 0 for black to 1 for white: each channel is made linear first, then
    // weighted, and the weights add up to 1.
    const auto luminance = [](QColor colour) {
        const auto channel = [](double c) {
            return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
        };
        return 0.2126 * channel(colour.redF()) + 0.7152 * channel(colour.greenF())
            + 0.0722 * channel(colour.blueF());
    };
    const double la = luminance(a);
    const double lb = luminance(b);
    // The order of the colours does not matter. Black and white give (1 + 0.05) / (0 + 0.05) = 21,
    // equal colours give 1.
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

TEST_F(Form1Test, SliderShowsItsLevelOnHoverAndWhileDragged)
{
    Form1 form(m_toolkit, services());
    showActive(form);
    QSlider* jump = form.force(2);
    EXPECT_EQ(jump->toolTip(), QStringLiteral("Force Jump: 0"));
    jump->setValue(3);
    EXPECT_EQ(jump->toolTip(), QStringLiteral("Force Jump: 3"));
    // A value set by the program updates the tip's text but pops nothing up, because the handle is
    // not held down.
    EXPECT_FALSE(QToolTip::isVisible());

    // Stands for the mouse holding the handle; the slider's valueChanged handler shows the tip at
    // once in this state.
    jump->setSliderDown(true);
    jump->setValue(2);
    EXPECT_TRUE(WaitFor([] { return QToolTip::isVisible(); }));
    EXPECT_EQ(QToolTip::text(), QStringLiteral("Force Jump: 2"));
    jump->setSliderDown(false);
    // The tip is shared by the whole application, so it is taken down here rather than left to
    // later tests.
    QToolTip::hideText();
    EXPECT_EQ(jump->accessibleName(), QStringLiteral("Force Jump"));
}

// In a dark palette the tick marks and the handle's rim stand out from the
// background by at least 3 : 1, WCAG's ratio for the parts of a control.
TEST_F(Form1Test, TicksAndHandleAreReadableInADarkPalette)
{
    QPalette dark;
    for (const auto role : { QPalette::Window, QPalette::Base, QPalette::Button })
        dark.setColor(role, QColor(0x2b, 0x2b, 0x2b));
    for (const auto role : { QPalette::WindowText, QPalette::Text, QPalette::ButtonText })
        dark.setColor(role, QColor(0xe6, 0xe6, 0xe6));
    dark.setColor(QPalette::Highlight, QColor(0x3d, 0xae, 0xe9));
    Form1 form(m_toolkit, services());
    // Set on the form before it is shown; its sliders inherit the palette from it.
    form.setPalette(dark);
    showActive(form);
    QSlider* slider = form.force(1);
    slider->setValue(4);
    const QImage picture = slider->grab().toImage();
    const QColor background = dark.color(QPalette::Window);

    // The bottom rows hold the tick marks, one for each level.
    const int ticksRow = picture.height() - 1;
    int ticks = 0;
    double tickContrast = 0;
    bool inTick = false;
    for (int x = 0; x < picture.width(); ++x) {
        const double contrast = Contrast(picture.pixelColor(x, ticksRow), background);
        const bool tick = contrast >= 3;
        // Counts where a tick begins, not its pixels: a mark two pixels wide adds 1, since inTick
        // is already true at the second.
        ticks += tick && !inTick;
        inTick = tick;
        tickContrast = std::max(tickContrast, contrast);
    }
    // Levels 0 to 8 make nine marks, one more than the maximum. The highest contrast met is
    // printed to tell faint ticks from missing ones.
    EXPECT_EQ(ticks, slider->maximum() + 1) << "tick contrast " << tickContrast;

    // Rebuilt from the slider's public properties, because QSlider's own initStyleOption is
    // protected. The style needs the range and position to place the handle where it was drawn.
    QStyleOptionSlider option;
    option.initFrom(slider);
    option.orientation = slider->orientation();
    option.minimum = slider->minimum();
    option.maximum = slider->maximum();
    option.sliderPosition = slider->value();
    option.sliderValue = slider->value();
    option.tickPosition = slider->tickPosition();
    option.tickInterval = slider->tickInterval();
    const QRect handle = slider->style()->subControlRect(
        QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, slider);
    ASSERT_FALSE(handle.isEmpty());
    // Samples the rim at the handle's left edge, halfway down. The rectangle is in widget units,
    // which match the picture's pixels at a scale of 1.
    const double rimContrast
        = Contrast(picture.pixelColor(handle.left(), handle.center().y()), background);
    EXPECT_GE(rimContrast, 3.0);
    EXPECT_TRUE(form.grab().save(
        QDir(QStringLiteral(STREVANE_SCREENSHOT_DIR)).filePath(QStringLiteral("form1-dark.png"))));
}

} // namespace
