// Form1, the program's one window: fifteen rows of a label and a slider (one
// row per force power of charfile/layout.h), the "Open MPC File" and "Save"
// buttons, a File menu, two hidden text fields used as variables, the open
// dialog OpenMPC and the variable Dir.
//
// Every control carries its own name (Command1, Force15, Weirdchar, ...) as
// its Qt object name, at its fixed place in a client area of 326 x 408
// pixels below the menu bar. The window
// owns all state, and the state lives in the controls: the sliders are the
// only model of the character. Dialogs go through the Toolkit it is given.
#pragma once

#include <array>
#include <functional>
#include <memory>
#include <string>

#include <QMainWindow>
#include <QString>

#include "charfile/layout.h"
#include "desktop/game_folder.h"
#include "runtime/error.h"
#include "window/off_thread.h"
#include "window/open_dialog.h"
#include "window/text_field.h"
#include "window/toolkit.h"

class QLabel;
class QPushButton;
class QSlider;

// The desktop services the window calls, so that a test can stand in for the
// registry or the web page opener. real() gives those of desktop/.
struct DesktopServices {
    using Report = std::function<void(const RuntimeError&)>;

    // Where the game is installed, read once when the window loads.
    std::function<Desktop::GameLocation()> findGame;
    // Starts the opener for an address; failures go to the report, also
    // later, from the event loop, while context lives.
    std::function<void(const std::string& address, QObject* context, const Report& report)>
        openWebPage;

    static DesktopServices real();
};

class Form1 : public QMainWindow {
    Q_OBJECT

public:
    // The real window: QtToolkit and desktop/'s services.
    explicit Form1(QWidget* parent = nullptr);
    // A window whose dialogs go to toolkit, which must outlive it.
    explicit Form1(Toolkit& toolkit, DesktopServices services = DesktopServices::real(),
        QWidget* parent = nullptr);
    ~Form1() override;

    // Row 1..15 of the force-power table; RuntimeError 9 outside.
    QSlider* force(int row) const;
    QLabel* label(int row) const;

    QPushButton* command1() const { return m_command1; }
    QPushButton* command2() const { return m_command2; }
    TextField* weirdchar() const { return m_weirdchar; }
    TextField* savefile() const { return m_savefile; }

    // The file that "Save" writes: the last one accepted and loaded in full,
    // empty until then. A file that loading rejected never becomes it.
    const QString& currentFile() const { return m_currentFile; }
    // Its name without its folder, as a box shows it.
    QString currentFileName() const;

    // Opens file exactly as if the open dialog had chosen it. The file is
    // read off the window's thread; past half a second a progress dialog
    // offers Cancel, which leaves everything as it was. Returns once the
    // read has ended.
    void openFile(const QString& file);

    // For the program's end when the system asks for it (a signal, the
    // session's end): stops a read under way, if any, and waits for it to
    // end (a save that has begun writing finishes); from then on the window
    // closes without asking about changes not saved.
    void endSession();

    // Whether the sliders hold levels not saved.
    bool hasChanges() const { return isWindowModified(); }

    // For the system's turn to ask before the session ends: with changes
    // not saved, asks whether to save them, as closing the window does.
    // False when the session should go on: Cancel, or a save that failed.
    // Asks nothing while a read is under way.
    bool mayEndSession();

    // The folder the open dialog starts in: the game's install path followed
    // by "\Player" as Form_Load sets it (a Windows path, code page 1252
    // characters), then the folder of the last file chosen.
    QString Dir;

public slots:
    void Command1_Click();
    void Command2_Click();
    void about_Click();
    void Web_Click();

protected:
    void showEvent(QShowEvent* event) override;
    // With changes not saved, asks whether to save them first.
    void closeEvent(QCloseEvent* event) override;
    // A single local file dropped on the window opens as if chosen.
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void init();
    void buildControls();
    void buildMenu();
    void Form_Load();

    // Runs a handler's work so that no failure leaves it: one that no
    // outcome words shows in a box of its own.
    template <typename Handler> void guarded(Handler handler) noexcept;

    // Loads the levels of file into the sliders, all or none; false when the
    // user cancelled the read.
    bool LoadFP(const QString& file);
    // Saves the sliders into the current file, or shows why not; whether the
    // file now holds them.
    bool saveLevels();
    // The title's mark: whether the sliders differ from the levels last
    // loaded or saved.
    void markChanges();
    // With changes not saved, asks whether to save them before what comes
    // and saves them if asked to; whether what was to come may go ahead.
    bool settleChanges(SaveBefore before);
    // The sliders' positions, row by row.
    CharFile::Levels sliderLevels() const;

    std::unique_ptr<Toolkit> m_ownToolkit;
    Toolkit* m_toolkit;
    DesktopServices m_services;
    Desktop::GameLocation m_game;
    OpenDialog m_openMPC;
    OffThread m_reads;
    QString m_currentFile;
    CharFile::Levels m_savedLevels {};
    bool m_centred = false;
    bool m_sessionEnded = false;

    std::array<QLabel*, CharFile::kRowCount> m_labels {};
    std::array<QSlider*, CharFile::kRowCount> m_forces {};
    QPushButton* m_command1 = nullptr;
    QPushButton* m_command2 = nullptr;
    TextField* m_weirdchar = nullptr;
    TextField* m_savefile = nullptr;
};
