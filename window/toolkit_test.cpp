/*
 * Checks QtToolkit against real Qt dialogs, and OpenDialog over both that toolkit and a scripted
 * one. The toolkit's calls block until the dialog closes, so a test that shows one first sets up a
 * ModalAnswer, whose callback gets the live widget, copies what it shows into locals and then
 * closes it. The expectations on those locals run once the call has returned. The order matters:
 * the answer has to exist before the call, and reading has to come before closing. The tests of
 * prompt lines and of the text field need no dialog.
 */
#include "window/qt_toolkit.h"

#include <functional>

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QStyleOptionViewItem>
#include <QTest>
#include <QTreeView>

#include <gtest/gtest.h>

#include "charfile/test_files.h"
#include "runtime/test_support.h"
#include "runtime/text.h"
#include "window/open_dialog.h"
#include "window/prompt_lines.h"
#include "window/test_dialogs.h"
#include "window/test_toolkit.h"
#include "window/text_field.h"

namespace {

// CR LF counts as one break and a CR on its own as another, so "a\r\r\nb" gives two line feeds:
// one for the first CR, one for the pair after it. In "a\n\rb" the order is reversed and nothing
// pairs up, so that gives two as well. A break at the end of the prompt is kept.
TEST(PromptLines, CrAndCrLfBothBreakTheLine)
{
    static const struct {
        const char* prompt;
        const char* shown;
    } cases[] = {
        { "one", "one" },
        { "a\rb", "a\nb" },
        { "a\r\nb", "a\nb" },
        { "a\nb", "a\nb" },
        { "a\r\r\nb", "a\n\nb" },
        { "a\n\rb", "a\n\nb" },
        { "line 21\r\n", "line 21\n" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(PromptLines(QString::fromLatin1(c.prompt)), QString::fromLatin1(c.shown))
            << QString::fromLatin1(c.prompt).toHtmlEscaped().toStdString();
}

// A copy of what a message box showed, since the box itself is gone by the time showMessage
// returns. ShowBox fills it by position, so the order of the fields has to match the list there.
struct ShownBox {
    QString text;
    QString title;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    Qt::TextFormat format = Qt::AutoText;
    int buttons = 0;
    // The one button: its text, and whether Return and Escape press it.
    QString button;
    // This and buttonIcon start at the values the test rejects, so a box that was never read
    // cannot pass by its defaults.
    bool returnAndEscape = false;
    bool buttonIcon = true;
    // How far the text stands in from the box's left margin.
    int indent = 0;
};

// Shows a real QMessageBox through QtToolkit and reads what it shows.
ShownBox ShowBox(const QString& prompt, int style, const QString& title)
{
    ShownBox shown;
    // The callback runs inside showMessage, while the box is up, and writes to shown by reference;
    // shown is therefore declared first and outlives it.
    ModalAnswer answer([&](QWidget* modal) {
        auto* box = qobject_cast<QMessageBox*>(modal);
        if (!box)
            return;
        // Qt's own object name for the label that holds the text. If the label is not found,
        // indent becomes -1, which fails both the check for 0 and the check for more than 16.
        const auto* label = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
        // value(0) gives null for an empty list instead of asserting, and the fields below that
        // depend on the button then come out empty or false.
        QAbstractButton* const ok = box->buttons().value(0);
        shown = { box->text(), box->windowTitle(), box->icon(), box->textFormat(),
            static_cast<int>(box->buttons().size()), ok ? ok->text() : QString(),
            ok && box->defaultButton() == static_cast<QAbstractButton*>(ok)
                && box->escapeButton() == ok,
            ok && !ok->icon().isNull(),
            label ? label->x() - box->layout()->contentsMargins().left() : -1 };
        // Ends the modal loop, so that showMessage can return; everything has to be read before
        // this.
        box->accept();
    });
    QtToolkit toolkit;
    toolkit.showMessage({ prompt, style, title });
    EXPECT_TRUE(answer.answered());
    EXPECT_FALSE(answer.timedOut());
    return shown;
}

// Besides the three known styles, the table covers the fallbacks: an empty title shows the
// application's, style 1 shows no icon, and markup in the prompt appears literally because the
// format is plain text.
TEST(QtToolkitMessage, ShowsStyleIconTitleAndLines)
{
    static const struct {
        const char* prompt;
        int style;
        const char* title;
        QMessageBox::Icon icon;
        const char* text;
        const char* shownTitle;
    } cases[] = {
        { "plain", 0, "", QMessageBox::NoIcon, "plain", "Strevane" },
        { "Invalid MPC File. Please open another.", 16, "INVALID FILE DETECTED!",
            QMessageBox::Critical, "Invalid MPC File. Please open another.",
            "INVALID FILE DETECTED!" },
        { "Error - Path not found", 48, "Error Saving", QMessageBox::Warning,
            "Error - Path not found", "Error Saving" },
        { "one\rtwo\r\nthree", 0, "", QMessageBox::NoIcon, "one\ntwo\nthree", "Strevane" },
        { "<b>not bold</b>", 0, "", QMessageBox::NoIcon, "<b>not bold</b>", "Strevane" },
        { "odd style", 1, "t", QMessageBox::NoIcon, "odd style", "t" },
    };
    for (const auto& c : cases) {
        const ShownBox shown
            = ShowBox(QString::fromLatin1(c.prompt), c.style, QString::fromLatin1(c.title));
        EXPECT_EQ(shown.text, QString::fromLatin1(c.text)) << c.prompt;
        EXPECT_EQ(shown.title, QString::fromLatin1(c.shownTitle)) << c.prompt;
        EXPECT_EQ(shown.icon, c.icon) << c.prompt;
        EXPECT_EQ(shown.format, Qt::PlainText) << c.prompt;
        EXPECT_EQ(shown.buttons, 1) << c.prompt;
        // As Windows' own boxes have it: no icon, which some desktops would
        // look up through the whole icon theme for every box.
        EXPECT_EQ(shown.button, QStringLiteral("OK")) << c.prompt;
        EXPECT_TRUE(shown.returnAndEscape) << c.prompt;
        EXPECT_FALSE(shown.buttonIcon) << c.prompt;
        // No icon, no room kept for one; an icon comes before the text.
        if (c.icon == QMessageBox::NoIcon)
            EXPECT_EQ(shown.indent, 0) << c.prompt;
        else
            EXPECT_GT(shown.indent, 16) << c.prompt;
    }
}

// The question whether to save first, in a real QMessageBox: the platform's
// three buttons, each giving its answer, and Escape or the close box Cancel.
TEST(QtToolkitAskToSave, EachButtonGivesItsAnswer)
{
    // Each case closes the box in its own way, through the real button, key or close event, so the
    // mapping from Qt's result to SaveAnswer is tested from the user's side.
    const struct {
        const char* what;
        std::function<void(QMessageBox*)> answer;
        SaveAnswer expected;
    } cases[] = {
        { "Save", [](QMessageBox* box) { box->button(QMessageBox::Save)->click(); },
            SaveAnswer::Save },
        { "Discard", [](QMessageBox* box) { box->button(QMessageBox::Discard)->click(); },
            SaveAnswer::Discard },
        { "Cancel", [](QMessageBox* box) { box->button(QMessageBox::Cancel)->click(); },
            SaveAnswer::Cancel },
        { "Escape", [](QMessageBox* box) { QTest::keyClick(box, Qt::Key_Escape); },
            SaveAnswer::Cancel },
        { "the close box", [](QMessageBox* box) { box->close(); }, SaveAnswer::Cancel },
        { "Return, on the default button",
            [](QMessageBox* box) { QTest::keyClick(box, Qt::Key_Return); }, SaveAnswer::Save },
    };
    for (const auto& c : cases) {
        QString text;
        QString title;
        QString discard;
        ModalAnswer answer([&](QWidget* modal) {
            auto* box = qobject_cast<QMessageBox*>(modal);
            // A failed ASSERT returns from the lambda only, not from the test; the expectations
            // after askToSave still run.
            ASSERT_NE(box, nullptr);
            text = box->text();
            title = box->windowTitle();
            EXPECT_EQ(box->buttons().size(), 3) << c.what;
            discard = box->button(QMessageBox::Discard)->text();
            EXPECT_EQ(box->textFormat(), Qt::PlainText) << c.what;
            // Comes last because it closes the box; the text, title and button label have to be
            // copied by then.
            c.answer(box);
        });
        QtToolkit toolkit;
        EXPECT_EQ(
            toolkit.askToSave(QStringLiteral("Save <b>it</b>?\rOr not."), SaveBefore::Opening),
            c.expected)
            << c.what;
        // The offscreen platform's own word.
        EXPECT_EQ(discard, QStringLiteral("Discard")) << c.what;
        EXPECT_FALSE(answer.timedOut()) << c.what;
        EXPECT_EQ(text, QStringLiteral("Save <b>it</b>?\nOr not.")) << c.what;
        EXPECT_EQ(title, QStringLiteral("Strevane")) << c.what;
    }
}

// Gives each test a fresh folder with three character files, their extensions in different cases,
// and one text file that the first filter has to leave out. The files are empty because these
// tests use only their names and paths.
class QtOpenDialog : public ::testing::Test {
protected:
    void SetUp() override
    {
        for (const char* name : { "kyle.mpc", "JAN.MPC", "Rahn.Mpc", "notes.txt" })
            WriteBytes(m_dir / name, "");
    }

    QString folder() const { return FromPath(m_dir.path()); }
    QString path(const char* name) const { return FromPath(m_dir / name); }

    TempFolder m_dir;
};

TEST_F(QtOpenDialog, ListsCharacterFilesInAnyCaseAndReturnsTheChosenPath)
{
    QStringList listed;
    QString title;
    QStringList filters;
    QStringList shownFilters;
    // forcedOwn and own start at the values the expectations reject, so they pass only if the
    // callback has read the dialog.
    bool forcedOwn = true;
    bool own = false;
    ModalAnswer answer([&](QWidget* modal) {
        auto* dialog = qobject_cast<QFileDialog*>(modal);
        ASSERT_NE(dialog, nullptr);
        title = dialog->windowTitle();
        filters = dialog->nameFilters();
        if (auto* types = dialog->findChild<QComboBox*>(QStringLiteral("fileTypeCombo"))) {
            for (int i = 0; i < types->count(); ++i)
                shownFilters << types->itemText(i);
        }
        // Not forced: the offscreen platform has no dialog of its own to offer.
        forcedOwn = dialog->testOption(QFileDialog::DontUseNativeDialog);
        // A line edit of this name belongs to Qt's widget dialog, so finding it shows that Qt's
        // dialog is in use, although the option that would force it is off.
        own = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit")) != nullptr;
        auto* model = dialog->findChild<QFileSystemModel*>();
        ASSERT_NE(model, nullptr);
        const auto rows = [&] { return model->rowCount(model->index(folder())); };
        // QFileSystemModel reads the folder in the background, so the rows arrive some time after
        // the dialog shows. Three of the four files are expected; the names are compared below,
        // once the call has returned.
        WaitFor([&] { return rows() >= 3; });
        for (int row = 0; row < rows(); ++row)
            listed << model->index(row, 0, model->index(folder())).data().toString();
        ChooseThrough(dialog, path("JAN.MPC"));
    });

    QtToolkit toolkit;
    const std::optional<QString> chosen
        = toolkit.getOpenFileName(m_dir.path(), QStringLiteral("Open Jedi Knight MPC File"));

    ASSERT_FALSE(answer.timedOut());
    EXPECT_EQ(title, QStringLiteral("Open Jedi Knight MPC File"));
    EXPECT_FALSE(forcedOwn);
    EXPECT_TRUE(own);
    // Qt matches on the last parentheses and can hide them in the list of types. Each filter
    // therefore carries two pairs: "Character files (*.mpc) (*.[mM][pP][cC])" is shown as
    // "Character files (*.mpc)" while the bracketed pattern accepts JAN.MPC on a file system that
    // tells cases apart.
    EXPECT_EQ(
        filters, (QStringList { "Character files (*.mpc) (*.[mM][pP][cC])", "All files (*) (*)" }));
    EXPECT_EQ(shownFilters, (QStringList { "Character files (*.mpc)", "All files (*)" }));
    // The sort goes by character code, capitals before small letters, which puts kyle.mpc after
    // Rahn.Mpc in the expected list.
    listed.sort();
    EXPECT_EQ(listed, (QStringList { "JAN.MPC", "Rahn.Mpc", "kyle.mpc" }));
    ASSERT_TRUE(chosen.has_value());
    EXPECT_EQ(*chosen, path("JAN.MPC"));
}

TEST_F(QtOpenDialog, ShowOpenSetsBothNamesAndCancelKeepsThem)
{
    QtToolkit toolkit;
    OpenDialog open(toolkit);
    EXPECT_EQ(open.FileName(), QStringLiteral("*.mpc"));
    EXPECT_EQ(open.FileTitle(), QString());

    {
        // Each dialog has its own ModalAnswer in a block of its own, so the first is gone before
        // the second is set up.
        ModalAnswer answer([&](QWidget* modal) { ChooseThrough(modal, path("kyle.mpc")); });
        EXPECT_TRUE(open.ShowOpen());
        EXPECT_FALSE(answer.timedOut());
    }
    EXPECT_EQ(open.FileName(), path("kyle.mpc"));
    EXPECT_EQ(open.FileTitle(), QStringLiteral("kyle.mpc"));

    {
        ModalAnswer answer([&](QWidget* modal) {
            auto* dialog = qobject_cast<QDialog*>(modal);
            ASSERT_NE(dialog, nullptr);
            dialog->reject();
        });
        EXPECT_FALSE(open.ShowOpen());
        // Shows that the false came from a dialog that was really cancelled, not from one that
        // never appeared.
        EXPECT_TRUE(answer.answered());
        EXPECT_FALSE(answer.timedOut());
    }
    EXPECT_EQ(open.FileName(), path("kyle.mpc"));
    EXPECT_EQ(open.FileTitle(), QStringLiteral("kyle.mpc"));
}

#ifndef _WIN32
// Qt's dialog saves its history and last folder through QSettings when it
// goes; none of it may reach the configuration folder.
TEST_F(QtOpenDialog, LeavesNoSettingsBehind)
{
    const QString config = qEnvironmentVariable("XDG_CONFIG_HOME");
    // With the variable empty, the path below would be "/QtProject.conf" at the root, and its
    // absence would prove nothing.
    ASSERT_FALSE(config.isEmpty());
    for (const bool choose : { true, false }) {
        ModalAnswer answer([&](QWidget* modal) {
            if (choose)
                ChooseThrough(modal, path("kyle.mpc"));
            else
                qobject_cast<QDialog*>(modal)->reject();
        });
        QtToolkit toolkit;
        // choose is also the expected result: a path when a file was chosen, nothing after a
        // cancel.
        EXPECT_EQ(toolkit.getOpenFileName(m_dir.path(), QString()).has_value(), choose);
        EXPECT_FALSE(answer.timedOut());
    }
    EXPECT_FALSE(QFile::exists(config + QStringLiteral("/QtProject.conf")));
    EXPECT_TRUE(QDir(config).isEmpty() || !QDir(config).exists())
        << QDir(config)
               .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden)
               .join(QLatin1Char(' '))
               .toStdString();
}
#endif

// How many pixels wider a cell's text is than the room its column leaves it,
// worked out as the style lays the cell out: positive where the view cuts it.
int Shortfall(const QTreeView& view, const QModelIndex& index)
{
    QStyleOptionViewItem option;
    // Fills in the view's state, palette and direction, but also the whole widget's rectangle, so
    // the cell's own rectangle has to be set after it.
    option.initFrom(&view);
    option.font = view.font();
    option.fontMetrics = QFontMetrics(option.font);
    option.rect = view.visualRect(index);
    option.text = index.data(Qt::DisplayRole).toString();
    option.features = QStyleOptionViewItem::HasDisplay;
    option.displayAlignment = Qt::AlignLeft | Qt::AlignVCenter;
    option.icon = qvariant_cast<QIcon>(index.data(Qt::DecorationRole));
    // An icon takes its width from the text's room, so leaving it out would make a cell that is
    // cut look as if it fitted.
    if (!option.icon.isNull()) {
        const int small = view.style()->pixelMetric(QStyle::PM_SmallIconSize, nullptr, &view);
        option.features |= QStyleOptionViewItem::HasDecoration;
        option.decorationSize = option.icon.actualSize(
            view.iconSize().isValid() ? view.iconSize() : QSize(small, small));
    }
    const QRect text = view.style()->subElementRect(QStyle::SE_ItemViewItemText, &option, &view);
    // Qt's item views keep this margin free on both sides of the text. With a frame margin of 2 it
    // is 3, so text 120 pixels wide in a rectangle of 110 has 104 to use and falls short by 16.
    const int margin = view.style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, &view) + 1;
    return option.fontMetrics.horizontalAdvance(option.text) - (text.width() - 2 * margin);
}

// These also run at 150 and 200 % (window_test_150_percent, _200_percent), on
// a screen with room for the dialog at that scale.
TEST(QtOpenDialogFit, ShowsTheWholeNameSizeTypeAndDateOfEachCharacterFile)
{
    TempFolder dir;
    // A date whose every part has two digits, as wide as dates come.
    const QDateTime changed(QDate(2023, 12, 25), QTime(14, 42, 4));
    for (const char* name : { "kyle.mpc", "Rahn of Nar Shaddaa.mpc" }) {
        QFile file(FromPath(WriteBytes(dir / name, CharFileTest::Fixture("kyle-crlf.mpc"))));
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        // Set after the contents are written, since writing would move the modification time on;
        // setFileTime also needs the file to be open.
        ASSERT_TRUE(file.setFileTime(changed, QFileDevice::FileModificationTime));
    }
    const QString folder = FromPath(dir.path());
    const qreal scale = qEnvironmentVariable("QT_SCALE_FACTOR").isEmpty()
        ? 1.0
        : qEnvironmentVariable("QT_SCALE_FACTOR").toDouble();

    // These keep the last measurement after the dialog has gone, so a failure can name the cells
    // and columns concerned.
    int rows = 0;
    QStringList cut;
    QStringList outside;
    QRect shown;
    QRect room;
    ModalAnswer answer([&](QWidget* modal) {
        auto* dialog = qobject_cast<QFileDialog*>(modal);
        ASSERT_NE(dialog, nullptr);
        auto* view = dialog->findChild<QTreeView*>(QStringLiteral("treeView"));
        auto* model = dialog->findChild<QFileSystemModel*>();
        ASSERT_NE(view, nullptr);
        ASSERT_NE(model, nullptr);
        const QHeaderView* header = view->header();
        // May run many times while the folder loads, so it clears both lists first; otherwise
        // cells cut before the columns were fitted would still count at the end.
        const auto measure = [&] {
            cut.clear();
            outside.clear();
            const QModelIndex parent = model->index(folder);
            rows = model->rowCount(parent);
            for (int row = 0; row < rows; ++row) {
                for (int column = 0; column < header->count(); ++column) {
                    const QModelIndex cell = model->index(row, column, parent);
                    if (const int shortfall = Shortfall(*view, cell); shortfall > 0)
                        cut << QStringLiteral("\"%1\" by %2")
                                   .arg(cell.data().toString())
                                   .arg(shortfall);
                }
            }
            for (int column = 0; column < header->count(); ++column) {
                const int left = header->sectionViewportPosition(column);
                // Positions are relative to the visible area: negative when scrolled off to the
                // left. In a viewport 600 wide, a column at 480 that is 130 wide ends at 610 and
                // is reported.
                if (left < 0 || left + header->sectionSize(column) > view->viewport()->width())
                    outside << model->headerData(column, Qt::Horizontal).toString();
            }
            // The row count is part of the condition because an unread folder has no cells to be
            // cut and would pass at once.
            return rows == 2 && cut.isEmpty() && outside.isEmpty();
        };
        // The folder is read, and the columns fitted, while the dialog shows.
        WaitFor(measure);
        shown = dialog->frameGeometry();
        room = dialog->screen()->availableGeometry();
        // The scale goes into the name, 1.5 giving qt-open-dialog-150.png, so that runs at
        // different scales do not overwrite each other's picture.
        const QString name = scale == 1.0
            ? QStringLiteral("qt-open-dialog.png")
            : QStringLiteral("qt-open-dialog-%1.png").arg(qRound(scale * 100));
        EXPECT_TRUE(
            dialog->grab().save(QDir(QStringLiteral(STREVANE_SCREENSHOT_DIR)).filePath(name)));
        dialog->reject();
    });
    QtToolkit toolkit;
    EXPECT_EQ(toolkit.getOpenFileName(dir.path(), QString()), std::nullopt);
    ASSERT_TRUE(answer.answered());
    EXPECT_FALSE(answer.timedOut());
    EXPECT_EQ(rows, 2);
    EXPECT_TRUE(cut.isEmpty()) << "cut: " << cut.join(QStringLiteral(", ")).toStdString();
    EXPECT_TRUE(outside.isEmpty()) << "beyond the view: " << outside.join(u' ').toStdString();
    EXPECT_TRUE(room.contains(shown)) << "the dialog does not fit on the screen";
}

TEST(OpenDialogScripted, PassesTitleAndKeepsNamesOnCancel)
{
    ScriptedToolkit toolkit;
    // One reply for each ShowOpen below, in order: a cancel before anything was chosen, a choice,
    // and a cancel after it, which has to leave the chosen names alone.
    toolkit.replies = { std::nullopt, QStringLiteral("/games/jk/player/kyle.mpc"), std::nullopt };
    OpenDialog open(toolkit);
    open.InitDir = QStringLiteral("/games/jk/player");
    open.DialogTitle = QStringLiteral("Open Jedi Knight MPC File");

    EXPECT_FALSE(open.ShowOpen());
    EXPECT_EQ(open.FileName(), QStringLiteral("*.mpc"));
    EXPECT_EQ(open.FileTitle(), QString());

    EXPECT_TRUE(open.ShowOpen());
    EXPECT_FALSE(open.ShowOpen());
    EXPECT_EQ(open.FileName(), QStringLiteral("/games/jk/player/kyle.mpc"));
    EXPECT_EQ(open.FileTitle(), QStringLiteral("kyle.mpc"));

    // Cancelled calls are recorded too, hence three.
    ASSERT_EQ(toolkit.opens.size(), 3u);
    EXPECT_EQ(toolkit.opens[0].title, QStringLiteral("Open Jedi Knight MPC File"));
    EXPECT_EQ(toolkit.opens[0].folder, std::filesystem::path("/games/jk/player"));
}

TEST(TextField, HandsBackExactlyTheTextSet)
{
    TextField field(QStringLiteral("No"));
    EXPECT_EQ(field.text(), QStringLiteral("No"));
    // Mixes all three line ends, because a text widget that normalises them would hand back
    // something else; the "text" property has to agree with text().
    const QString text = QStringLiteral("a\r\nb\rc\n");
    field.setText(text);
    EXPECT_EQ(field.text(), text);
    EXPECT_EQ(field.property("text").toString(), text);
    EXPECT_EQ(field.focusPolicy(), Qt::NoFocus);
}

} // namespace
