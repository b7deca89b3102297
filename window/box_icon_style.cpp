/*
 * Serves two icons from members filled at the first request and passes every other request on to
 * QProxyStyle.
 */
#include "window/box_icon_style.h"

QIcon BoxIconStyle::standardIcon(
    StandardPixmap icon, const QStyleOption* option, const QWidget* widget) const
{
    QIcon* kept = icon == SP_MessageBoxCritical ? &m_critical
        : icon == SP_MessageBoxWarning          ? &m_warning
                                                : nullptr;
    if (!kept)
        return QProxyStyle::standardIcon(icon, option, widget);
    // If the style has no such icon the member stays null, and the next request looks again.
    if (kept->isNull())
        *kept = QProxyStyle::standardIcon(icon, option, widget);
    return *kept;
}
