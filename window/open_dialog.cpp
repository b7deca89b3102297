/*
 * Asks the toolkit for a file and replaces the stored path and bare name only after a choice.
 */
#include "window/open_dialog.h"

#include <QFileInfo>

#include "runtime/text.h"

bool OpenDialog::ShowOpen()
{
    const std::optional<QString> chosen = m_toolkit->getOpenFileName(ToPath(InitDir), DialogTitle);
    if (!chosen)
        return false;
    m_fileName = *chosen;
    m_fileTitle = QFileInfo(*chosen).fileName();
    return true;
}
