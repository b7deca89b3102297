// "Open MPC File" and "Save" driven through the real window: the buttons are
// pressed, the open dialog and the message boxes are answered through the
// toolkit layer, and the sliders and the files on disk are read back.
#include "window/form1.h"

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <QDir>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSlider>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include "charfile/test_files.h"
#include "runtime/test_support.h"
#include "runtime/text.h"
#include "window/scripted_toolkit.h"
#include "window/test_dialogs.h"

namespace fs = std::filesystem;
using CharFile::Levels;
using CharFileTest::CharacterLines;
using CharFileTest::kKyleLevels;
using CharFileTest::Lines;

namespace {

const QString kInvalid = QStringLiteral("Invalid MPC File. Please open another.");
const QString kInvalidTitle = QStringLiteral("INVALID FILE DETECTED!");

std::string Fixture(const std::string& name)
{
    return ReadBytes(fs::path(STREVANE_MPC_TESTDATA) / name);
}

// The file the editor writes for head lines 0 to 4 and levels.
std::string SavedFile(const std::vector<std::string>& head, const Levels& levels)
{
    std::string text = head[0] + "\r\n" + head[1] + "\r\n" + head[2] + "\r\n" + head[3] + "\n"
        + head[4] + "\r\n\nforcepowers:\n";
    for (std::size_t i = 0; i < levels.size(); ++i)
        text += "bin: " + std::to_string(20 + i) + " value: " + std::to_string(levels[i])
            + ".000000\n";
    return text + "spendable stars: 0.000000\r\n";
}

const std::vector<std::string> kKyleHead { "version 1", "model: ky.3do", "soundclass: ky.snd",
    "sidemat: sabergreen0.mat", "tipmat: sabergreen1.mat" };

class EditorTest : public ::testing::Test {
protected:
    EditorTest()
    {
        form.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&form));
    }

    fs::path write(const std::string& name, const std::string& bytes)
    {
        const fs::path file = folder / name;
        WriteBytes(file, bytes);
        return file;
    }

    void open(const fs::path& file)
    {
        toolkit.replies.push_back(FromPath(file));
        QTest::mouseClick(form.command1(), Qt::LeftButton);
    }

    void cancel()
    {
        toolkit.replies.push_back(std::nullopt);
        QTest::mouseClick(form.command1(), Qt::LeftButton);
    }

    void save() { QTest::mouseClick(form.command2(), Qt::LeftButton); }

    Levels sliders() const
    {
        Levels levels {};
        for (int row = 1; row <= 15; ++row)
            levels[row - 1] = form.force(row)->value();
        return levels;
    }

    void setSliders(const Levels& levels)
    {
        for (int row = 1; row <= 15; ++row)
            form.force(row)->setValue(levels[row - 1]);
    }

    // Loads a good file and moves the sliders away from its levels, so that
    // any later change shows.
    fs::path loadAndMove(const Levels& moved = { 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1 })
    {
        const fs::path file = write("first.mpc", Fixture("kyle-crlf.mpc"));
        open(file);
        EXPECT_EQ(sliders(), kKyleLevels);
        setSliders(moved);
        toolkit.boxes.clear();
        return file;
    }

    void expectOneBox(const QString& prompt, int style, const QString& title)
    {
        ASSERT_EQ(toolkit.boxes.size(), 1u);
        EXPECT_EQ(toolkit.boxes[0].prompt, prompt);
        EXPECT_EQ(toolkit.boxes[0].style, style);
        EXPECT_EQ(toolkit.boxes[0].title, title);
    }

    ScriptedToolkit toolkit;
    Form1 form { toolkit,
        DesktopServices { [] { return std::string(); }, [](const auto&, const auto&) {} } };
    TempFolder tempFolder;
    fs::path folder = tempFolder.path();
};

TEST_F(EditorTest, GameFilesLoadEveryLevelAndShowLine21)
{
    for (const char* name : { "kyle-crlf.mpc", "kyle-lf.mpc" }) {
        toolkit.boxes.clear();
        const fs::path file = write(name, Fixture(name));
        open(file);
        EXPECT_EQ(sliders(), kKyleLevels) << name;
        expectOneBox(QStringLiteral("bin: 34 value: 0.000000\r\n"), 0, QString());
        EXPECT_TRUE(form.command2()->isEnabled()) << name;
        EXPECT_EQ(form.currentFile(), FromPath(file)) << name;
        EXPECT_EQ(toolkit.opens.back().title, QStringLiteral("Open Jedi Knight MPC File"));
    }
}

TEST_F(EditorTest, VersionLineDecidesWhetherTheFileLoads)
{
    static const struct {
        const char* line0;
        bool loads;
    } cases[] = {
        { "version 1", true },
        { "Version 1", true },
        { "VERSION 1", true },
        { "version 12", true },
        { "version 1.5", true },
        { "version 2", false },
        { " version 1", false },
        { "version", false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line0);
        const Levels before = sliders();
        toolkit.boxes.clear();
        std::vector<std::string> lines
            = CharacterLines({ 8, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4 });
        lines[0] = c.line0;
        open(write("v.mpc", Lines(lines, "\r\n")));
        if (c.loads) {
            EXPECT_EQ(sliders()[0], 8);
            expectOneBox(QStringLiteral("bin: 34 value: 4.000000\r\n"), 0, QString());
            setSliders({});
        } else {
            EXPECT_EQ(sliders(), before);
            expectOneBox(kInvalid, 16, kInvalidTitle);
        }
    }
}

TEST_F(EditorTest, LevelIsTheCharacterBeforeTheDecimals)
{
    static const struct {
        const char* line7;
        int level;
    } cases[] = {
        { "bin: 20 value: 12.000000", 2 },
        { "bin: 20 value: -1.000000", 1 },
        { "bin: 20 value: 0.00000000", 0 },
        { "5", 5 },
        { "bin: 25 value: 3.000000", 3 },
    };
    for (const auto& c : cases) {
        std::vector<std::string> lines = CharacterLines({});
        lines[7] = c.line7;
        open(write("level.mpc", Lines(lines)));
        EXPECT_EQ(form.force(1)->value(), c.level) << c.line7;
    }
}

// No file has been chosen yet, or one has and its sliders were moved since:
// Cancel shows nothing and changes nothing.
TEST_F(EditorTest, CancelChangesNothing)
{
    cancel();
    EXPECT_TRUE(toolkit.boxes.empty());
    EXPECT_FALSE(form.command2()->isEnabled());
    EXPECT_EQ(form.currentFile(), QString());

    const fs::path file = loadAndMove();
    const Levels moved = sliders();
    cancel();
    EXPECT_TRUE(toolkit.boxes.empty());
    EXPECT_EQ(sliders(), moved);
    EXPECT_EQ(form.currentFile(), FromPath(file));
}

TEST_F(EditorTest, NextDialogStartsInTheLastChosenFilesFolder)
{
    fs::create_directory(folder / "other");
    const fs::path file = write("other/kyle.mpc", Fixture("kyle-lf.mpc"));
    open(file);
    cancel();
    ASSERT_EQ(toolkit.opens.size(), 2u);
    EXPECT_EQ(toolkit.opens[1].folder, folder / "other");
    EXPECT_EQ(form.Dir, FromPath(folder / "other"));

    // A rejected file moves the next start too: it is where the user looks.
    write("notes.txt", "not a character\n");
    open(folder / "notes.txt");
    EXPECT_EQ(form.Dir, FromPath(folder));
}

TEST_F(EditorTest, RejectedFileLeavesSlidersSaveAndTargetAsTheyWere)
{
    const struct {
        const char* what;
        std::optional<std::string> bytes; // nothing: there is no such file
        QString prompt;
    } cases[] = {
        { "missing file", std::nullopt, kInvalid },
        { "empty file", "", kInvalid },
        { "wrong version", Lines({ "version 2", "a", "b" }), kInvalid },
        { "level 5 in row 2",
            [] {
                auto lines = CharacterLines({});
                lines[8] = "bin: 21 value: 5.000000";
                return Lines(lines);
            }(),
            kInvalid + QStringLiteral("\rForce Jump (line 9) holds no level from 0 to 4.") },
        { "level 9 in row 1",
            [] {
                auto lines = CharacterLines({});
                lines[7] = "bin: 20 value: 9.000000";
                return Lines(lines);
            }(),
            kInvalid + QStringLiteral("\rForce Level (line 8) holds no level from 0 to 8.") },
        { "one decimal in row 3",
            [] {
                auto lines = CharacterLines({});
                lines[9] = "bin: 22 value: 3.5";
                return Lines(lines);
            }(),
            kInvalid + QStringLiteral("\rForce Speed (line 10) holds no level from 0 to 4.") },
        { "file ends at line 14",
            [] {
                auto lines = CharacterLines({});
                lines.resize(15);
                return Lines(lines);
            }(),
            kInvalid + QStringLiteral("\rForce Absorb (line 16) holds no level from 0 to 4.") },
        { "empty line 21",
            [] {
                auto lines = CharacterLines({});
                lines[21] = "";
                return Lines(lines);
            }(),
            kInvalid
                + QStringLiteral("\rForce Deadlysight (line 22) holds no level from 0 to 4.") },
    };
    const fs::path first = loadAndMove();
    const Levels moved = sliders();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        toolkit.boxes.clear();
        const fs::path bad = folder / "bad.mpc";
        fs::remove(bad);
        if (c.bytes)
            write("bad.mpc", *c.bytes);
        open(bad);
        expectOneBox(c.prompt, 16, kInvalidTitle);
        EXPECT_EQ(sliders(), moved);
        EXPECT_TRUE(form.command2()->isEnabled());
        EXPECT_EQ(form.currentFile(), FromPath(first));
    }
}

TEST_F(EditorTest, RejectedFirstFileLeavesSaveDisabled)
{
    open(write("bad.mpc", Lines({ "version 2" })));
    EXPECT_FALSE(form.command2()->isEnabled());
    EXPECT_EQ(form.currentFile(), QString());
}

TEST_F(EditorTest, LinesAfter21AreIgnoredAndTheMessageShowsLine21)
{
    std::vector<std::string> lines = CharacterLines(kKyleLevels);
    lines.insert(lines.end(), { "extra one", "extra two", "bin: 99 value: 9.000000" });
    open(write("long.mpc", Lines(lines, "\r\n")));
    EXPECT_EQ(sliders(), kKyleLevels);
    expectOneBox(QStringLiteral("bin: 34 value: 0.000000\r\n"), 0, QString());
}

TEST_F(EditorTest, SecondGoodFileReplacesTheLevelsAndTheSaveTarget)
{
    const fs::path first = loadAndMove();
    const Levels second { 8, 4, 3, 2, 1, 0, 1, 2, 3, 4, 3, 2, 1, 0, 4 };
    const fs::path other = write("second.mpc", Lines(CharacterLines(second), "\r\n"));
    const std::string firstBytes = ReadBytes(first);
    open(other);
    EXPECT_EQ(sliders(), second);
    EXPECT_TRUE(form.command2()->isEnabled());
    save();
    EXPECT_EQ(ReadBytes(first), firstBytes);
    EXPECT_EQ(ReadBytes(other), SavedFile(kKyleHead, second));
}

TEST_F(EditorTest, SaveWritesTheLayoutFromTheSlidersAndShowsNothing)
{
    const fs::path file = write("kyle.mpc", Fixture("kyle-crlf.mpc"));
    open(file);
    form.force(3)->setValue(2);
    toolkit.boxes.clear();
    save();
    EXPECT_TRUE(toolkit.boxes.empty());
    Levels expected = kKyleLevels;
    expected[2] = 2;
    const std::string saved = ReadBytes(file);
    EXPECT_EQ(saved, SavedFile(kKyleHead, expected));
    // Savefile holds what was written, less the CR LF the write adds.
    EXPECT_EQ(ToCodePage(form.savefile()->text()), saved.substr(0, saved.size() - 2));

    // Saved again without a change, and loaded and saved once more: the same bytes.
    save();
    EXPECT_EQ(ReadBytes(file), saved);
    open(file);
    save();
    EXPECT_EQ(ReadBytes(file), saved);
}

TEST_F(EditorTest, HeadLineBytesSurviveASave)
{
    std::string odd;
    for (int b = 0; b < 256; ++b) {
        if (b != '\n')
            odd.push_back(static_cast<char>(b));
    }
    std::vector<std::string> lines = CharacterLines(kKyleLevels);
    lines[1] = "a\rb";
    lines[2] = odd;
    open(write("odd.mpc", Lines(lines, "\r\n")));
    save();
    EXPECT_EQ(ReadBytes(folder / "odd.mpc"),
        SavedFile({ "version 1", "a\rb", odd, lines[3], lines[4] }, kKyleLevels));
}

TEST_F(EditorTest, FailedSaveShowsWhyAndLeavesTheFileAlone)
{
    static const struct {
        const char* what;
        void (*breakIt)(const fs::path& file);
        void (*mend)(const fs::path& file, const std::string& bytes);
        QString prompt;
    } cases[] = {
        { "read-only file", [](const fs::path& f) { fs::permissions(f, fs::perms(0444)); },
            [](const fs::path& f, const std::string&) { fs::permissions(f, fs::perms(0644)); },
            QStringLiteral("Unknown Error - Permission denied") },
        { "file deleted", [](const fs::path& f) { fs::remove(f); },
            [](const fs::path& f, const std::string& bytes) { WriteBytes(f, bytes); },
            QStringLiteral("Error - File not found") },
        { "folder removed", [](const fs::path& f) { fs::remove_all(f.parent_path()); },
            [](const fs::path& f, const std::string& bytes) {
                fs::create_directory(f.parent_path());
                WriteBytes(f, bytes);
            },
            QStringLiteral("Error - Path not found") },
        { "line 0 changed",
            [](const fs::path& f) { WriteBytes(f, "version 2\r\n" + ReadBytes(f).substr(11)); },
            [](const fs::path& f, const std::string& bytes) { WriteBytes(f, bytes); },
            QStringLiteral("Error - Invalid MPC File") },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fs::create_directories(folder / "chars");
        const fs::path file = folder / "chars" / "kyle.mpc";
        const std::string original = Fixture("kyle-crlf.mpc");
        WriteBytes(file, original);
        open(file);
        form.force(1)->setValue(8);
        toolkit.boxes.clear();

        c.breakIt(file);
        const bool existed = fs::exists(file);
        const std::string before = existed ? ReadBytes(file) : std::string();
        const auto mode = existed ? fs::status(file).permissions() : fs::perms::none;
        save();
        expectOneBox(c.prompt, 48, QStringLiteral("Error Saving"));
        EXPECT_EQ(fs::exists(file), existed);
        if (existed) {
            EXPECT_EQ(ReadBytes(file), before);
            EXPECT_EQ(fs::status(file).permissions(), mode);
        }

        // Once the cause is gone, the next save works.
        c.mend(file, original);
        toolkit.boxes.clear();
        save();
        EXPECT_TRUE(toolkit.boxes.empty());
        Levels expected = kKyleLevels;
        expected[0] = 8;
        EXPECT_EQ(ReadBytes(file), SavedFile(kKyleHead, expected));
        fs::remove_all(folder / "chars");
    }
}

// The whole road once through Qt's own dialogs: the file is typed into the
// real file dialog, and the line-21 message is read off the real box.
TEST(EditorWithQtDialogs, OpensTheChosenFileAndShowsLine21)
{
    TempFolder folder;
    const fs::path file = folder / "kyle.mpc";
    WriteBytes(file, ReadBytes(fs::path(STREVANE_MPC_TESTDATA) / "kyle-lf.mpc"));

    Form1 form;
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));

    QString message;
    int answered = 0;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        QWidget* modal = QApplication::activeModalWidget();
        if (auto* dialog = qobject_cast<QFileDialog*>(modal)) {
            auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
            name->setText(FromPath(file));
            QTest::keyClick(name, Qt::Key_Return);
            ++answered;
        } else if (auto* box = qobject_cast<QMessageBox*>(modal)) {
            message = box->text();
            box->accept();
            ++answered;
        }
    });
    poll.start(5);
    // Whatever is still up after the time allowed is closed, so that a
    // missing answer fails the test instead of hanging it.
    QTimer::singleShot(10000, [] {
        while (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget()))
            dialog->reject();
    });
    QTest::mouseClick(form.command1(), Qt::LeftButton);
    poll.stop();

    EXPECT_EQ(answered, 2);
    EXPECT_EQ(message, QStringLiteral("bin: 34 value: 0.000000\n"));
    EXPECT_EQ(form.force(1)->value(), 4);
    EXPECT_EQ(form.force(5)->value(), 3);
    // Qt's dialog spells the path with "/", which on Windows is the same
    // file as the native spelling with backslashes.
    EXPECT_EQ(QDir::toNativeSeparators(form.currentFile()), FromPath(file));
}

} // namespace
