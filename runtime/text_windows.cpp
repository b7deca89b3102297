/*
 * A native path here is UTF-16, as a QString is, so names convert directly and need no escapes, no
 * separate shown form and no second look at argv.
 */
#include "runtime/text.h"

#include <QDir>
#include <QFileInfo>
#include <QUrl>

std::filesystem::path ToPath(const QString& name)
{
    return std::filesystem::path(name.toStdWString());
}

QString FromPath(const std::filesystem::path& path)
{
    return QString::fromStdWString(path.native());
}

QString ShownName(const QString& name)
{
    return name;
}

QString LocalFileName(const QUrl& url)
{
    return url.toLocalFile();
}

QString ArgumentPath(const QString& argument, int, const char* const[])
{
    // Windows hands Qt the arguments in UTF-16, losing nothing.
    return QDir::toNativeSeparators(QFileInfo(argument).absoluteFilePath());
}
