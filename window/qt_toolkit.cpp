#include "window/qt_toolkit.h"

#include <algorithm>
#include <variant>

#include <QDir>
#include <QFontMetrics>
#include <QGridLayout>
#include <QGuiApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QSpacerItem>

#include "window/box_icon_style.h"
#include "window/messages.h"
#include "window/prompt_lines.h"
#include "window/qt_file_dialog.h"
#include "window/system_dialog.h"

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

} // namespace

QtToolkit::QtToolkit(QWidget* parent)
    : m_parent(parent)
{
}

QtToolkit::~QtToolkit() = default;

BoxIconStyle& QtToolkit::boxIconStyle()
{
    if (!m_boxIconStyle)
        m_boxIconStyle = std::make_unique<BoxIconStyle>();
    return *m_boxIconStyle;
}

void QtToolkit::showMessage(const Message& message)
{
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    if (message.style == MsgStyle::Critical)
        icon = QMessageBox::Critical;
    else if (message.style == MsgStyle::Warning)
        icon = QMessageBox::Warning;

    QMessageBox box(QMessageBox::NoIcon,
        message.title.isEmpty() ? QString::fromLatin1(kApplicationTitle) : message.title,
        PromptLines(message.prompt), QMessageBox::NoButton, m_parent);
    if (icon != QMessageBox::NoIcon) {
        box.setStyle(&boxIconStyle());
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

SaveAnswer QtToolkit::askToSave(const QString& prompt, SaveBefore before)
{
    // The platform's own buttons, for their words; the question is asked
    // seldom.
    QMessageBox box(QMessageBox::NoIcon, QString::fromLatin1(kApplicationTitle),
        PromptLines(prompt), QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel,
        m_parent);
    QAbstractButton* discard = box.button(QMessageBox::Discard);
    discard->setText(
        Messages::DiscardLabel(before, QGuiApplication::platformName(), discard->text()));
    box.setStyle(&boxIconStyle());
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

std::optional<QString> QtToolkit::getOpenFileName(
    const std::filesystem::path& folder, const QString& title)
{
    const FileType types[2] = {
        { QStringLiteral("Character files (*.mpc)"), QStringLiteral("*.mpc") },
        { QStringLiteral("All files (*)"), QStringLiteral("*") },
    };
    const SystemDialog::Answer system = SystemOpenFileName(m_parent, folder, title, types);
    if (const auto* chosen = std::get_if<SystemDialog::Chosen>(&system))
        return QDir::toNativeSeparators(chosen->path);
    if (std::holds_alternative<SystemDialog::Cancelled>(system))
        return std::nullopt;
    return QtOpenFileName(m_parent, folder, title, types);
}
