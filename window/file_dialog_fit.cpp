/*
 * Widens the columns of the dialog's tree view, and then the dialog itself, after each folder the
 * file model reports as loaded. The connection and the timer both have the dialog as context, so
 * neither calls the lambda once the dialog is gone.
 */
#include "window/file_dialog_fit.h"

#include <algorithm>

#include <QFileDialog>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QScreen>
#include <QScrollBar>
#include <QTimer>
#include <QTreeView>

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
            // Columns only grow: one already wider than its contents keeps its width.
            header->resizeSection(
                column, std::max(header->sectionSize(column), cells->sizeHintForColumn(column)));
            columns += header->sectionSize(column);
        }
        // Room too for the scroll bar that a longer folder brings.
        const QScrollBar* bar = view->verticalScrollBar();
        // With columns of 620 in all, a hidden bar 15 wide and a viewport of 500, 135 pixels are
        // lacking.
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
        // The width was capped at the room's first, so clamp's upper bound cannot fall below its
        // lower one: a frame 800 wide in a room 0 to 1920 may start at 0 to 1120.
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
