// Levels moved and not saved, through the real window: the title marks
// them, and closing the window or opening another file asks first whether
// to save them; each answer does what it says.
#include "window/form1.h"

#include <filesystem>
#include <functional>

#include <QAction>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QMimeData>
#include <QPushButton>
#include <QSlider>
#include <QTest>
#include <QUrl>
#include <QWindow>

#include <gtest/gtest.h>

#include "charfile/test_files.h"
#include "runtime/test_support.h"
#include "runtime/text.h"
#include "window/messages.h"
#include "window/test_dialogs.h"
#include "window/test_toolkit.h"

namespace fs = std::filesystem;
using CharFile::Levels;
using namespace CharFileTest;

namespace {

const QString kTitle = QStringLiteral("Marbek's Strevane - 1.0");

class UnsavedChangesTest : public ::testing::Test {
protected:
    UnsavedChangesTest()
    {
        QApplication::setQuitOnLastWindowClosed(false);
        show();
    }
    ~UnsavedChangesTest() override { QApplication::setQuitOnLastWindowClosed(true); }

    void show()
    {
        m_form.show();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&m_form, kLongestWaitMs));
    }

    // The title as the window system shows it.
    QString title() { return m_form.windowHandle()->title(); }

    // kyle.mpc loaded afresh (what the sliders held discarded), and Force1
    // moved from 4 to 2; the window has the keys again (a read that
    // outlasts half a second shows the progress box, which has them until
    // it goes).
    void loadAndMove()
    {
        WriteBytes(m_file, Fixture("kyle-crlf.mpc"));
        if (m_form.isWindowModified())
            m_toolkit.answers.push_back(SaveAnswer::Discard);
        m_toolkit.replies.push_back(FromPath(m_file));
        QTest::mouseClick(m_form.command1(), Qt::LeftButton);
        ASSERT_EQ(m_form.currentFile(), FromPath(m_file));
        ASSERT_TRUE(QTest::qWaitForWindowActive(&m_form, kLongestWaitMs));
        m_form.force(1)->setValue(2);
        m_toolkit.boxes.clear();
        m_toolkit.questions.clear();
        m_toolkit.befores.clear();
        m_toolkit.opens.clear();
    }

    ScriptedToolkit m_toolkit;
    Form1 m_form { m_toolkit,
        DesktopServices {
            [] { return Desktop::GameLocation {}; }, [](const auto&, auto*, const auto&) {} } };
    TempFolder m_folder;
    fs::path m_file = m_folder / "kyle.mpc";
    fs::path m_other = WriteBytes(m_folder / "other.mpc", Fixture("kyle-lf.mpc"));
};

QAction* ExitItem(Form1& form)
{
    return form.menuBar()
        ->findChild<QMenu*>(QStringLiteral("file"))
        ->findChild<QAction*>(QStringLiteral("Exit"));
}

Levels Moved()
{
    Levels levels = kKyleLevels;
    levels[0] = 2;
    return levels;
}

// The mark shows while the sliders differ from what was last loaded or
// saved, and only then; with no file loaded there is nothing to save.
TEST_F(UnsavedChangesTest, TheTitleMarksWhatIsNotSaved)
{
    m_form.force(2)->setValue(3);
    EXPECT_EQ(title(), kTitle) << "no file loaded";
    loadAndMove();
    EXPECT_EQ(title(), kTitle + u'*');
    m_form.force(1)->setValue(4);
    EXPECT_EQ(title(), kTitle) << "moved back to the file's level";
    m_form.force(1)->setValue(2);
    EXPECT_EQ(title(), kTitle + u'*');
    QTest::mouseClick(m_form.command2(), Qt::LeftButton);
    EXPECT_EQ(title(), kTitle) << "saved";
    m_form.force(3)->setValue(0);
    EXPECT_EQ(title(), kTitle + u'*');
    m_toolkit.answers.push_back(SaveAnswer::Discard);
    m_toolkit.replies.push_back(FromPath(m_other));
    QTest::mouseClick(m_form.command1(), Qt::LeftButton);
    EXPECT_EQ(m_form.currentFile(), FromPath(m_other));
    EXPECT_EQ(title(), kTitle) << "another file loaded";
}

// Every way to close, with each answer to the question.
TEST_F(UnsavedChangesTest, ClosingAsksFirst)
{
    const struct {
        const char* what;
        std::function<void(Form1&)> close;
    } ways[] = {
        { "the close box", [](Form1& form) { form.close(); } },
        { "File > Exit", [](Form1& form) { ExitItem(form)->trigger(); } },
        { "Ctrl+Q",
            [](Form1& form) { QTest::keyClick(form.force(1), Qt::Key_Q, Qt::ControlModifier); } },
    };
    const struct {
        SaveAnswer answer;
        bool closes;
        bool saves;
    } answers[] = {
        { SaveAnswer::Save, true, true },
        { SaveAnswer::Discard, true, false },
        { SaveAnswer::Cancel, false, false },
    };
    for (const auto& way : ways) {
        for (const auto& a : answers) {
            SCOPED_TRACE(way.what + std::string(", answer ") + std::to_string(int(a.answer)));
            show();
            loadAndMove();
            m_toolkit.answers.push_back(a.answer);
            way.close(m_form);
            ASSERT_TRUE(WaitFor([&] { return !m_toolkit.questions.empty(); }));
            ASSERT_EQ(m_toolkit.questions.size(), 1u);
            EXPECT_EQ(
                m_toolkit.questions[0], Messages::SaveBeforeClosing(QStringLiteral("kyle.mpc")));
            EXPECT_EQ(m_toolkit.befores[0], SaveBefore::Closing);
            EXPECT_EQ(m_form.isVisible(), !a.closes);
            EXPECT_EQ(LevelsOf(CharFile::LoadLevels(m_file)), a.saves ? Moved() : kKyleLevels);
            EXPECT_TRUE(m_toolkit.boxes.empty());
            EXPECT_EQ(title(), a.saves ? kTitle : kTitle + u'*');
        }
    }
    // Nothing unsaved: nothing asked.
    show();
    loadAndMove();
    m_form.force(1)->setValue(4);
    EXPECT_TRUE(m_form.close());
    EXPECT_TRUE(m_toolkit.questions.empty());
}

// At the session's end the window closes without a question, which would
// hold the logout up; the changes are not saved.
TEST_F(UnsavedChangesTest, TheSessionsEndAsksNothing)
{
    loadAndMove();
    m_form.endSession();
    EXPECT_TRUE(m_form.close());
    EXPECT_TRUE(m_toolkit.questions.empty());
    EXPECT_EQ(LevelsOf(CharFile::LoadLevels(m_file)), kKyleLevels);
}

// Save under the question, when the save fails: its box shows, and the
// window stays with the changes still marked.
TEST_F(UnsavedChangesTest, AFailedSaveUnderTheQuestionKeepsTheWindow)
{
    loadAndMove();
    fs::permissions(m_file, fs::perms(0444));
    m_toolkit.answers.push_back(SaveAnswer::Save);
    EXPECT_FALSE(m_form.close());
    ASSERT_EQ(m_toolkit.boxes.size(), 1u);
    EXPECT_EQ(m_toolkit.boxes[0].title, QStringLiteral("Error Saving"));
    EXPECT_TRUE(m_form.isVisible());
    EXPECT_EQ(title(), kTitle + u'*');
    EXPECT_EQ(LevelsOf(CharFile::LoadLevels(m_file)), kKyleLevels);
    fs::permissions(m_file, fs::perms(0644));
}

// Opening another file, by the button, by Ctrl+O or by a drop, asks the
// same before anything else; Cancel keeps everything, Save saves first.
TEST_F(UnsavedChangesTest, OpeningAnotherFileAsksFirst)
{
    QMimeData drop;
    drop.setUrls({ QUrl::fromLocalFile(FromPath(m_other)) });
    const struct {
        const char* what;
        bool throughTheDialog;
        std::function<void(Form1&)> open;
    } ways[] = {
        { "the button", true,
            [](Form1& form) { QTest::mouseClick(form.command1(), Qt::LeftButton); } },
        { "Ctrl+O", true,
            [](Form1& form) { QTest::keyClick(form.force(1), Qt::Key_O, Qt::ControlModifier); } },
        { "a drop", false,
            [&drop](Form1& form) {
                QDragEnterEvent enter(QPoint(20, 20), Qt::CopyAction, &drop, Qt::LeftButton, {});
                QApplication::sendEvent(&form, &enter);
                QDropEvent dropped(QPointF(20, 20), Qt::CopyAction, &drop, Qt::LeftButton, {});
                QApplication::sendEvent(&form, &dropped);
            } },
    };
    for (const auto& way : ways) {
        for (const SaveAnswer answer : { SaveAnswer::Cancel, SaveAnswer::Save }) {
            const bool cancelled = answer == SaveAnswer::Cancel;
            SCOPED_TRACE(way.what + std::string(cancelled ? ", Cancel" : ", Save"));
            loadAndMove();
            m_toolkit.answers.push_back(answer);
            m_toolkit.replies.push_back(FromPath(m_other));
            way.open(m_form);
            ASSERT_TRUE(WaitFor([&] {
                return !m_toolkit.questions.empty()
                    && (cancelled || m_form.currentFile() == FromPath(m_other));
            }));
            ASSERT_EQ(m_toolkit.questions.size(), 1u);
            EXPECT_EQ(
                m_toolkit.questions[0], Messages::SaveBeforeOpening(QStringLiteral("kyle.mpc")));
            EXPECT_EQ(m_toolkit.befores[0], SaveBefore::Opening);
            EXPECT_EQ(m_toolkit.opens.size(), cancelled || !way.throughTheDialog ? 0u : 1u);
            EXPECT_EQ(m_form.currentFile(), FromPath(cancelled ? m_file : m_other));
            EXPECT_EQ(m_form.force(1)->value(), cancelled ? 2 : 4);
            EXPECT_EQ(LevelsOf(CharFile::LoadLevels(m_file)), cancelled ? kKyleLevels : Moved());
            m_toolkit.replies.clear();
        }
    }
}

// The session's end, where the system lets the program ask, asks as closing
// does: Cancel, or a save that fails, keeps the session; once it has ended,
// the window closes without asking again.
TEST_F(UnsavedChangesTest, TheSessionsEndAsksFirst)
{
    EXPECT_TRUE(m_form.mayEndSession()) << "nothing loaded";
    EXPECT_TRUE(m_toolkit.questions.empty());
    const struct {
        SaveAnswer answer;
        bool mayEnd;
        bool saves;
    } answers[] = {
        { SaveAnswer::Save, true, true },
        { SaveAnswer::Discard, true, false },
        { SaveAnswer::Cancel, false, false },
    };
    for (const auto& a : answers) {
        SCOPED_TRACE("answer " + std::to_string(int(a.answer)));
        loadAndMove();
        m_toolkit.answers.push_back(a.answer);
        EXPECT_EQ(m_form.mayEndSession(), a.mayEnd);
        ASSERT_EQ(m_toolkit.questions.size(), 1u);
        EXPECT_EQ(m_toolkit.questions[0], Messages::SaveBeforeClosing(QStringLiteral("kyle.mpc")));
        EXPECT_EQ(m_toolkit.befores[0], SaveBefore::Closing);
        EXPECT_EQ(LevelsOf(CharFile::LoadLevels(m_file)), a.saves ? Moved() : kKyleLevels);
        EXPECT_EQ(m_form.hasChanges(), !a.saves);
    }

    // A save that fails keeps the session, after its message.
    loadAndMove();
    fs::remove(m_file);
    m_toolkit.answers.push_back(SaveAnswer::Save);
    EXPECT_FALSE(m_form.mayEndSession());
    EXPECT_EQ(m_toolkit.boxes.size(), 1u);
    EXPECT_FALSE(fs::exists(m_file));

    // The session's end itself: the window closes and asks nothing.
    m_toolkit.questions.clear();
    m_form.endSession();
    EXPECT_TRUE(m_form.close());
    EXPECT_TRUE(m_toolkit.questions.empty());
}

// The question in the real box, through QtToolkit: Discard closes the
// window and leaves the file as it was.
TEST(UnsavedChangesWithQtDialogs, DiscardInTheRealBoxCloses)
{
    QApplication::setQuitOnLastWindowClosed(false);
    TempFolder folder;
    const fs::path file = WriteBytes(folder / "kyle.mpc", Fixture("kyle-lf.mpc"));
    Form1 form;
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form, kLongestWaitMs));
    {
        ModalAnswer answer([](QWidget* modal) {
            if (auto* box = qobject_cast<QMessageBox*>(modal))
                box->accept();
        });
        form.openFile(FromPath(file));
    }
    form.force(1)->setValue(0);
    QString question;
    ModalAnswer answer([&](QWidget* modal) {
        auto* box = qobject_cast<QMessageBox*>(modal);
        ASSERT_NE(box, nullptr);
        question = box->text();
        box->button(QMessageBox::Discard)->click();
    });
    EXPECT_TRUE(form.close());
    EXPECT_FALSE(answer.timedOut());
    EXPECT_TRUE(
        question.startsWith(QStringLiteral("Save the changes to kyle.mpc before closing?")));
    EXPECT_EQ(ReadBytes(file), Fixture("kyle-lf.mpc"));
    QApplication::setQuitOnLastWindowClosed(true);
}

} // namespace
