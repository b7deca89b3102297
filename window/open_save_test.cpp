// "Open MPC File" and "Save" driven through the real window: the buttons are
// pressed, the open dialog and the message boxes are answered through the
// toolkit layer, and the sliders and the files on disk are read back.
#include "window/form1.h"

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QMimeData>
#include <QPushButton>
#include <QSlider>
#include <QTest>
#include <QTimer>
#include <QUrl>

#include <gtest/gtest.h>

#include "charfile/test_files.h"
#ifndef _WIN32
#include "runtime/test_special_files.h"
#endif
#include "runtime/test_support.h"
#include "runtime/text.h"
#include "window/test_dialogs.h"
#include "window/test_toolkit.h"

namespace fs = std::filesystem;
using CharFile::Levels;
using namespace CharFileTest;

namespace {

// The rejection prompts below begin with this sentence, and the reason follows after a bare "\r".
const QString kInvalid = QStringLiteral("Invalid MPC File. Please open another.");
const QString kInvalidTitle = QStringLiteral("INVALID FILE DETECTED!");

class EditorTest : public ::testing::Test {
protected:
    EditorTest()
    {
        m_form.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&m_form, kLongestWaitMs));
    }

    // Opens file through the dialog; the question whether to save moved
    // sliders first, where it is asked, is answered Discard.
    void open(const fs::path& file)
    {
        // Queued only when the question is due, so that no spare answer is left in the script for
        // a later question.
        if (m_form.isWindowModified())
            m_toolkit.answers.push_back(SaveAnswer::Discard);
        // The reply has to be in place before the click, since the dialog is asked for while the
        // click is being handled.
        m_toolkit.replies.push_back(FromPath(file));
        QTest::mouseClick(m_form.command1(), Qt::LeftButton);
    }

    void cancel()
    {
        // An empty reply stands for Cancel and makes ShowOpen return false. No save answer is
        // queued, even when the sliders have been moved.
        m_toolkit.replies.push_back(std::nullopt);
        QTest::mouseClick(m_form.command1(), Qt::LeftButton);
    }

    void save() { QTest::mouseClick(m_form.command2(), Qt::LeftButton); }

    Levels sliders() const
    {
        Levels levels {};
        // The form counts rows from 1 and Levels from 0, so row 3 is levels[2].
        for (int row = 1; row <= 15; ++row)
            levels[row - 1] = m_form.force(row)->value();
        return levels;
    }

    void setSliders(const Levels& levels)
    {
        // A Qt slider clamps what it is given, so a level outside its row's range would not come
        // back from sliders().
        for (int row = 1; row <= 15; ++row)
            m_form.force(row)->setValue(levels[row - 1]);
    }

    // Loads a good file and moves the sliders away from its levels, so that
    // any later change shows.
    fs::path loadAndMove(const Levels& moved = { 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1 })
    {
        const fs::path file = WriteBytes(m_folder / "first.mpc", Fixture("kyle-crlf.mpc"));
        open(file);
        EXPECT_EQ(sliders(), kKyleLevels);
        setSliders(moved);
        // The good load has shown its own message; dropping it lets the caller count only what
        // follows.
        m_toolkit.boxes.clear();
        return file;
    }

    void expectOneBox(const QString& prompt, int style, const QString& title)
    {
        // Stops before boxes[0] is read from an empty list. ASSERT leaves only this helper, so the
        // calling test still runs on.
        ASSERT_EQ(m_toolkit.boxes.size(), 1u);
        EXPECT_EQ(m_toolkit.boxes[0].prompt, prompt);
        EXPECT_EQ(m_toolkit.boxes[0].style, style);
        EXPECT_EQ(m_toolkit.boxes[0].title, title);
    }

    // Declared before m_form, which is built with it and must be destroyed first.
    ScriptedToolkit m_toolkit;
    // The desktop services are stubs: one returns a default GameLocation, the other does nothing,
    // so the tests do not depend on the machine's desktop.
    Form1 m_form { m_toolkit,
        DesktopServices {
            [] { return Desktop::GameLocation {}; }, [](const auto&, auto*, const auto&) {} } };
    TempFolder m_folder;
};

// The same character with CR LF and with LF line ends must give the same levels and the same
// message, which ends in "\r\n" for both.
TEST_F(EditorTest, GameFilesLoadEveryLevelAndShowLine21)
{
    for (const char* name : { "kyle-crlf.mpc", "kyle-lf.mpc" }) {
        m_toolkit.boxes.clear();
        const fs::path file = WriteBytes(m_folder / name, Fixture(name));
        open(file);
        EXPECT_EQ(sliders(), kKyleLevels) << name;
        expectOneBox(QStringLiteral("bin: 34 value: 0.000000\r\n"), 0, QString());
        EXPECT_TRUE(m_form.command2()->isEnabled()) << name;
        EXPECT_EQ(m_form.currentFile(), FromPath(file)) << name;
        EXPECT_EQ(m_toolkit.opens.back().title, QStringLiteral("Open Jedi Knight MPC File"));
    }
}

// No file has been chosen yet, or one has and its sliders were moved since:
// Cancel shows nothing and changes nothing.
TEST_F(EditorTest, CancelChangesNothing)
{
    // On a fresh form there is no earlier state to fall back on, so Save must stay disabled and
    // the file name empty.
    cancel();
    EXPECT_TRUE(m_toolkit.boxes.empty());
    EXPECT_FALSE(m_form.command2()->isEnabled());
    EXPECT_EQ(m_form.currentFile(), QString());

    const fs::path file = loadAndMove();
    // Taken before the second Cancel, so that the comparison is with the moved sliders and not
    // with the levels in the file.
    const Levels moved = sliders();
    cancel();
    EXPECT_TRUE(m_toolkit.boxes.empty());
    EXPECT_EQ(sliders(), moved);
    EXPECT_EQ(m_form.currentFile(), FromPath(file));
}

TEST_F(EditorTest, NextDialogStartsInTheLastChosenFilesFolder)
{
    fs::create_directory(m_folder / "other");
    const fs::path file = WriteBytes(m_folder / "other/kyle.mpc", Fixture("kyle-lf.mpc"));
    open(file);
    // Cancelling is enough to record where the second dialog starts, and it leaves the form as it
    // was.
    cancel();
    ASSERT_EQ(m_toolkit.opens.size(), 2u);
    EXPECT_EQ(m_toolkit.opens[1].folder, m_folder / "other");
    EXPECT_EQ(m_form.Dir, FromPath(m_folder / "other"));

    // A rejected file moves the next start too: it is where the user looks.
    WriteBytes(m_folder / "notes.txt", "not a character\n");
    open(m_folder / "notes.txt");
    EXPECT_EQ(m_form.Dir, FromPath(m_folder.path()));
}

// The command line's file goes through openFile: no dialog is shown, and
// everything else happens as if the dialog had chosen the file.
TEST_F(EditorTest, OpenFileLoadsAsTheDialogDoes)
{
    fs::create_directory(m_folder / "other");
    const fs::path good = WriteBytes(m_folder / "other/kyle.mpc", Fixture("kyle-crlf.mpc"));
    m_form.openFile(FromPath(good));
    // Shows that the path went straight to loading, without asking the toolkit for a file.
    EXPECT_TRUE(m_toolkit.opens.empty());
    EXPECT_EQ(sliders(), kKyleLevels);
    expectOneBox(QStringLiteral("bin: 34 value: 0.000000\r\n"), 0, QString());
    EXPECT_TRUE(m_form.command2()->isEnabled());
    EXPECT_EQ(m_form.currentFile(), FromPath(good));
    EXPECT_EQ(m_form.Dir, FromPath(m_folder / "other"));

    m_toolkit.boxes.clear();
    const fs::path bad = WriteBytes(m_folder / "notes.txt", "not a character\n");
    m_form.openFile(FromPath(bad));
    expectOneBox(kInvalid + QStringLiteral("\rLine 1 does not begin with \"version 1\"."), 16,
        kInvalidTitle);
    // The rejected file changes only Dir: levels and save target still belong to the good file,
    // while the next dialog starts beside the bad one.
    EXPECT_EQ(sliders(), kKyleLevels);
    EXPECT_EQ(m_form.currentFile(), FromPath(good));
    EXPECT_EQ(m_form.Dir, FromPath(m_folder.path()));

    // Save writes the file openFile loaded.
    m_toolkit.boxes.clear();
    // Differs from the loaded levels, so the file can match below only if this save really wrote
    // it.
    setSliders({ 1, 2, 3, 4, 0, 1, 2, 3, 4, 0, 1, 2, 3, 4, 0 });
    save();
    EXPECT_TRUE(m_toolkit.boxes.empty());
    EXPECT_EQ(
        ReadBytes(good), SavedFile(kKyleHead, { 1, 2, 3, 4, 0, 1, 2, 3, 4, 0, 1, 2, 3, 4, 0 }));
}

TEST_F(EditorTest, RejectedFileLeavesSlidersSaveAndTargetAsTheyWere)
{
    const struct {
        const char* what;
        std::optional<std::string> bytes; // nothing: there is no such file
        QString prompt;
    } cases[] = {
        { "missing file", std::nullopt,
            kInvalid + QStringLiteral("\rbad.mpc cannot be read: File not found.") },
        { "level 5 in row 2",
            [] {
                auto lines = CharacterLines({});
                lines[8] = "bin: 21 value: 5.000000";
                return Lines(lines);
            }(),
            kInvalid + QStringLiteral("\rForce Jump (line 9) holds no level from 0 to 4.") },
    };
    const fs::path first = loadAndMove();
    const Levels moved = sliders();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        m_toolkit.boxes.clear();
        const fs::path bad = m_folder / "bad.mpc";
        fs::remove(bad);
        if (c.bytes)
            WriteBytes(m_folder / "bad.mpc", *c.bytes);
        open(bad);
        expectOneBox(c.prompt, 16, kInvalidTitle);
        EXPECT_EQ(sliders(), moved);
        EXPECT_TRUE(m_form.command2()->isEnabled());
        EXPECT_EQ(m_form.currentFile(), FromPath(first));
    }
}

#ifndef _WIN32
// A named pipe or a device chosen as the file is refused at once, by name.
TEST_F(EditorTest, WhatIsNoRegularFileIsRefusedAtOnce)
{
    const fs::path first = loadAndMove();
    const Levels moved = sliders();
    MakeFifo(m_folder / "pipe.mpc");
    fs::create_symlink("/dev/zero", m_folder / "zero.mpc");
    for (const char* name : { "pipe.mpc", "zero.mpc" }) {
        SCOPED_TRACE(name);
        m_toolkit.boxes.clear();
        const Deadline deadline(kLongestWaitMs / 1000);
        open(m_folder / name);
        expectOneBox(kInvalid + u'\r' + QString::fromLatin1(name) + " is not a regular file.", 16,
            kInvalidTitle);
        EXPECT_EQ(sliders(), moved);
        EXPECT_EQ(m_form.currentFile(), FromPath(first));
    }
}
#endif

// With nothing loaded before, a rejection must not enable Save or leave the bad file as its
// target.
TEST_F(EditorTest, RejectedFirstFileLeavesSaveDisabled)
{
    open(WriteBytes(m_folder / "bad.mpc", Lines({ "version 2" })));
    EXPECT_FALSE(m_form.command2()->isEnabled());
    EXPECT_EQ(m_form.currentFile(), QString());
}

TEST_F(EditorTest, LinesAfter21AreIgnoredAndTheMessageShowsLine21)
{
    std::vector<std::string> lines = CharacterLines(kKyleLevels);
    // These land at indexes 22 to 24. The last has the form of a level line but bin 99 and level
    // 9, so reading on to the end would show in the message or the levels.
    lines.insert(lines.end(), { "extra one", "extra two", "bin: 99 value: 9.000000" });
    open(WriteBytes(m_folder / "long.mpc", Lines(lines, "\r\n")));
    EXPECT_EQ(sliders(), kKyleLevels);
    expectOneBox(QStringLiteral("bin: 34 value: 0.000000\r\n"), 0, QString());
}

TEST_F(EditorTest, SecondGoodFileReplacesTheLevelsAndTheSaveTarget)
{
    const fs::path first = loadAndMove();
    // Row 1 gets 8, which is beyond the 0 to 4 that row 2 allows, so the rows cannot all share one
    // limit.
    const Levels second { 8, 4, 3, 2, 1, 0, 1, 2, 3, 4, 3, 2, 1, 0, 4 };
    const fs::path other
        = WriteBytes(m_folder / "second.mpc", Lines(CharacterLines(second), "\r\n"));
    // Kept to show that the save below goes to the second file alone and leaves the first byte for
    // byte as it was.
    const std::string firstBytes = ReadBytes(first);
    open(other);
    EXPECT_EQ(sliders(), second);
    EXPECT_TRUE(m_form.command2()->isEnabled());
    save();
    EXPECT_EQ(ReadBytes(first), firstBytes);
    EXPECT_EQ(ReadBytes(other), SavedFile(kKyleHead, second));
}

// Checks the whole file, not just the moved row, and that saving settles: a second save, or a load
// followed by a save, changes no byte.
TEST_F(EditorTest, SaveWritesTheLayoutFromTheSlidersAndShowsNothing)
{
    const fs::path file = WriteBytes(m_folder / "kyle.mpc", Fixture("kyle-crlf.mpc"));
    open(file);
    m_form.force(3)->setValue(2);
    m_toolkit.boxes.clear();
    save();
    EXPECT_TRUE(m_toolkit.boxes.empty());
    Levels expected = kKyleLevels;
    // Row 3 on the form is index 2 here.
    expected[2] = 2;
    const std::string saved = ReadBytes(file);
    EXPECT_EQ(saved, SavedFile(kKyleHead, expected));
    // Savefile holds what was written, less the CR LF the write adds.
    EXPECT_EQ(ToCodePage(m_form.savefile()->text()), saved.substr(0, saved.size() - 2));

    // Saved again without a change, and loaded and saved once more: the same bytes.
    save();
    EXPECT_EQ(ReadBytes(file), saved);
    open(file);
    save();
    EXPECT_EQ(ReadBytes(file), saved);
}

// Head lines are not the form's to interpret, so bytes that are no readable text must pass through
// loading and saving unchanged.
TEST_F(EditorTest, HeadLineBytesSurviveASave)
{
    std::string odd;
    // Gathers 255 byte values, leaving out "\n" because it would end the line. The "\r" is
    // followed by byte 14, so it is not half of a CR LF. The counter is an int because a char
    // could never reach 256.
    for (int b = 0; b < 256; ++b) {
        if (b != '\n')
            odd.push_back(static_cast<char>(b));
    }
    std::vector<std::string> lines = CharacterLines(kKyleLevels);
    lines[1] = "a\rb";
    lines[2] = odd;
    open(WriteBytes(m_folder / "odd.mpc", Lines(lines, "\r\n")));
    save();
    // The lone "\r" must come back inside its line and not split it in two.
    EXPECT_EQ(ReadBytes(m_folder / "odd.mpc"),
        SavedFile({ "version 1", "a\rb", odd, lines[3], lines[4] }, kKyleLevels));
}

TEST_F(EditorTest, FailedSaveShowsWhyAndLeavesTheFileAlone)
{
    // One write that fails and one save that is refused; charfile's tests
    // hold every cause.
    static const struct {
        const char* what;
        // Runs after the file has loaded, so that it is the save that meets the trouble and not
        // the open.
        void (*breakIt)(const fs::path& file);
        // Receives the original bytes for a case that changed the content; the read-only case
        // needs only the permissions back.
        void (*mend)(const fs::path& file, const std::string& bytes);
        QString prompt;
    } cases[] = {
        { "read-only file", [](const fs::path& f) { fs::permissions(f, fs::perms(0444)); },
            [](const fs::path& f, const std::string&) { fs::permissions(f, fs::perms(0644)); },
            QStringLiteral("Unknown Error - Permission denied") },
        { "line 0 changed",
            [](const fs::path& f) { WriteBytes(f, "version 2\r\n" + ReadBytes(f).substr(11)); },
            [](const fs::path& f, const std::string& bytes) { WriteBytes(f, bytes); },
            QStringLiteral("Error - Invalid MPC File") },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fs::create_directories(m_folder / "chars");
        const fs::path file = m_folder / "chars" / "kyle.mpc";
        const std::string original = Fixture("kyle-crlf.mpc");
        WriteBytes(file, original);
        open(file);
        // The only edit in each round. It must outlast the failed save, as nothing sets it again
        // before the second one.
        m_form.force(1)->setValue(8);
        m_toolkit.boxes.clear();

        // The changed-line case drops 11 bytes, "version 1\r\n", and puts "version 2\r\n" in their
        // place, so the file keeps its length and differs in a single digit.
        c.breakIt(file);
        const bool existed = fs::exists(file);
        // Content and permissions are noted after the break, since a failed save must leave the
        // file as it found it, not as it was loaded.
        const std::string before = existed ? ReadBytes(file) : std::string();
        const auto mode = existed ? fs::status(file).permissions() : fs::perms::none;
        save();
        expectOneBox(c.prompt, 48, QStringLiteral("Error Saving"));
        EXPECT_EQ(fs::exists(file), existed);
        if (existed) {
            EXPECT_EQ(ReadBytes(file), before);
            // Catches a save that lifts the read-only mode, or puts a new file in place of the old
            // one, before it fails.
            EXPECT_EQ(fs::status(file).permissions(), mode);
        }

        // Once the cause is gone, the next save works.
        c.mend(file, original);
        m_toolkit.boxes.clear();
        save();
        EXPECT_TRUE(m_toolkit.boxes.empty());
        Levels expected = kKyleLevels;
        expected[0] = 8;
        // Holds level 8 in row 1, which shows that the failed save lost neither the slider's value
        // nor the save target.
        EXPECT_EQ(ReadBytes(file), SavedFile(kKyleHead, expected));
        // The next case then builds its folder and file from nothing, whatever mode or content
        // this one left.
        fs::remove_all(m_folder / "chars");
    }
}

// Ctrl+O presses "Open MPC File"; Ctrl+S presses "Save", and only once a
// file has loaded.
TEST_F(EditorTest, CtrlOOpensAndCtrlSSavesOnlyWhenSaveMay)
{
    ASSERT_TRUE(QTest::qWaitForWindowActive(&m_form, kLongestWaitMs));
    const fs::path file = WriteBytes(m_folder / "kyle.mpc", Fixture("kyle-crlf.mpc"));
    const std::string before = ReadBytes(file);

    // Taken, the key would have pressed Save at once, whose save of no file
    // shows a box.
    QTest::keyClick(&m_form, Qt::Key_S, Qt::ControlModifier);
    EXPECT_TRUE(m_toolkit.boxes.empty());

    m_toolkit.replies.push_back(FromPath(file));
    QTest::keyClick(&m_form, Qt::Key_O, Qt::ControlModifier);
    ASSERT_TRUE(WaitFor([&] { return sliders() == kKyleLevels; }));
    EXPECT_EQ(m_toolkit.opens.size(), 1u);
    EXPECT_EQ(ReadBytes(file), before);

    m_form.force(3)->setValue(2);
    // A read that outlasts half a second shows the progress box, which has
    // the keys until it goes.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&m_form, kLongestWaitMs));
    QTest::keyClick(&m_form, Qt::Key_S, Qt::ControlModifier);
    Levels expected = kKyleLevels;
    expected[2] = 2;
    EXPECT_TRUE(WaitFor([&] { return ReadBytes(file) == SavedFile(kKyleHead, expected); }));
}

// A dropped file goes the way of a file chosen in the open dialog.
TEST_F(EditorTest, ADroppedFileOpensAndAnythingElseIsRefused)
{
    const fs::path file = WriteBytes(m_folder / "kyle.mpc", Fixture("kyle-lf.mpc"));
    const fs::path other = WriteBytes(m_folder / "other.mpc", Fixture("kyle-lf.mpc"));
    // Sends both events straight to the form and returns whether the drag was accepted. The drop
    // follows even after a refusal, so the form has to turn it away there too.
    const auto drop = [&](const QMimeData& data) {
        QDragEnterEvent enter(QPoint(20, 20), Qt::CopyAction, &data, Qt::LeftButton, {});
        QApplication::sendEvent(&m_form, &enter);
        QDropEvent dropped(QPointF(20, 20), Qt::CopyAction, &data, Qt::LeftButton, {});
        QApplication::sendEvent(&m_form, &dropped);
        return enter.isAccepted();
    };

    QMimeData text;
    // The path of a good file, but as plain text and not as a URL, so it does not count as a
    // dropped file.
    text.setText(FromPath(file));
    QMimeData two;
    // Both files would load on their own; it is their number that is refused.
    two.setUrls({ QUrl::fromLocalFile(FromPath(file)), QUrl::fromLocalFile(FromPath(other)) });
    QMimeData remote;
    remote.setUrls({ QUrl(QStringLiteral("https://example.com/kyle.mpc")) });
    for (const QMimeData* refused : { &text, &two, &remote }) {
        EXPECT_FALSE(drop(*refused));
        EXPECT_TRUE(m_toolkit.boxes.empty());
        // A refusal is silent and loads nothing, unlike an invalid file, which brings up a
        // message.
        EXPECT_EQ(m_form.currentFile(), QString());
    }

    QMimeData one;
    one.setUrls({ QUrl::fromLocalFile(FromPath(file)) });
    EXPECT_TRUE(drop(one));
    EXPECT_EQ(sliders(), kKyleLevels);
    EXPECT_EQ(m_form.currentFile(), FromPath(file));
    expectOneBox(QStringLiteral("bin: 34 value: 0.000000\r\n"), 0, QString());
}

// The whole road once through Qt's own dialogs: the file is typed into the
// real file dialog, and the line-21 message is read off the real box.
TEST(EditorWithQtDialogs, OpensTheChosenFileAndShowsLine21)
{
    TempFolder folder;
    const fs::path file = folder / "kyle.mpc";
    WriteBytes(file, Fixture("kyle-lf.mpc"));

    Form1 form;
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form, kLongestWaitMs));

    QString message;
    ModalAnswer answer([&](QWidget* modal) {
        if (qobject_cast<QFileDialog*>(modal)) {
            ChooseThrough(modal, FromPath(file));
        } else if (auto* box = qobject_cast<QMessageBox*>(modal)) {
            message = box->text();
            box->accept();
        }
    });
    QTest::mouseClick(form.command1(), Qt::LeftButton);

    EXPECT_FALSE(answer.timedOut());
    EXPECT_EQ(answer.answered(), 2);
    EXPECT_EQ(message, QStringLiteral("bin: 34 value: 0.000000\n"));
    EXPECT_EQ(form.force(1)->value(), 4);
    EXPECT_EQ(form.force(5)->value(), 3);
    EXPECT_EQ(form.currentFile(), FromPath(file));
}

} // namespace
