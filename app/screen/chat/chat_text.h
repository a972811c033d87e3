#pragma once

#include "app/theme/phone_palette.h"
#include "app/widget/kit/text_style.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QRegularExpression>
#include <QString>
#include <QTextDocument>
#include <QUrl>
#include <QWidget>

#include <optional>

// One piece of a message text: plain text, or a web address shown as a link.
struct ChatTextPart {
    QString text;
    bool link = false;
    bool operator==(const ChatTextPart &other) const = default;
};

// Message text with every web address in it turned into a link that opens in the browser.
class ChatLinkifiedText : public QWidget
{
    Q_OBJECT
public:
    ChatLinkifiedText(const QString &text, const KitTextStyle &style, const QColor &linkColor,
        QWidget *parent = nullptr);

    // The address pattern, compiled once and shared.
    static const QRegularExpression &_urlPattern();
    // The text cut into plain and link parts, in order (empty parts left out).
    static QList<ChatTextPart> parts(const QString &text);
    // A matched address without its trailing run of closing punctuation, and that run.
    static std::pair<QString, QString> _withoutTrailingPunctuation(const QString &match);
    // The address a link opens: "https://" put in front unless it already names http or https; none
    // when it does not parse or names no scheme.
    static std::optional<QUrl> linkTarget(const QString &link);

    // Fills a document with the text, its links marked as anchors; the one way message text is set.
    static void fill(QTextDocument &document, const QString &text, const KitTextStyle &style,
        const QColor &linkColor);
    // The width the filled document asks for, and its height at a width (it is laid out at that width).
    static int idealWidth(QTextDocument &document);
    static int heightAt(QTextDocument &document, int width);
    // Opens a link through the app's opener; false when it cannot be opened.
    static bool openLink(const QString &link);

    QString text() const { return m_text; }
    // The links as shown, in order.
    QStringList links() const;
    // Opens a link through the app's opener; a link that cannot be opened shows "Unable to open this link.".
    void _openLink(const QString &link);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    QString _anchorAt(const QPointF &point) const;
    void _layoutFor(qreal width) const;

    QString m_text;
    KitTextStyle m_style;
    QColor m_linkColor;
    mutable QTextDocument m_document;
    mutable qreal m_laidOutWidth = -2;
    mutable int m_idealWidth = -1;
    mutable QHash<int, int> m_heights;
    QString m_pressed;
};

// The phone layout's red message bar at the bottom of the window, for 4 s.
void showChatErrorBar(const QString &text, const QColor &background = PhonePalette::errorDeep);

// The display form of the backend's time texts in the chat screens.
class ChatTimeFormatter
{
public:
    // "05-03-2025, 2:07 PM"; a bare clock time upper-cased; anything unreadable as it came (trimmed).
    static QString format(const QString &raw);
    // An ISO 8601 date-time (blank or "T" between date and time) or day-month-year with an optional
    // clock time, as a local date-time; none for anything else.
    static std::optional<QDateTime> _parse(const QString &text);
};
