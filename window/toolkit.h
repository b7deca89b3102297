// The window toolkit as the rest of the program meets it: modal message boxes
// and the file-open dialog behind one small interface, plus the hidden text
// field that holds any text verbatim, which Qt's own widgets do not keep.
//
// Form1 and the code that works on its controls call a Toolkit for every
// dialog, so a test can answer the dialogs from a script (ScriptedToolkit)
// while QtToolkit shows the real QMessageBox and QFileDialog. Dialogs hand
// back values, never widgets. Everything runs on the user-interface thread;
// each dialog is modal and returns only when the user has closed it.
#pragma once

#include <filesystem>
#include <memory>
#include <optional>

#include <QString>
#include <QWidget>

// The application title: the name that message boxes without a title show.
inline constexpr char kApplicationTitle[] = "Strevane";

// Message box styles: an OK button alone, with a stop icon, with a warning icon.
namespace MsgStyle {
inline constexpr int Plain = 0;
inline constexpr int Critical = 16;
inline constexpr int Warning = 48;
} // namespace MsgStyle

// What the user answers when asked whether to save changes first.
enum class SaveAnswer { Save, Discard, Cancel };

class Toolkit {
public:
    virtual ~Toolkit() = default;

    // Shows prompt in a modal box with an OK button and the icon of style (0,
    // 16 or 48; any other style shows no icon). An empty title shows
    // kApplicationTitle. A CR, or CR LF, in the prompt starts a new line.
    virtual void MsgBox(
        const QString& prompt, int style = MsgStyle::Plain, const QString& title = {})
        = 0;

    // Asks in a modal box, with the platform's own buttons Save, Discard (its
    // words for it: "Discard", "Close without Saving") and Cancel, whether
    // to save the changes first; prompt says what is asked, as MsgBox's
    // does. Closing the box is Cancel.
    virtual SaveAnswer AskToSave(const QString& prompt) = 0;

    // Shows the modal open dialog, starting in folder, with title as its
    // caption (empty: the toolkit's own), offering character files first and
    // all files second. The chosen file's full path, or nothing on Cancel.
    virtual std::optional<QString> GetOpenFileName(
        const std::filesystem::path& folder, const QString& title)
        = 0;
};

class BoxIconStyle;

// The Qt toolkit: QMessageBox and the system's open dialog (Windows' own,
// or QFileDialog, which is the desktop's where the platform theme has one and
// Qt's own elsewhere), both modal over parent (which may be null).
class QtToolkit : public Toolkit {
public:
    explicit QtToolkit(QWidget* parent = nullptr);
    ~QtToolkit() override;

    void MsgBox(const QString& prompt, int style, const QString& title) override;
    SaveAnswer AskToSave(const QString& prompt) override;
    std::optional<QString> GetOpenFileName(
        const std::filesystem::path& folder, const QString& title) override;

private:
    QWidget* m_parent;
    // Made with the first box that shows an icon, and kept for the others.
    std::unique_ptr<BoxIconStyle> m_boxIconStyle;
};

// The prompt with each CR LF and each lone CR turned into the LF that Qt
// breaks lines at.
QString PromptLines(const QString& prompt);

// The file-open dialog `OpenMPC` as a value: the settings the next showing
// uses, and the file the last one chose. It starts preset with the pattern
// "*.mpc" as its file name.
class OpenDialog {
public:
    explicit OpenDialog(Toolkit& toolkit)
        : m_toolkit(&toolkit)
    {
    }

    // Set before ShowOpen: the folder of this host to start in.
    QString InitDir;
    QString DialogTitle;

    // Shows the dialog and waits for it. True when a file was chosen: then
    // FileName and FileTitle name it. Cancel keeps both as they were.
    bool ShowOpen();

    // The chosen file's full path ("*.mpc" until a file is chosen) and its
    // name without the folder (empty until then).
    const QString& FileName() const { return m_fileName; }
    const QString& FileTitle() const { return m_fileTitle; }

private:
    Toolkit* m_toolkit;
    QString m_fileName = QStringLiteral("*.mpc");
    QString m_fileTitle;
};

// A hidden single-line text field used as a variable: Text gives back
// exactly the text last set, line breaks included (a QLineEdit would drop
// them). It draws nothing and takes no focus.
class TextField : public QWidget {
    Q_OBJECT
    Q_PROPERTY(QString text READ text WRITE setText)

public:
    explicit TextField(const QString& text, QWidget* parent = nullptr);

    const QString& text() const { return m_text; }
    void setText(const QString& text) { m_text = text; }

private:
    QString m_text;
};
