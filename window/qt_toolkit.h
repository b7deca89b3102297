// The Toolkit of the real program, on Qt: its message boxes are QMessageBoxes
// laid out as Windows' own are, and its open dialog is the system's where
// the program calls that itself (window/system_dialog.h), else QFileDialog
// (window/qt_file_dialog.h), which is the desktop's where Qt's platform
// theme has one and Qt's own elsewhere. Every dialog is modal over the
// parent it is given, which may be null.
#pragma once

#include <memory>

#include <QWidget>

#include "window/toolkit.h"

class BoxIconStyle;

class QtToolkit : public Toolkit {
public:
    explicit QtToolkit(QWidget* parent = nullptr);
    ~QtToolkit() override;

    void showMessage(const Message& message) override;
    SaveAnswer askToSave(const QString& prompt, SaveBefore before) override;
    std::optional<QString> getOpenFileName(
        const std::filesystem::path& folder, const QString& title) override;

private:
    // The style of every box that shows an icon, made with the first one.
    BoxIconStyle& boxIconStyle();

    QWidget* m_parent;
    std::unique_ptr<BoxIconStyle> m_boxIconStyle;
};
