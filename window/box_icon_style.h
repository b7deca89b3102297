// The style of the message boxes that show an icon: the application's own
// style in all but the stop and warning icons, which it looks up once and
// keeps, where the style itself would search the whole icon theme for them
// afresh for every box.
#pragma once

#include <QIcon>
#include <QProxyStyle>

class BoxIconStyle : public QProxyStyle {
public:
    QIcon standardIcon(
        StandardPixmap icon, const QStyleOption* option, const QWidget* widget) const override;

private:
    mutable QIcon m_critical;
    mutable QIcon m_warning;
};
