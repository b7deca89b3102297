#include "window/system_dialog.h"

#include <QSettings>

SystemDialog::Answer SystemOpenFileName(
    QWidget*, const std::filesystem::path&, const QString&, const FileType (&)[2])
{
    // QFileDialog itself asks the platform theme for the desktop's dialog.
    return SystemDialog::NoSystemDialog {};
}

void KeepQtSettingsAway()
{
    // A folder below a device: neither it nor any file in it can be made,
    // so QSettings finds nothing to read and fails every write.
    const QString nowhere = QStringLiteral("/dev/null");
    for (const QSettings::Format format : { QSettings::NativeFormat, QSettings::IniFormat })
        QSettings::setPath(format, QSettings::UserScope, nowhere);
}
