// The open dialog through Qt's GTK platform theme (QT_QPA_PLATFORMTHEME=gtk3)
// in a real X display: the dialog shown is GTK's own, and it keeps every
// promise of the open dialog. The test looks into the dialog through GTK
// itself, which the theme has loaded into the process, and answers it there.
// Run by gtk_dialog_test.sh, which gives it the display and the theme.
#include <dlfcn.h>

#include <chrono>
#include <functional>
#include <optional>

#include <QApplication>
#include <QDialog>
#include <QDirIterator>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

#include "runtime/test_support.h"
#include "runtime/text.h"
#include "window/qt_toolkit.h"
#include "window/test_dialogs.h"

namespace {

// The few GTK and GLib calls the test makes, found in the process; every
// object is opaque here.
struct GtkCalls {
    struct List {
        void* data;
        List* next;
    };
    // GtkFileFilterInfo: which of its fields are set, then the fields.
    struct FilterInfo {
        int contains;
        const char* filename;
        const char* uri;
        const char* displayName;
        const char* mimeType;
    };
    static constexpr int kDisplayName = 1 << 2;
    static constexpr int kResponseOk = -5;
    static constexpr int kResponseCancel = -6;

    List* (*listToplevels)();
    void (*freeList)(List*);
    void (*freeSingleList)(List*);
    void (*freeMemory)(void*);
    const char* (*typeName)(void*);
    int (*visible)(void*);
    const char* (*title)(void*);
    char* (*currentFolder)(void*);
    List* (*filters)(void*);
    void* (*filter)(void*);
    const char* (*filterName)(void*);
    int (*matches)(void*, const FilterInfo*);
    int (*selectFilename)(void*, const char*);
    List* (*filenames)(void*);
    void (*respond)(void*, int);

    // Empty where GTK is not in the process: the theme did not load.
    static std::optional<GtkCalls> find()
    {
        void* gtk = ::dlopen("libgtk-3.so.0", RTLD_NOW | RTLD_NOLOAD);
        if (!gtk)
            return std::nullopt;
        GtkCalls calls {};
        bool all = true;
        const auto bind = [&](auto& call, const char* name) {
            call = reinterpret_cast<std::remove_reference_t<decltype(call)>>(::dlsym(gtk, name));
            all = all && call;
        };
        bind(calls.listToplevels, "gtk_window_list_toplevels");
        bind(calls.freeList, "g_list_free");
        bind(calls.freeSingleList, "g_slist_free");
        bind(calls.freeMemory, "g_free");
        bind(calls.typeName, "g_type_name_from_instance");
        bind(calls.visible, "gtk_widget_get_visible");
        bind(calls.title, "gtk_window_get_title");
        bind(calls.currentFolder, "gtk_file_chooser_get_current_folder");
        bind(calls.filters, "gtk_file_chooser_list_filters");
        bind(calls.filter, "gtk_file_chooser_get_filter");
        bind(calls.filterName, "gtk_file_filter_get_name");
        bind(calls.matches, "gtk_file_filter_filter");
        bind(calls.selectFilename, "gtk_file_chooser_select_filename");
        bind(calls.filenames, "gtk_file_chooser_get_filenames");
        bind(calls.respond, "gtk_dialog_response");
        return all ? std::optional(calls) : std::nullopt;
    }

    // The shown GTK file dialog, or null.
    void* shownFileDialog() const
    {
        void* found = nullptr;
        List* windows = listToplevels();
        for (List* at = windows; at; at = at->next) {
            if (visible(at->data) && std::string(typeName(at->data)) == "GtkFileChooserDialog")
                found = at->data;
        }
        freeList(windows);
        return found;
    }

    // A file is selected: the dialog has read the folder it was to select in.
    bool hasSelection(void* dialog) const
    {
        List* chosen = filenames(dialog);
        for (List* at = chosen; at; at = at->next)
            freeMemory(at->data);
        freeSingleList(chosen);
        return chosen != nullptr;
    }

    bool filterMatches(void* filter, const char* name) const
    {
        const FilterInfo info { kDisplayName, nullptr, nullptr, name, nullptr };
        return matches(filter, &info);
    }
};

// Calls step every 50 ms while the dialog runs, until it returns true; after
// the longest wait it gives up and closes whatever dialog is up, GTK's or
// Qt's.
class Answer {
public:
    explicit Answer(std::function<bool()> step)
        : m_step(std::move(step))
    {
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            if (m_step()) {
                m_timer.stop();
                m_done = true;
            } else if (std::chrono::steady_clock::now() > m_deadline) {
                m_timer.stop();
                if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget()))
                    dialog->reject();
            }
        });
        m_timer.start(50);
    }
    ~Answer() { m_timer.stop(); }
    bool done() const { return m_done; }

private:
    std::function<bool()> m_step;
    QTimer m_timer;
    std::chrono::steady_clock::time_point m_deadline
        = std::chrono::steady_clock::now() + std::chrono::milliseconds(kLongestWaitMs);
    bool m_done = false;
};

class GtkOpenDialog : public ::testing::Test {
protected:
    void SetUp() override
    {
        for (const char* name : { "KYLE.MPC", "jan.mpc", "Rahn.Mpc", "notes.txt" })
            WriteBytes(m_dir / name, "");
        // The first dialog loads GTK into the process; this one answers
        // itself once GTK is there.
        if (!s_gtk) {
            QtToolkit toolkit;
            Answer cancel([] {
                s_gtk = GtkCalls::find();
                if (!s_gtk)
                    return false;
                if (void* dialog = s_gtk->shownFileDialog()) {
                    s_gtk->respond(dialog, GtkCalls::kResponseCancel);
                    return true;
                }
                return false;
            });
            toolkit.getOpenFileName(m_dir.path(), QString());
        }
        if (!s_gtk)
            GTEST_FAIL() << "no GTK dialog: is qt6-gtk-platformtheme installed?";
    }
    QString path(const char* name) const { return FromPath(m_dir / name); }

    static std::optional<GtkCalls> s_gtk;
    TempFolder m_dir;
};

std::optional<GtkCalls> GtkOpenDialog::s_gtk;

TEST_F(GtkOpenDialog, StartsInTheFolderListsCharacterFilesInAnyCaseAndReturnsTheFullPath)
{
    std::string title;
    std::string folder;
    std::vector<std::string> filterNames;
    bool firstIsCurrent = false;
    std::vector<std::string> matched;
    bool allMatchesEverything = true;
    bool selected = false;
    Answer answer([&] {
        void* dialog = s_gtk->shownFileDialog();
        if (!dialog)
            return false;
        if (!selected) {
            // Known once the dialog has begun to read it.
            char* current = s_gtk->currentFolder(dialog);
            if (!current)
                return false;
            folder = current;
            s_gtk->freeMemory(current);
            title = s_gtk->title(dialog);
            GtkCalls::List* filters = s_gtk->filters(dialog);
            for (GtkCalls::List* at = filters; at; at = at->next) {
                const QString name = QString::fromUtf8(s_gtk->filterName(at->data));
                filterNames.push_back(name.trimmed().toStdString());
            }
            if (filters) {
                void* characterFiles = filters->data;
                firstIsCurrent = s_gtk->filter(dialog) == characterFiles;
                for (const char* name : { "KYLE.MPC", "jan.mpc", "Rahn.Mpc", "notes.txt" }) {
                    if (s_gtk->filterMatches(characterFiles, name))
                        matched.push_back(name);
                }
                for (GtkCalls::List* at = filters->next; at; at = at->next) {
                    for (const char* name : { "KYLE.MPC", "notes.txt", "README" })
                        allMatchesEverything
                            = allMatchesEverything && s_gtk->filterMatches(at->data, name);
                }
            }
            s_gtk->freeSingleList(filters);
            s_gtk->selectFilename(dialog, (m_dir / "KYLE.MPC").c_str());
            selected = true;
        }
        if (!s_gtk->hasSelection(dialog))
            return false;
        s_gtk->respond(dialog, GtkCalls::kResponseOk);
        return true;
    });

    QtToolkit toolkit;
    const std::optional<QString> chosen
        = toolkit.getOpenFileName(m_dir.path(), QStringLiteral("Open Jedi Knight MPC File"));

    ASSERT_TRUE(answer.done());
    EXPECT_EQ(title, "Open Jedi Knight MPC File");
    EXPECT_EQ(folder, m_dir.path().string());
    EXPECT_EQ(filterNames, (std::vector<std::string> { "Character files", "All files" }));
    EXPECT_TRUE(firstIsCurrent);
    EXPECT_EQ(matched, (std::vector<std::string> { "KYLE.MPC", "jan.mpc", "Rahn.Mpc" }));
    EXPECT_TRUE(allMatchesEverything);
    ASSERT_TRUE(chosen.has_value());
    EXPECT_EQ(*chosen, path("KYLE.MPC"));
}

TEST_F(GtkOpenDialog, CancelReturnsNothing)
{
    Answer answer([&] {
        void* dialog = s_gtk->shownFileDialog();
        if (dialog)
            s_gtk->respond(dialog, GtkCalls::kResponseCancel);
        return dialog != nullptr;
    });
    QtToolkit toolkit;
    EXPECT_EQ(toolkit.getOpenFileName(m_dir.path(), QString()), std::nullopt);
    EXPECT_TRUE(answer.done());
}

// GTK's dialog keeps the chosen file in the desktop's list of recent files
// and makes the folder for the bookmarks of its side bar, as it does for
// every program; nothing else reaches the home folder. (Its size and place
// go to the desktop's settings, which gtk_dialog_test.sh keeps in memory.)
TEST_F(GtkOpenDialog, LeavesOnlyTheRecentFilesListAndTheBookmarksFolder)
{
    Answer answer([&] {
        void* dialog = s_gtk->shownFileDialog();
        if (!dialog)
            return false;
        s_gtk->selectFilename(dialog, (m_dir / "jan.mpc").c_str());
        if (!s_gtk->hasSelection(dialog))
            return false;
        s_gtk->respond(dialog, GtkCalls::kResponseOk);
        return true;
    });
    QtToolkit toolkit;
    EXPECT_EQ(toolkit.getOpenFileName(m_dir.path(), QString()), path("jan.mpc"));
    ASSERT_TRUE(answer.done());

    const QString home = qEnvironmentVariable("HOME");
    QStringList files;
    QDirIterator found(home, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
        QDirIterator::Subdirectories);
    while (found.hasNext())
        files << QDir(home).relativeFilePath(found.next());
    for (const char* made : { ".config", ".config/gtk-3.0", ".local", ".local/share",
             ".local/share/recently-used.xbel" })
        files.removeAll(QString::fromLatin1(made));
    EXPECT_TRUE(files.isEmpty()) << files.join(u' ').toStdString();
}

// GNOME's word for going on without saving names closing; before opening
// another file the button names that instead.
TEST(GtkThemeQuestion, DiscardButtonNamesWhatComesNext)
{
    const struct {
        SaveBefore before;
        const char* label;
    } cases[] = {
        { SaveBefore::Closing, "Close without Saving" },
        { SaveBefore::Opening, "Open without Saving" },
    };
    for (const auto& c : cases) {
        QString label;
        ModalAnswer answer([&](QWidget* modal) {
            auto* box = qobject_cast<QMessageBox*>(modal);
            ASSERT_NE(box, nullptr);
            label = box->button(QMessageBox::Discard)->text();
            box->button(QMessageBox::Cancel)->click();
        });
        QtToolkit toolkit;
        EXPECT_EQ(toolkit.askToSave(QStringLiteral("Save?"), c.before), SaveAnswer::Cancel);
        EXPECT_FALSE(answer.timedOut());
        EXPECT_EQ(label, QString::fromLatin1(c.label));
    }
}

} // namespace
