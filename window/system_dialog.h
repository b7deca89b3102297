// The open dialog as the system offers it, where the program has to call it
// itself, and Qt's own file dialog kept from storing its state:
// system_dialog_posix.cpp for X11 and Wayland systems, whose dialogs (GTK,
// KDE, the desktop portal) Qt's QFileDialog reaches through the platform
// theme, and system_dialog_windows.cpp, which shows Windows' own dialog.
#pragma once

#include <filesystem>
#include <variant>

#include <QString>
#include <QWidget>

#include "window/file_type.h"

namespace SystemDialog {

// A file was chosen: its full path, in the system's spelling.
struct Chosen {
    QString path;
};
// The user cancelled the dialog.
struct Cancelled { };
// The system has no dialog here that the program calls itself; QFileDialog
// is to be shown instead.
struct NoSystemDialog { };

using Answer = std::variant<Chosen, Cancelled, NoSystemDialog>;

} // namespace SystemDialog

// Shows the system's open dialog, where the program calls it directly,
// starting in folder, with title as its caption (empty: the system's own)
// and types as its list of file types.
SystemDialog::Answer SystemOpenFileName(QWidget* parent, const std::filesystem::path& folder,
    const QString& title, const FileType (&types)[2]);

// QFileDialog saves its history and last folder through QSettings as it goes
// (~/.config/QtProject.conf); the program keeps no settings, so this points
// the user's Qt settings at a place where no file can be made. Windows keeps
// them in the registry, where nothing can redirect them. Called before a
// QFileDialog is made.
void KeepQtSettingsAway();
