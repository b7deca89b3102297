/*
 * Caps the slider's thickness metrics, lets the base style draw the slider without tick marks,
 * then paints ticks and a handle rim over it in the text colour. Measurements go through proxy(),
 * so the caps apply to the painting too.
 */
#include "window/track_bar_style.h"

#include <algorithm>

#include <QPainter>
#include <QStyleOptionSlider>

int TrackBarStyle::pixelMetric(
    PixelMetric metric, const QStyleOption* option, const QWidget* widget) const
{
    const int base = QProxyStyle::pixelMetric(metric, option, widget);
    switch (metric) {
    case PM_SliderThickness:
    case PM_SliderControlThickness:
        // Only a cap: 15 becomes 11, while 9 stays 9.
        return std::min(base, 11);
    case PM_SliderTickmarkOffset:
        return std::min(base, 3);
    default:
        return base;
    }
}

void TrackBarStyle::drawComplexControl(ComplexControl control, const QStyleOptionComplex* option,
    QPainter* painter, const QWidget* widget) const
{
    const auto* slider = qstyleoption_cast<const QStyleOptionSlider*>(option);
    if (control != CC_Slider || !slider) {
        QProxyStyle::drawComplexControl(control, option, painter, widget);
        return;
    }
    QStyleOptionSlider plain = *slider;
    // Cleared on a copy; the original still says whether ticks are wanted.
    plain.subControls &= ~SC_SliderTickmarks;
    QProxyStyle::drawComplexControl(control, &plain, painter, widget);

    painter->save();
    painter->setPen(slider->palette.color(QPalette::WindowText));
    // An interval of 0 would never end the loop.
    if (slider->subControls & SC_SliderTickmarks && slider->tickInterval > 0) {
        const int length = proxy()->pixelMetric(PM_SliderLength, slider, widget);
        const int available = proxy()->pixelMetric(PM_SliderSpaceAvailable, slider, widget);
        const QRect groove = proxy()->subControlRect(CC_Slider, slider, SC_SliderGroove, widget);
        const int bottom = slider->rect.bottom();
        for (int value = slider->minimum; value <= slider->maximum; value += slider->tickInterval) {
            // This gives the handle's left edge; half its length centres the tick. For 0 to 4, 80
            // available and length 11, value 1 lands at 20 + 5 = 25.
            const int x = sliderPositionFromValue(slider->minimum, slider->maximum, value,
                              available, slider->upsideDown)
                + length / 2 + slider->rect.left();
            // At most three pixels tall, and always below the groove.
            painter->drawLine(x, std::max(groove.bottom() + 1, bottom - 2), x, bottom);
        }
    }
    if (slider->subControls & SC_SliderHandle) {
        const QRect handle = proxy()->subControlRect(CC_Slider, slider, SC_SliderHandle, widget);
        painter->setBrush(Qt::NoBrush);
        // An outlined rectangle extends one pixel further right and down.
        painter->drawRect(handle.adjusted(0, 0, -1, -1));
    }
    painter->restore();
}
