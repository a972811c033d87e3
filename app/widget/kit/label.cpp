#include "label.h"

#include "app/theme/app_color.h"
#include "app/widget/kit/shaped_text.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QPainter>
#include <QTextLayout>

#include <QCache>
#include <QGuiApplication>

#include <cmath>
#include <iterator>

namespace {

// Wrapped lines by font, text, width and line count, for every label: a section made again with the same
// texts (a review, a notice, a greeting) asks for the same widths, and wrapping shapes the whole text.
struct WrapKey {
    QFont font;
    QString text;
    qreal width = 0;
    int maxLines = 0;

    bool operator==(const WrapKey &other) const
    {
        return width == other.width && maxLines == other.maxLines && text == other.text && font == other.font;
    }
};

size_t qHash(const WrapKey &key, size_t seed = 0)
{
    return qHashMulti(seed, key.font, key.text, key.width, key.maxLines);
}

QCache<WrapKey, QStringList> &wrappedLines()
{
    static QCache<WrapKey, QStringList> *kept = [] {
        auto *made = new QCache<WrapKey, QStringList>(500);
        if (qApp)
            QObject::connect(qApp, &QGuiApplication::fontDatabaseChanged, qApp, [made] { made->clear(); });
        return made;
    }();
    return *kept;
}

} // namespace

KitLabel::KitLabel(const QString &text, const KitTextStyle &style, QWidget *parent)
    : QWidget(parent)
    , m_text(text)
    , m_style(style)
    , m_font(style.font())
    , m_styleDark(AppColor::isDark())
{
    setAccessibleName(text);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

void KitLabel::setText(const QString &text)
{
    if (text == m_text)
        return;
    m_text = text;
    setAccessibleName(text);
    _changed();
}

void KitLabel::setTextStyle(const KitTextStyle &style)
{
    if (style == m_style)
        return;
    m_style = style;
    m_font = m_style.font();
    m_styleDark = AppColor::isDark();
    _changed();
}

void KitLabel::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // A theme switch restyles the root; a label built in the other theme takes the new text colours
    // at once, so the page in view reads without being built again.
    if ((event->type() == QEvent::StyleChange || event->type() == QEvent::PaletteChange)
        && m_styleDark != AppColor::isDark()) {
        m_style.color = AppColor::followTheme(m_style.color, m_styleDark);
        m_styleDark = AppColor::isDark();
        update();
    }
}

void KitLabel::setMaxLines(int lines)
{
    m_maxLines = qMax(1, lines);
    QSizePolicy policy = sizePolicy();
    policy.setHeightForWidth(m_maxLines > 1);
    // Wrapped lines need more than the one-line size hint once the label is narrower than its text:
    // a fixed height would hold them to that hint and cut every line after the first. A policy the
    // caller chose stays.
    if (m_maxLines > 1 && policy.verticalPolicy() == QSizePolicy::Fixed)
        policy.setVerticalPolicy(QSizePolicy::Minimum);
    else if (m_maxLines == 1 && policy.verticalPolicy() == QSizePolicy::Minimum)
        policy.setVerticalPolicy(QSizePolicy::Fixed);
    setSizePolicy(policy);
    _changed();
}

void KitLabel::setAlignment(Qt::Alignment alignment)
{
    m_alignment = alignment;
    update();
}

void KitLabel::setMaximumTextWidth(int width)
{
    m_maxTextWidth = width;
    _changed();
}

void KitLabel::setElideMode(Qt::TextElideMode mode)
{
    m_elideMode = mode;
    _changed();
}

void KitLabel::_changed()
{
    m_textAdvance = -1;
    for (Lines &kept : m_lines)
        kept = Lines {};
    updateGeometry();
    update();
}

qreal KitLabel::_textAdvance() const
{
    if (m_textAdvance < 0)
        m_textAdvance = KitShapedText::advance(m_font, m_text, this);
    return m_textAdvance;
}

QStringList KitLabel::shownLines(qreal width) const
{
    for (const Lines &kept : m_lines) {
        if (kept.width == width)
            return kept.lines;
    }
    QStringList lines;
    if (m_text.isEmpty())
        return lines;
    const QFont &font = m_font;
    const QFontMetricsF metrics(font);
    const auto keep = [&] {
        m_lines[m_nextLines] = Lines { width, lines };
        m_nextLines = (m_nextLines + 1) % int(std::size(m_lines));
    };
    if (m_maxLines == 1) {
        // Text that fits is shown whole, without measuring it again for an ellipsis.
        lines << (_textAdvance() <= width ? m_text : metrics.elidedText(m_text, m_elideMode, width));
        keep();
        return lines;
    }
    WrapKey wrapKey { m_font, m_text, width, m_maxLines };
    if (const QStringList *found = wrappedLines().object(wrapKey)) {
        lines = *found;
        keep();
        return lines;
    }
    // Line feeds start a new line (a blank line between paragraphs stays blank).
    QString text = m_text;
    text.replace(QLatin1Char('\n'), QChar::LineSeparator);
    QTextLayout layout(text, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    while (true) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(width);
        if (lines.size() == m_maxLines - 1) {
            // The last allowed line takes the rest of the text, cut with an ellipsis.
            const QString rest = text.mid(line.textStart()).simplified();
            lines << metrics.elidedText(rest, Qt::ElideRight, width);
            break;
        }
        lines << text.mid(line.textStart(), line.textLength()).trimmed();
    }
    layout.endLayout();
    keep();
    wrappedLines().insert(std::move(wrapKey), new QStringList(lines));
    return lines;
}

bool KitLabel::isElided() const
{
    const QStringList lines = shownLines(width());
    if (m_maxLines == 1 && m_elideMode != Qt::ElideRight)
        return !lines.isEmpty() && lines.first() != m_text;
    return !lines.isEmpty() && lines.last().endsWith(QChar(0x2026)) && !m_text.endsWith(QChar(0x2026));
}

QSize KitLabel::sizeHint() const
{
    int width = int(std::ceil(_textAdvance())) + 1;
    if (m_maxTextWidth >= 0)
        width = qMin(width, m_maxTextWidth);
    const int height = int(std::ceil(m_style.lineHeight()));
    if (m_maxLines > 1)
        return QSize(width, heightForWidth(width));
    return QSize(width, height);
}

QSize KitLabel::minimumSizeHint() const
{
    // The label may shrink down to an ellipsis.
    const QFontMetricsF metrics(m_font);
    const int ellipsis = int(std::ceil(metrics.horizontalAdvance(QStringLiteral("M\u2026"))));
    return QSize(qMin(sizeHint().width(), ellipsis), int(std::ceil(m_style.lineHeight())));
}

bool KitLabel::hasHeightForWidth() const
{
    return m_maxLines > 1;
}

int KitLabel::heightForWidth(int width) const
{
    // A layout may offer more than the label may take: measure at the width it will get.
    width = qMin(width, maximumWidth());
    const int lines = m_text.isEmpty() ? 1 : qMax(1, int(shownLines(qMax(1, width)).size()));
    return int(std::ceil(lines * m_style.lineHeight()));
}

void KitLabel::paintEvent(QPaintEvent *)
{
    if (m_text.isEmpty())
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::TextAntialiasing);
    const QFont &font = m_font;
    painter.setFont(font);
    painter.setPen(m_style.color.isValid() ? m_style.color : palette().color(QPalette::WindowText));
    const QFontMetricsF metrics(font);
    const QStringList lines = shownLines(width());
    const qreal lineHeight = m_style.lineHeight();
    const qreal total = lines.size() * lineHeight;
    qreal top = 0;
    if (m_alignment & Qt::AlignVCenter)
        top = (height() - total) / 2;
    else if (m_alignment & Qt::AlignBottom)
        top = height() - total;
    // Half the leading above the glyphs, half below.
    const qreal glyphs = metrics.ascent() + metrics.descent();
    // Each line is shaped once and kept: a label made again with the same text (a rebuilt section) and
    // every later paint draw the kept glyphs.
    const QFont &drawn = painter.font();
    for (const QString &line : lines) {
        const qreal baseline = top + (lineHeight - glyphs) / 2 + metrics.ascent();
        qreal x = 0;
        if (m_alignment & (Qt::AlignHCenter | Qt::AlignRight)) {
            const qreal advance = KitShapedText::advance(drawn, line, this);
            x = (m_alignment & Qt::AlignHCenter) ? (width() - advance) / 2 : width() - advance;
        }
        KitShapedText::draw(painter, QPointF(x, baseline), line);
        top += lineHeight;
    }
}
