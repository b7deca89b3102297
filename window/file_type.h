// An entry of the open dialog's list of file types, as both the system's
// dialog and Qt's take it: what the list shows, and the pattern it stands
// for.
#pragma once

#include <QString>

struct FileType {
    QString label; // "Character files (*.mpc)"
    QString pattern; // "*.mpc"
};
