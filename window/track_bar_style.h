// The sliders' look: a classic track bar that fits the window's 17-pixel
// rows, with tick marks and a handle that stay readable in a dark palette.
#pragma once

#include <QProxyStyle>

// A row is 17 pixels high, which the toolkit's slider with tick marks
// outgrows (its thumb is drawn partly above the top). This caps the thumb and
// the ticks so both fit, as a classic track bar does at this height. The
// style's own tick marks take a shade of the window's colour, which a dark
// palette makes all but invisible; they are drawn in the text's colour
// instead, and the handle gets a rim of it.
class TrackBarStyle : public QProxyStyle {
public:
    int pixelMetric(
        PixelMetric metric, const QStyleOption* option, const QWidget* widget) const override;
    void drawComplexControl(ComplexControl control, const QStyleOptionComplex* option,
        QPainter* painter, const QWidget* widget) const override;
};
