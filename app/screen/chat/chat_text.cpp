/*
 * Turns message text into clickable rich text and time strings into one display form. For text,
 * parts() cuts out the links, fill() writes the pieces into a QTextDocument, and the widget
 * measures, paints and hit-tests that document. Measuring and painting share the one document at
 * differing widths, so m_laidOutWidth records its present layout and _layoutFor() restores the
 * needed one. For times, format() passes the string to _parse(), which tries ISO order and then
 * day-first order; text that neither reads is returned trimmed.
 */
#include "app/screen/chat/chat_text.h"

#include "app/screen/common/phone_pages.h"
#include "platform/launcher/external_opener.h"

#include <QAbstractTextDocumentLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QTextBlock>
#include <QTextCursor>

#include <cmath>

namespace {

const QRegularExpression &trailingPunctuation()
{
    static const QRegularExpression pattern(QStringLiteral("[.,!?;:)}\\]]+$"));
    return pattern;
}

QString formatted(const QDateTime &moment)
{
    const QDate date = moment.date();
    const QTime time = moment.time();
    const int hour = time.hour();
    // Hours 0 and 12 both show as 12, and 15 as 3. So 15:07 on 5 March 2024 becomes "05-03-2024,
    // 3:07 PM".
    const int twelve = hour % 12 == 0 ? 12 : hour % 12;
    return QStringLiteral("%1-%2-%3, %4:%5 %6")
        .arg(date.day(), 2, 10, QLatin1Char('0'))
        .arg(date.month(), 2, 10, QLatin1Char('0'))
        .arg(date.year())
        .arg(twelve)
        .arg(time.minute(), 2, 10, QLatin1Char('0'))
        .arg(hour < 12 ? QStringLiteral("AM") : QStringLiteral("PM"));
}

// A date and time from parts that may lie beyond their range: they roll over as in calendar arithmetic.
std::optional<QDateTime> rolledOver(qint64 year, qint64 month, qint64 day, qint64 seconds, qint64 ms = 0)
{
    // The bounds keep the casts to int and the calendar steps below in range.
    if (year < -9999 || year > 99999 || month > 100000 || day > 10000000)
        return std::nullopt;
    const QDate first(int(year), 1, 1);
    if (!first.isValid())
        return std::nullopt;
    // Counting on from 1 January lets excess parts carry over: 31 February 2024 is 1 February plus
    // 30 days, so 2 March, and month 13 is January of the next year.
    const QDate date = first.addMonths(int(month - 1)).addDays(day - 1);
    if (!date.isValid())
        return std::nullopt;
    QDateTime result(date, QTime(0, 0), Qt::LocalTime);
    result = result.addMSecs(seconds * 1000 + ms);
    if (!result.isValid())
        return std::nullopt;
    return result;
}

} // namespace

void showChatErrorBar(const QString &text, const QColor &background)
{
    phoneSnack(text, { .background = background, .textColor = Qt::white, .duration = std::chrono::milliseconds(4000) });
}

// ---- Linkified text ----

const QRegularExpression &ChatLinkifiedText::_urlPattern()
{
    static const QRegularExpression pattern(
        QStringLiteral("(?:(?:https?:\\/\\/)|(?:www\\.)|(?:[a-z0-9][a-z0-9-]*\\.[a-z]{2,})(?:\\/[^\\s<>]*)?)[^\\s<>]*"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::UseUnicodePropertiesOption);
    return pattern;
}

std::pair<QString, QString> ChatLinkifiedText::_withoutTrailingPunctuation(const QString &match)
{
    const QRegularExpressionMatch tail = trailingPunctuation().match(match);
    if (!tail.hasMatch())
        return { match, QString() };
    // The whole closing run goes to the second half: "page)." gives "page" and ").".
    return { match.left(tail.capturedStart()), tail.captured() };
}

QList<ChatTextPart> ChatLinkifiedText::parts(const QString &text)
{
    QList<ChatTextPart> result;
    // The pieces joined together give back the text exactly. "see notes.pdf, ok" becomes "see ",
    // the link "notes.pdf", then "," and " ok", since the match "notes.pdf," loses its comma.
    qsizetype previousEnd = 0;
    auto matches = _urlPattern().globalMatch(text);
    while (matches.hasNext()) {
        const QRegularExpressionMatch match = matches.next();
        if (match.capturedStart() > previousEnd)
            result.append({ text.mid(previousEnd, match.capturedStart() - previousEnd), false });
        const auto [link, tail] = _withoutTrailingPunctuation(match.captured());
        if (!link.isEmpty())
            result.append({ link, true });
        if (!tail.isEmpty())
            result.append({ tail, false });
        previousEnd = match.capturedEnd();
    }
    if (previousEnd < text.size())
        result.append({ text.mid(previousEnd), false });
    return result;
}

std::optional<QUrl> ChatLinkifiedText::linkTarget(const QString &link)
{
    static const QRegularExpression webScheme(QStringLiteral("^https?://"));
    QString address = link;
    // Tested on a lower-cased copy, so a scheme in capitals is recognised and does not get a
    // second one in front.
    if (!webScheme.match(link.toLower()).hasMatch())
        address.prepend(QStringLiteral("https://"));
    const QUrl url(address, QUrl::TolerantMode);
    if (!url.isValid() || url.scheme().isEmpty())
        return std::nullopt;
    return url;
}

ChatLinkifiedText::ChatLinkifiedText(
    const QString &text, const KitTextStyle &style, const QColor &linkColor, QWidget *parent)
    : QWidget(parent)
    , m_text(text)
    , m_style(style)
    , m_linkColor(linkColor)
{
    setObjectName(QStringLiteral("chatLinkifiedText"));
    setAccessibleName(text);
    // Without tracking, moves arrive only while a button is held, and the hand cursor would not
    // appear on hover.
    setMouseTracking(true);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    // Layouts call heightForWidth() only when the policy carries this flag.
    policy.setHeightForWidth(true);
    setSizePolicy(policy);

    fill(m_document, text, style, linkColor);
}

void ChatLinkifiedText::fill(
    QTextDocument &document, const QString &text, const KitTextStyle &style, const QColor &linkColor)
{
    // Message text is never edited: no undo history.
    document.setUndoRedoEnabled(false);
    document.clear();
    // With no margin, document coordinates equal widget coordinates, which painting and
    // _anchorAt() rely on.
    document.setDocumentMargin(0);
    document.setDefaultFont(style.font());
    QTextOption option = document.defaultTextOption();
    // Breaks inside a word when it has to, so a long address cannot run past the widget's edge.
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    document.setDefaultTextOption(option);

    QTextCursor cursor(&document);
    QTextBlockFormat block;
    block.setLineHeight(style.lineHeight(), QTextBlockFormat::FixedHeight);
    cursor.setBlockFormat(block);
    QTextCharFormat plain;
    plain.setFont(style.font());
    plain.setForeground(style.color);
    for (const ChatTextPart &part : parts(text)) {
        if (!part.link) {
            cursor.insertText(part.text, plain);
            continue;
        }
        QTextCharFormat linkFormat = plain;
        linkFormat.setForeground(linkColor);
        linkFormat.setFontUnderline(true);
        linkFormat.setUnderlineColor(linkColor);
        linkFormat.setFontWeight(600);
        linkFormat.setAnchor(true);
        // The anchor keeps the text as written; a missing scheme is added in linkTarget() when the
        // link is opened.
        linkFormat.setAnchorHref(part.text);
        cursor.insertText(part.text, linkFormat);
    }
    // Line breaks of the message start new blocks; give each the same line height.
    for (QTextBlock each = document.begin(); each.isValid(); each = each.next()) {
        QTextCursor blockCursor(each);
        blockCursor.setBlockFormat(block);
    }
}

int ChatLinkifiedText::idealWidth(QTextDocument &document)
{
    // A width of -1 turns wrapping off, so the ideal width is that of the longest line. The result
    // is rounded up with one pixel to spare: 120.3 gives 122. The document stays unwrapped
    // afterwards, so the caller must lay it out again.
    document.setTextWidth(-1);
    return int(std::ceil(document.idealWidth())) + 1;
}

int ChatLinkifiedText::heightAt(QTextDocument &document, int width)
{
    document.setTextWidth(width);
    return int(std::ceil(document.size().height()));
}

bool ChatLinkifiedText::openLink(const QString &link)
{
    const std::optional<QUrl> url = linkTarget(link);
    // False both when no address can be made of the text and when the opener reports failure.
    return url && ExternalOpener::openUrl(*url);
}

QStringList ChatLinkifiedText::links() const
{
    QStringList result;
    for (const ChatTextPart &part : parts(m_text))
        if (part.link)
            result << part.text;
    return result;
}

void ChatLinkifiedText::_openLink(const QString &link)
{
    if (!openLink(link) && isVisible())
        showChatErrorBar(QStringLiteral("Unable to open this link."));
}

void ChatLinkifiedText::_layoutFor(qreal width) const
{
    // qFuzzyCompare() is no use near zero, so both sides are shifted by 3. The "unknown" mark -1
    // becomes 2, which no real width (3 or more) can equal.
    if (qFuzzyCompare(m_laidOutWidth + 3, width + 3))
        return;
    m_document.setTextWidth(width);
    m_laidOutWidth = width;
}

QSize ChatLinkifiedText::sizeHint() const
{
    if (m_idealWidth < 0) {
        m_idealWidth = idealWidth(m_document);
        // idealWidth() has just unwrapped the document, so its recorded layout no longer holds.
        m_laidOutWidth = -1;
    }
    return QSize(m_idealWidth, heightForWidth(m_idealWidth));
}

QSize ChatLinkifiedText::minimumSizeHint() const
{
    return QSize(40, int(std::ceil(m_style.lineHeight())));
}

int ChatLinkifiedText::heightForWidth(int width) const
{
    // Layouts ask for a few widths over and over: each is laid out once.
    if (const auto known = m_heights.constFind(width); known != m_heights.constEnd())
        return *known;
    const int height = heightAt(m_document, width);
    // heightAt() leaves the document at this width; recording it lets _layoutFor() see whether
    // painting needs another layout. A height from the cache leaves the document as it was.
    m_laidOutWidth = width;
    // Keeps the cache small: it is emptied once it holds 17 widths.
    if (m_heights.size() > 16)
        m_heights.clear();
    m_heights.insert(width, height);
    return height;
}

void ChatLinkifiedText::paintEvent(QPaintEvent *)
{
    // The last measurement may have used another width, so the layout is brought back to the real
    // one before drawing.
    _layoutFor(width());
    QPainter painter(this);
    QAbstractTextDocumentLayout::PaintContext context;
    context.palette.setColor(QPalette::Text, m_style.color);
    m_document.documentLayout()->draw(&painter, context);
}

QString ChatLinkifiedText::_anchorAt(const QPointF &point) const
{
    _layoutFor(width());
    return m_document.documentLayout()->anchorAt(point);
}

void ChatLinkifiedText::mouseMoveEvent(QMouseEvent *event)
{
    if (_anchorAt(event->position()).isEmpty())
        unsetCursor();
    else
        setCursor(Qt::PointingHandCursor);
    QWidget::mouseMoveEvent(event);
}

void ChatLinkifiedText::mousePressEvent(QMouseEvent *event)
{
    // On a link the event stays accepted here. Elsewhere the base class ignores it, so it passes
    // on to the parent widget.
    m_pressed = event->button() == Qt::LeftButton ? _anchorAt(event->position()) : QString();
    if (m_pressed.isEmpty())
        QWidget::mousePressEvent(event);
}

void ChatLinkifiedText::mouseReleaseEvent(QMouseEvent *event)
{
    // Cleared on every release, whatever the outcome. The link opens only if the left button goes
    // up over the same link text it went down on, so dragging away cancels the click.
    const QString pressed = std::exchange(m_pressed, QString());
    if (!pressed.isEmpty() && event->button() == Qt::LeftButton && _anchorAt(event->position()) == pressed) {
        _openLink(pressed);
        return;
    }
    QWidget::mouseReleaseEvent(event);
}

void ChatLinkifiedText::leaveEvent(QEvent *event)
{
    unsetCursor();
    QWidget::leaveEvent(event);
}

// ---- Time texts ----

std::optional<QDateTime> ChatTimeFormatter::_parse(const QString &text)
{
    // ISO 8601 with the first blank as the date-time separator.
    QString iso = text;
    if (const qsizetype blank = iso.indexOf(QLatin1Char(' ')); blank >= 0)
        iso[blank] = QLatin1Char('T');
    // Groups 1 to 3 are the date, 4 to 7 the time and fraction, 8 the zone, and 9 to 11 the
    // offset's sign, hours and minutes. Separators may be left out. A date alone leaves the time
    // groups empty, which read as 0, so it shows as 12:00 AM.
    static const QRegularExpression isoPattern(
        QStringLiteral("^([+-]?\\d{4,6})-?(\\d\\d)-?(\\d\\d)(?:[T](\\d\\d)(?::?(\\d\\d)(?::?(\\d\\d)(?:[.,](\\d+))?)?)?"
                       "( ?[zZ]| ?([-+])(\\d\\d)(?::?(\\d\\d))?)?)?$"));
    if (const QRegularExpressionMatch m = isoPattern.match(iso); m.hasMatch()) {
        const qint64 year = m.captured(1).toLongLong();
        const qint64 month = m.captured(2).toLongLong();
        const qint64 day = m.captured(3).toLongLong();
        const qint64 hours = m.captured(4).toLongLong();
        const qint64 minutes = m.captured(5).toLongLong();
        const qint64 seconds = m.captured(6).toLongLong();
        const QString fraction = m.captured(7);
        // Padded and cut to three digits: "5" means 500 ms and "123456" means 123.
        const qint64 ms = fraction.isEmpty() ? 0 : (fraction + QStringLiteral("00")).left(3).toLongLong();
        const qint64 total = hours * 3600 + minutes * 60 + seconds;
        if (m.captured(8).isEmpty())
            return rolledOver(year, month, day, total, ms);
        // A moment in UTC (or at an offset), shown in local time.
        qint64 offset = 0;
        if (!m.captured(9).isEmpty()) {
            // A trailing Z leaves group 9 empty and the offset 0. For 10:00 at +05:30 the offset
            // is 19800 seconds, and 36000 less that is 16200, or 04:30 UTC.
            offset = m.captured(10).toLongLong() * 3600 + m.captured(11).toLongLong() * 60;
            if (m.captured(9) == QLatin1String("-"))
                offset = -offset;
        }
        const QDate first(int(year), 1, 1);
        if (year < -9999 || year > 99999 || !first.isValid())
            return std::nullopt;
        const QDate date = first.addMonths(int(month - 1)).addDays(day - 1);
        if (!date.isValid())
            return std::nullopt;
        // rolledOver() counts from local midnight, so the UTC case does its own carrying from UTC
        // midnight and converts last.
        const QDateTime utc = QDateTime(date, QTime(0, 0), Qt::UTC).addMSecs((total - offset) * 1000 + ms);
        if (!utc.isValid())
            return std::nullopt;
        return utc.toLocalTime();
    }

    static const QRegularExpression dayFirst(
        QStringLiteral("^(\\d{1,2})[-/](\\d{1,2})[-/](\\d{2,4})(?:,?\\s+(\\d{1,2}):(\\d{2})(?:\\s*([AP]M))?)?$"),
        QRegularExpression::CaseInsensitiveOption);
    // Matches the untouched text, since the pattern wants whitespace before the time and iso has a
    // "T" there.
    const QRegularExpressionMatch m = dayFirst.match(text);
    if (!m.hasMatch())
        return std::nullopt;
    const qint64 day = m.captured(1).toLongLong();
    const qint64 month = m.captured(2).toLongLong();
    qint64 year = m.captured(3).toLongLong();
    qint64 hour = m.captured(4).toLongLong();
    const qint64 minute = m.captured(5).toLongLong();
    const QString half = m.captured(6).toUpper();
    // 12 PM stays 12 and 12 AM becomes 0; without a mark the hour is read on the 24-hour clock.
    if (half == QLatin1String("PM") && hour < 12)
        hour += 12;
    else if (half == QLatin1String("AM") && hour == 12)
        hour = 0;
    // Two-digit years fall in the 2000s: 5/3/24 is 5 March 2024.
    if (year <= 99)
        year += 2000;
    return rolledOver(year, month, day, hour * 3600 + minute * 60);
}

QString ChatTimeFormatter::format(const QString &raw)
{
    const QString text = raw.trimmed();
    if (text.isEmpty())
        return QString();
    // A bare clock time ("3:05 pm", "10:30am") stays as it is, upper-cased. The half-day mark may
    // follow the minutes without a blank, so it is not required to stand as a word of its own.
    static const QRegularExpression bareClock(
        QStringLiteral("^\\d{1,2}:\\d{2}\\s?(AM|PM)$"), QRegularExpression::CaseInsensitiveOption);
    if (bareClock.match(text).hasMatch())
        return text.toUpper();
    const std::optional<QDateTime> moment = _parse(text);
    if (!moment)
        return text;
    return formatted(*moment);
}
