// The window toolkit as the rest of the program meets it: modal message
// boxes, the question whether to save first, and the file-open dialog,
// behind one small interface.
//
// Form1 and the code that works on its controls call a Toolkit for every
// dialog, so a test can answer the dialogs from a script (ScriptedToolkit,
// window/test_toolkit.h) while QtToolkit (window/qt_toolkit.h) shows the
// real ones. Dialogs hand back values, never widgets. Everything runs on the
// user-interface thread; each dialog is modal and returns only when the user
// has closed it.
#pragma once

#include <filesystem>
#include <optional>

#include <QString>

// The application title: the name that message boxes without a title show.
inline constexpr char kApplicationTitle[] = "Strevane";

// Message box styles: an OK button alone, with a stop icon, with a warning icon.
namespace MsgStyle {
inline constexpr int Plain = 0;
inline constexpr int Critical = 16;
inline constexpr int Warning = 48;
} // namespace MsgStyle

// What a message box shows: its prompt, in which a CR, or CR LF, starts a
// new line; its style; and its title, kApplicationTitle when empty.
struct Message {
    QString prompt;
    int style = MsgStyle::Plain;
    QString title;
};

// What the user answers when asked whether to save changes first.
enum class SaveAnswer { Save, Discard, Cancel };

// What a question whether to save first comes before, which the button that
// goes on without saving may name ("Close without Saving").
enum class SaveBefore { Closing, Opening };

class Toolkit {
public:
    virtual ~Toolkit() = default;

    // Shows the message in a modal box with an OK button and the icon of its
    // style (0, 16 or 48; any other style shows no icon).
    virtual void showMessage(const Message& message) = 0;

    // Asks in a modal box, with the buttons Save, Discard (in the platform's
    // words for what comes before: Messages::DiscardLabel) and Cancel,
    // whether to save the changes first; prompt says what is asked, as a
    // message's does. Closing the box is Cancel.
    virtual SaveAnswer askToSave(const QString& prompt, SaveBefore before) = 0;

    // Shows the modal open dialog, starting in folder, with title as its
    // caption (empty: the toolkit's own), offering character files first and
    // all files second. The chosen file's full path, or nothing on Cancel.
    virtual std::optional<QString> getOpenFileName(
        const std::filesystem::path& folder, const QString& title)
        = 0;
};
