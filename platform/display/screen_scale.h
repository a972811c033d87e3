#pragma once

#include <QSize>

// Sizes drawn for a 375 x 812 design, adapted to the window: widths scale by width/375, heights
// by height/812 (in split-screen mode a height below 700 counts as 700), text by the smaller of
// the two (minimum-text adaptation) unless fonts are resolved by width.
class ScreenScale
{
public:
    static constexpr double designWidth = 375.0;
    static constexpr double designHeight = 812.0;

    static ScreenScale &instance();

    void setScreenSize(QSize size);
    QSize screenSize() const { return m_size; }
    void setMinTextAdapt(bool on) { m_minTextAdapt = on; }
    void setSplitScreenMode(bool on) { m_splitScreen = on; }
    void setFontSizesByWidth(bool on) { m_fontsByWidth = on; }

    double scaleWidth() const;
    double scaleHeight() const;
    double scaleText() const;

    double w(double designWidthValue) const { return designWidthValue * scaleWidth(); }
    double h(double designHeightValue) const { return designHeightValue * scaleHeight(); }
    // A font size: by width when fonts are resolved by width, else by the text scale.
    double sp(double designFontSize) const;
    // A radius or square size: by the smaller scale.
    double r(double designValue) const;

private:
    QSize m_size { 375, 812 };
    bool m_minTextAdapt = true;
    bool m_splitScreen = true;
    bool m_fontsByWidth = true;
};
