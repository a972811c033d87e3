#include "app/widget/kit/shaped_text.h"

#include <QCache>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QPaintDevice>
#include <QPainter>
#include <QTextLayout>

#include <memory>

namespace {

struct Key {
    QFont font;
    int dpi = 0;
    QString text;

    bool operator==(const Key &other) const
    {
        return dpi == other.dpi && text == other.text && font == other.font;
    }
};

size_t qHash(const Key &key, size_t seed = 0)
{
    return qHashMulti(seed, key.font, key.dpi, key.text);
}

// A line laid out once, with its glyphs kept for drawing.
struct Shaped {
    QTextLayout layout;
    qreal advance = 0;
    qreal ascent = 0;

    Shaped(const QString &text, const QFont &font, const QPaintDevice *device)
        : layout(text, font, device)
    {
        QTextOption option;
        option.setWrapMode(QTextOption::NoWrap);
        option.setTextDirection(Qt::LeftToRight);
        layout.setTextOption(option);
        layout.setCacheEnabled(true);
        layout.beginLayout();
        QTextLine line = layout.createLine();
        line.setLineWidth(1e6);
        layout.endLayout();
        advance = line.horizontalAdvance();
        ascent = line.ascent();
    }
};

// Enough for every label of a few pages; the oldest go first.
constexpr int kKept = 2000;

QCache<Key, Shaped> &cache()
{
    static QCache<Key, Shaped> *lines = [] {
        auto *made = new QCache<Key, Shaped>(kKept);
        // Fonts added or removed change what a line shapes to; the lines hold font engines, which go
        // before the application tears them down.
        if (qApp)
            QObject::connect(qApp, &QGuiApplication::fontDatabaseChanged, qApp, [made] { made->clear(); });
        qAddPostRoutine([] { cache().clear(); });
        return made;
    }();
    return *lines;
}

// A plain run of one direction: no line breaks, tabs or other controls, nothing right to left, no
// spaces at the ends (a laid-out line measures without its trailing spaces).
bool keepable(const QString &text)
{
    if (text.isEmpty() || text.size() > 200 || text.front().isSpace() || text.back().isSpace())
        return false;
    for (const QChar c : text) {
        if (c.unicode() < 0x20 || c == QChar::LineSeparator || c == QChar::ParagraphSeparator
            || c.unicode() == 0x9c)
            return false;
        if (c.unicode() >= 0x0590 && c.direction() != QChar::DirL && c.direction() != QChar::DirNSM
            && c.direction() != QChar::DirWS && c.direction() != QChar::DirON && c.direction() != QChar::DirEN
            && c.direction() != QChar::DirCS && c.direction() != QChar::DirES && c.direction() != QChar::DirET
            && c.direction() != QChar::DirBN)
            return false;
    }
    return true;
}

Shaped *shaped(const QFont &font, const QString &text, const QPaintDevice *device)
{
    if (!qApp || !keepable(text))
        return nullptr;
    Key key { font, device ? device->logicalDpiY() : 0, text };
    QCache<Key, Shaped> &lines = cache();
    if (Shaped *found = lines.object(key))
        return found;
    auto *made = new Shaped(text, font, device);
    return lines.insert(std::move(key), made) ? made : nullptr;
}

} // namespace

namespace KitShapedText {

qreal advance(const QFont &font, const QString &text, const QPaintDevice *device)
{
    if (const Shaped *line = shaped(font, text, device))
        return line->advance;
    return device ? QFontMetricsF(font, device).horizontalAdvance(text) : QFontMetricsF(font).horizontalAdvance(text);
}

void draw(QPainter &painter, const QPointF &baseline, const QString &text)
{
    // painter.font() is the font as drawText would use it: resolved against the widget's and sized for the device.
    if (painter.layoutDirection() == Qt::LeftToRight) {
        if (Shaped *line = shaped(painter.font(), text, painter.device())) {
            line->layout.draw(&painter, QPointF(baseline.x(), baseline.y() - line->ascent));
            return;
        }
    }
    painter.drawText(baseline, text);
}

} // namespace KitShapedText
