#pragma once

#include <QColor>
#include <QIcon>
#include <QPixmap>
#include <QRectF>
#include <QString>

class QPainter;

// Every icon the app draws, named as in the Material icon set (see kit_icon_names.h).
enum class IconName {
    none,
#define KIT_ICON(name, file, outlinedFile) name,
#include "app/widget/kit/kit_icon_names.h"
#undef KIT_ICON
};

// An icon of the kit: a Material icon in its outlined form (or the filled form for active states),
// or any Qt icon, tinted with the colour it is painted in. Pictures are rendered once per icon, size
// and colour and then reused.
class KitIcon
{
public:
    KitIcon() = default;
    KitIcon(IconName name, bool filled = false)
        : m_name(name)
        , m_filled(filled)
    { }
    explicit KitIcon(const QIcon &icon)
        : m_icon(icon)
    { }

    bool isNull() const { return m_name == IconName::none && m_icon.isNull(); }
    IconName name() const { return m_name; }
    bool filled() const { return m_filled; }
    KitIcon withFilled(bool filled) const;

    // Paints the icon centred in rect at side `size` (logical pixels).
    void paint(QPainter &painter, const QRectF &rect, qreal size, const QColor &color) const;
    QPixmap pixmap(qreal size, const QColor &color, qreal devicePixelRatio = 1.0) const;
    // A Qt icon in one colour, for tool buttons and push buttons.
    QIcon toQIcon(const QColor &color, int size = 20) const;

    // The Material file name of an icon form ("arrow_back"); empty for none.
    static QString fileName(IconName name, bool filled = true);
    // The SVG file of an icon form in the app's assets.
    static QString filePath(IconName name, bool filled);
    // For tests: how many pictures were rendered from SVG so far.
    static int renderCount();

private:
    IconName m_name = IconName::none;
    bool m_filled = false;
    QIcon m_icon;
};
