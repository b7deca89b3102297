// Qt's QFileDialog as the open dialog, where the program does not call the
// system's own itself: the desktop's dialog where Qt's platform theme offers
// one (GTK, KDE, the portal), Qt's own where there is none (bare X, the
// offscreen platform). Either keeps no settings and matches the file types'
// patterns in any case; Qt's own widens its columns to what they show
// (window/file_dialog_fit.h).
#pragma once

#include <filesystem>
#include <optional>

#include <QString>
#include <QWidget>

#include "window/file_type.h"

// Shows the dialog modal over parent (which may be null), starting in
// folder, with title as its caption (empty: Qt's own) and types as its list
// of file types, the first chosen. The chosen file's full path with the
// system's separators, or nothing on Cancel.
std::optional<QString> QtOpenFileName(QWidget* parent, const std::filesystem::path& folder,
    const QString& title, const FileType (&types)[2]);
