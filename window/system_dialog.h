// The open dialog as the system offers it, where the program has to call it
// itself, and Qt's own file dialog kept from storing its state:
// system_dialog_posix.cpp for X11 and Wayland systems, whose dialogs (GTK,
// KDE, the desktop portal) Qt's QFileDialog reaches through the platform
// theme, and system_dialog_windows.cpp, which shows Windows' own dialog.
#pragma once

#include <filesystem>
#include <optional>

#include <QString>
#include <QWidget>

// One entry of the dialog's file types: what the list shows, and the
// patterns it stands for ("*.mpc").
struct FileType {
    QString label;
    QString pattern;
};

// Shows the system's open dialog when the program calls it directly: the
// chosen file's full path in the system's spelling, or an empty optional on
// Cancel. Nothing at all where QFileDialog is to be shown instead.
std::optional<std::optional<QString>> SystemOpenFileName(QWidget* parent,
    const std::filesystem::path& folder, const QString& title, const FileType (&types)[2]);

// QFileDialog saves its history and last folder through QSettings as it goes
// (~/.config/QtProject.conf); the program keeps no settings, so this points
// the user's Qt settings at a place where no file can be made. Called before
// a QFileDialog is made.
void KeepQtSettingsAway();
