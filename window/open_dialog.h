// The file-open dialog OpenMPC as a value: the settings that its next
// showing uses, and the file that the last one chose. It shows itself
// through a Toolkit.
#pragma once

#include <QString>

#include "window/toolkit.h"

class OpenDialog {
public:
    // The dialog shows through toolkit, which must outlive it. It starts
    // preset with the pattern "*.mpc" as its file name.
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
