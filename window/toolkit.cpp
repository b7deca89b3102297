#include "window/toolkit.h"

#include <algorithm>

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QFontMetrics>
#include <QGridLayout>
#include <QHeaderView>
#include <QMessageBox>
#include <QProxyStyle>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QSpacerItem>
#include <QTimer>
#include <QTreeView>

#include "runtime/text.h"
#include "window/system_dialog.h"

QString PromptLines(const QString& prompt)
{
    QString lines = prompt;
    lines.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    lines.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return lines;
}

// The application's style for the boxes that show an icon, but for that
// icon, which it looks up once and keeps: the style itself searches the whole
// icon theme for it afresh for every box.
class BoxIconStyle : public QProxyStyle {
public:
    QIcon standardIcon(
        StandardPixmap icon, const QStyleOption* option, const QWidget* widget) const override
    {
        QIcon* kept = icon == SP_MessageBoxCritical ? &m_critical
            : icon == SP_MessageBoxWarning          ? &m_warning
                                                    : nullptr;
        if (!kept)
            return QProxyStyle::standardIcon(icon, option, widget);
        if (kept->isNull())
            *kept = QProxyStyle::standardIcon(icon, option, widget);
        return *kept;
    }

private:
    mutable QIcon m_critical;
    mutable QIcon m_warning;
};

namespace {

// Qt indents a box's text where an icon would stand even when there is
// none; without one, the text starts at the margin, as Windows' own boxes do.
void DropIconIndent(QMessageBox& box)
{
    auto* grid = qobject_cast<QGridLayout*>(box.layout());
    if (!grid)
        return;
    for (int i = grid->count() - 1; i >= 0; --i) {
        int row = 0;
        int column = 0;
        int rows = 0;
        int columns = 0;
        grid->getItemPosition(i, &row, &column, &rows, &columns);
        if (QSpacerItem* indent = grid->itemAt(i)->spacerItem(); indent && column == 0) {
            grid->removeItem(indent);
            delete indent;
        }
    }
    grid->setHorizontalSpacing(0);
    // The column left empty takes none of the width the buttons may need.
    grid->setColumnStretch(1, 1);
}

// A box is as wide as its text, and Qt adds 50 pixels for its title; a title
// bar the program draws itself (Qt's own on Wayland) centres the title and
// keeps about 80 pixels on either side for the icon and the buttons, and
// clips the title beyond them ("Strevane" became "Streva"). The box keeps
// that room, more with a larger font.
void MakeRoomForTitle(QMessageBox& box)
{
    auto* grid = qobject_cast<QGridLayout*>(box.layout());
    if (!grid)
        return;
    const QFontMetrics metrics(box.font());
    const int width
        = metrics.horizontalAdvance(box.windowTitle()) + std::max(160, 10 * metrics.height());
    grid->addItem(new QSpacerItem(width, 0, QSizePolicy::Minimum, QSizePolicy::Fixed),
        grid->rowCount(), 0, 1, grid->columnCount());
}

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

// Qt's own dialog gives its columns fixed widths, too narrow for a file's
// size, type and date ("515...tes", "Jedi...cter", "25 Dec...:42:04"). Each
// time it has read a folder, every column widens to what it shows, and the
// dialog to its columns, as far as the screen has room, staying centred
// where it was.
void FitColumnsOnEachFolder(QFileDialog& dialog)
{
    auto* view = dialog.findChild<QTreeView*>(QStringLiteral("treeView"));
    auto* model = dialog.findChild<QFileSystemModel*>();
    if (!view || !model)
        return;
    const auto fit = [&dialog, view] {
        // QTreeView hides the hint that QAbstractItemView offers.
        const QAbstractItemView* cells = view;
        QHeaderView* header = view->header();
        int columns = 0;
        for (int column = 0; column < header->count(); ++column) {
            if (header->isSectionHidden(column))
                continue;
            header->resizeSection(
                column, std::max(header->sectionSize(column), cells->sizeHintForColumn(column)));
            columns += header->sectionSize(column);
        }
        // Room too for the scroll bar that a longer folder brings.
        const QScrollBar* bar = view->verticalScrollBar();
        const int lacking = columns + (bar->isVisible() ? 0 : bar->sizeHint().width())
            - view->viewport()->width();
        if (lacking <= 0)
            return;
        const QRect room = dialog.screen()->availableGeometry();
        QRect frame = dialog.geometry();
        const QPoint centre = frame.center();
        frame.setWidth(std::min(frame.width() + lacking, room.width()));
        frame.setHeight(std::min(frame.height(), room.height()));
        frame.moveCenter(centre);
        frame.moveLeft(
            std::clamp(frame.left(), room.left(), room.left() + room.width() - frame.width()));
        frame.moveTop(
            std::clamp(frame.top(), room.top(), room.top() + room.height() - frame.height()));
        dialog.setGeometry(frame);
    };
    // The model adds the folder's rows in a batch after it says it has read it.
    QObject::connect(model, &QFileSystemModel::directoryLoaded, &dialog,
        [&dialog, fit] { QTimer::singleShot(0, &dialog, fit); });
}

} // namespace

void QtToolkit::MsgBox(const QString& prompt, int style, const QString& title)
{
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    if (style == MsgStyle::Critical)
        icon = QMessageBox::Critical;
    else if (style == MsgStyle::Warning)
        icon = QMessageBox::Warning;

    QMessageBox box(QMessageBox::NoIcon,
        title.isEmpty() ? QString::fromLatin1(kApplicationTitle) : title, PromptLines(prompt),
        QMessageBox::NoButton, m_parent);
    if (icon != QMessageBox::NoIcon) {
        if (!m_boxIconStyle)
            m_boxIconStyle = std::make_unique<BoxIconStyle>();
        box.setStyle(m_boxIconStyle.get());
        box.setIcon(icon);
    }
    // A button of the box's own rather than the standard OK, which carries an
    // icon on some desktops and looks it up through the whole icon theme
    // each time a box is made.
    QPushButton* ok = box.addButton(QStringLiteral("OK"), QMessageBox::AcceptRole);
    box.setDefaultButton(ok);
    box.setEscapeButton(ok);
    // Prompts can carry a file's own text, which must never be read as markup.
    box.setTextFormat(Qt::PlainText);
    if (icon == QMessageBox::NoIcon)
        DropIconIndent(box);
    MakeRoomForTitle(box);
    box.exec();
}

SaveAnswer QtToolkit::AskToSave(const QString& prompt)
{
    // The platform's own buttons, for their words ("Close without Saving"
    // where that is the convention); the question is asked seldom.
    QMessageBox box(QMessageBox::NoIcon, QString::fromLatin1(kApplicationTitle),
        PromptLines(prompt), QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel,
        m_parent);
    if (!m_boxIconStyle)
        m_boxIconStyle = std::make_unique<BoxIconStyle>();
    box.setStyle(m_boxIconStyle.get());
    box.setIcon(QMessageBox::Warning);
    box.setTextFormat(Qt::PlainText);
    box.setDefaultButton(QMessageBox::Save);
    box.setEscapeButton(QMessageBox::Cancel);
    MakeRoomForTitle(box);
    switch (box.exec()) {
    case QMessageBox::Save:
        return SaveAnswer::Save;
    case QMessageBox::Discard:
        return SaveAnswer::Discard;
    default:
        return SaveAnswer::Cancel;
    }
}

QtToolkit::QtToolkit(QWidget* parent)
    : m_parent(parent)
{
}

QtToolkit::~QtToolkit() = default;

std::optional<QString> QtToolkit::GetOpenFileName(
    const std::filesystem::path& folder, const QString& title)
{
    const FileType types[2] = {
        { QStringLiteral("Character files (*.mpc)"), QStringLiteral("*.mpc") },
        { QStringLiteral("All files (*)"), QStringLiteral("*") },
    };
    if (std::optional<std::optional<QString>> system
        = SystemOpenFileName(m_parent, folder, title, types))
        return *system ? std::optional(QDir::toNativeSeparators(**system)) : std::nullopt;

    KeepQtSettingsAway();
    // The desktop's own dialog where the platform theme offers one (GTK, KDE,
    // the portal), Qt's where there is none (bare X, the offscreen platform).
    QFileDialog dialog(m_parent, title, FromPath(folder));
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

bool OpenDialog::ShowOpen()
{
    const std::optional<QString> chosen = m_toolkit->GetOpenFileName(ToPath(InitDir), DialogTitle);
    if (!chosen)
        return false;
    m_fileName = *chosen;
    m_fileTitle = QFileInfo(*chosen).fileName();
    return true;
}

TextField::TextField(const QString& text, QWidget* parent)
    : QWidget(parent)
    , m_text(text)
{
    setFocusPolicy(Qt::NoFocus);
}
