/*
 * Converts design measurements to the current screen by the ratio of its size to the design size.
 */
#include "platform/display/screen_scale.h"

#include <algorithm>

ScreenScale &ScreenScale::instance()
{
    static ScreenScale scale;
    return scale;
}

void ScreenScale::setScreenSize(QSize size)
{
    // A size with a zero or negative side is ignored, keeping the previous one.
    if (size.width() > 0 && size.height() > 0)
        m_size = size;
}

double ScreenScale::scaleWidth() const
{
    return m_size.width() / designWidth;
}

double ScreenScale::scaleHeight() const
{
    // In split screen, a height of 500 is treated as 700.
    const double height = m_splitScreen ? std::max(m_size.height(), 700) : m_size.height();
    return height / designHeight;
}

double ScreenScale::scaleText() const
{
    return m_minTextAdapt ? std::min(scaleWidth(), scaleHeight()) : scaleWidth();
}

double ScreenScale::sp(double designFontSize) const
{
    return designFontSize * (m_fontsByWidth ? scaleWidth() : scaleText());
}

double ScreenScale::r(double designValue) const
{
    return designValue * std::min(scaleWidth(), scaleHeight());
}
