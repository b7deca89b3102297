#include "window/system_dialog.h"

#include <QGuiApplication>

#include <shobjidl.h>
#include <windows.h>

namespace {

// Releases a COM interface when it goes.
template <typename Interface> class Com {
public:
    Com() = default;
    ~Com()
    {
        if (m_p)
            m_p->Release();
    }
    Com(const Com&) = delete;
    Com& operator=(const Com&) = delete;
    Interface** out() { return &m_p; }
    Interface* operator->() const { return m_p; }
    explicit operator bool() const { return m_p != nullptr; }

private:
    Interface* m_p = nullptr;
};

std::wstring Wide(const QString& text)
{
    return text.toStdWString();
}

} // namespace

SystemDialog::Answer SystemOpenFileName(QWidget* parent, const std::filesystem::path& folder,
    const QString& title, const FileType (&types)[2])
{
    // The offscreen platform of the tests has no desktop to show it on.
    if (QGuiApplication::platformName() != QStringLiteral("windows"))
        return SystemDialog::NoSystemDialog {};

    // Windows' dialog, called here rather than through QFileDialog, whose
    // state Qt would keep under HKEY_CURRENT_USER\Software\QtProject.
    Com<IFileOpenDialog> dialog;
    if (FAILED(CoCreateInstance(CLSID_FileOpenDialog, nullptr, CLSCTX_INPROC_SERVER,
            IID_IFileOpenDialog, reinterpret_cast<void**>(dialog.out()))))
        return SystemDialog::NoSystemDialog {};

    const std::wstring labels[2] = { Wide(types[0].label), Wide(types[1].label) };
    // Windows' "*.*" also matches names without a dot, as "*" does elsewhere.
    const std::wstring patterns[2] = { Wide(types[0].pattern),
        types[1].pattern == QStringLiteral("*") ? std::wstring(L"*.*") : Wide(types[1].pattern) };
    const COMDLG_FILTERSPEC specs[2] = { { labels[0].c_str(), patterns[0].c_str() },
        { labels[1].c_str(), patterns[1].c_str() } };
    dialog->SetFileTypes(2, specs);
    dialog->SetFileTypeIndex(1);
    dialog->SetDefaultExtension(L"mpc");
    FILEOPENDIALOGOPTIONS options = 0;
    dialog->GetOptions(&options);
    dialog->SetOptions(
        options | FOS_FORCEFILESYSTEM | FOS_FILEMUSTEXIST | FOS_PATHMUSTEXIST | FOS_NOCHANGEDIR);
    if (!title.isEmpty())
        dialog->SetTitle(Wide(title).c_str());
    Com<IShellItem> start;
    if (SUCCEEDED(SHCreateItemFromParsingName(folder.wstring().c_str(), nullptr, IID_IShellItem,
            reinterpret_cast<void**>(start.out()))))
        dialog->SetFolder(start.operator->());

    HWND owner = parent ? reinterpret_cast<HWND>(parent->window()->winId()) : nullptr;
    if (FAILED(dialog->Show(owner)))
        return SystemDialog::Cancelled {};
    Com<IShellItem> chosen;
    if (FAILED(dialog->GetResult(chosen.out())))
        return SystemDialog::Cancelled {};
    PWSTR path = nullptr;
    if (FAILED(chosen->GetDisplayName(SIGDN_FILESYSPATH, &path)) || !path)
        return SystemDialog::Cancelled {};
    const QString result = QString::fromWCharArray(path);
    CoTaskMemFree(path);
    return SystemDialog::Chosen { result };
}

void KeepQtSettingsAway()
{
    // Windows keeps Qt's settings in the registry, which no path redirects.
    // The open dialog there is Windows' own, which keeps none of them; Qt's,
    // shown only where Windows' cannot be (another platform named, no dialog
    // to be made), keeps its state under HKEY_CURRENT_USER\Software\QtProject.
}
