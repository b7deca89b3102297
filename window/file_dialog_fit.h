// Qt's own file dialog with columns as wide as what they show: it gives its
// columns fixed widths, too narrow for a file's size, type and date
// ("515...tes", "Jedi...cter", "25 Dec...:42:04").
#pragma once

class QFileDialog;

// Each time dialog has read a folder, widens every column to what it shows,
// and the dialog to its columns as far as the screen has room, staying
// centred where it was. Does nothing to a dialog without Qt's own view of
// the files.
void FitColumnsOnEachFolder(QFileDialog& dialog);
