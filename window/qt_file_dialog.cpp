#include "window/qt_file_dialog.h"

#include <QDir>
#include <QFileDialog>

#include "runtime/text.h"
#include "window/file_dialog_fit.h"
#include "window/system_dialog.h"

namespace {

// The entry as Qt's filter string: the label, then the pattern in any case.
QString QtNameFilter(const FileType& type)
{
    QString anyCase;
    for (const QChar c : type.pattern) {
        if (c.toLower() == c.toUpper()) {
            anyCase += c;
            continue;
        }
        anyCase += u'[';
        anyCase += c.toLower();
        anyCase += c.toUpper();
        anyCase += u']';
    }
    return type.label + QStringLiteral(" (") + anyCase + u')';
}

} // namespace

std::optional<QString> QtOpenFileName(QWidget* parent, const std::filesystem::path& folder,
    const QString& title, const FileType (&types)[2])
{
    KeepQtSettingsAway();
    QFileDialog dialog(parent, title, FromPath(folder));
    dialog.setObjectName(QStringLiteral("OpenMPC"));
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    // Qt's own dialog matches "*.mpc" in any case, GTK's only as spelled: each
    // gets the pattern in every case ("*.[mM][pP][cC]") after the label, and
    // shows the label alone.
    dialog.setOption(QFileDialog::HideNameFilterDetails);
    dialog.setNameFilters({ QtNameFilter(types[0]), QtNameFilter(types[1]) });
    dialog.setDefaultSuffix(QStringLiteral("mpc"));
    FitColumnsOnEachFolder(dialog);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    // Qt spells paths with "/" everywhere; the program keeps the system's own.
    return QDir::toNativeSeparators(dialog.selectedFiles().constFirst());
}
