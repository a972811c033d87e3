#pragma once

#include "app/screen/common/phone_parts.h"
#include "app/screen/paid_courses/learn_widgets.h"
#include "app/screen/paid_courses/learn_widgets_tap.h"

#include <QAbstractButton>
#include <QList>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

class QVariantAnimation;

// Tabs of equal width with an optional count badge each; the selected one filled.
class CountTabs : public PhoneSegmentSelector
{
    Q_OBJECT
public:
    CountTabs(const QStringList &labels, const QList<int> &counts, int selected, std::function<void(int)> onSelect,
        QWidget *parent = nullptr);
    // Whether the tab at a position shows its count.
    static bool badgeShown(const QList<int> &counts, int index);
    // The rectangle of a tab (for taps and tests).
    QRectF tabRect(int index) const;
    QSize sizeHint() const override;

protected:
    QRectF segmentRect(int index) const override { return tabRect(index); }
    void paintEvent(QPaintEvent *event) override;

private:
    QList<int> m_counts;
};

// The looks of a validity chip.
enum class DaysKind { ok, warn, expired };

// A pill with a calendar icon and the validity text.
class DaysChip : public KitPill
{
    Q_OBJECT
public:
    DaysChip(const QString &text, DaysKind kind, QWidget *parent = nullptr);
    struct Look {
        KitIcon icon;
        QColor fill;
        QColor ink;
    };
    static Look look(DaysKind kind, bool dark);
};

// A line drawn as dashes of 4 with gaps of 3 in the border colour.
class DashedDivider : public QWidget
{
    Q_OBJECT
public:
    explicit DashedDivider(QWidget *parent = nullptr);
    // The dashes (from, to) across a width.
    static QList<std::pair<qreal, qreal>> dashes(qreal width);

protected:
    void paintEvent(QPaintEvent *event) override;
};

// A purchased course, test series or book: cover, tag and validity, title, chips, progress, note
// and the call-to-action line.
class PurchaseCard : public LearnTapCard
{
    Q_OBJECT
    Q_PROPERTY(QString title READ title CONSTANT)
public:
    struct Inputs {
        QString imageUrl;
        QWidget *kindTag = nullptr;
        QWidget *validity = nullptr;
        QString title;
        std::optional<double> progress;
        QString progressLabel;
        std::optional<QColor> progressColor;
        QString note;
        QList<QWidget *> chips;
        QList<QWidget *> actions;
        QString ctaLabel;
        std::optional<QColor> ctaColor;
        std::function<void()> onTap;
        bool book = false;
        bool dimmed = false;
    };
    explicit PurchaseCard(const Inputs &inputs, QWidget *parent = nullptr);
    QString title() const { return m_title; }
    static QColor progressLabelColor(const Inputs &inputs);
    static QColor ctaColorOf(const Inputs &inputs);
    // The cover's size before scaling: 84 x 112 for a book, else 110 x 73.3.
    static QSizeF coverSize(bool book);

private:
    QString m_title;
};

// The navy strip that resumes the last course.
class ResumeStrip : public LearnTapCard
{
    Q_OBJECT
public:
    ResumeStrip(const QString &imageUrl, const QString &title, double progress, std::function<void()> onTap,
        const QString &caption, QWidget *parent = nullptr);
};

// One notification: optional banner, icon tile, title with the unread dot, body, link pill, time.
class NotificationTile : public LearnTapCard
{
    Q_OBJECT
    Q_PROPERTY(QString title READ title CONSTANT)
public:
    struct Inputs {
        KitIcon icon;
        QColor tone;
        QColor tint;
        QString title;
        QWidget *body = nullptr;
        QString linkLabel;
        QString time;
        bool unread = false;
        QString imageUrl;
        std::function<void()> onTap;
    };
    explicit NotificationTile(const Inputs &inputs, QWidget *parent = nullptr);
    QString title() const { return m_title; }
    bool hasBanner() const { return m_banner != nullptr; }

private:
    QString m_title;
    QWidget *m_banner = nullptr;
};

// One stretch of a text in its style; highlighted stretches carry a background.
struct HighlightSpan {
    QString text;
    KitTextStyle style;
    QColor background; // invalid: none
    bool operator==(const HighlightSpan &other) const = default;
};

// The text as spans with every match of the query highlighted (case ignored, left to right).
QList<HighlightSpan> highlightSpans(const QWidget *context, const QString &text, const QString &query, qreal fontSize);

// Painted spans, wrapped, cut with an ellipsis after maxLines.
class SpanLabel : public QWidget
{
    Q_OBJECT
public:
    SpanLabel(const QList<HighlightSpan> &spans, int maxLines, QWidget *parent = nullptr);
    QList<HighlightSpan> spans() const { return m_spans; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QList<HighlightSpan> m_spans;
    int m_maxLines;
};

// A search result: thumbnail, highlighted title over the meta line, chevron.
class SearchResultRow : public LearnTapCard
{
    Q_OBJECT
public:
    SearchResultRow(const QString &imageUrl, const QString &title, const QString &query, QWidget *meta,
        std::function<void()> onTap, QWidget *parent = nullptr);
    SpanLabel *titleLabel() const { return m_title; }

private:
    SpanLabel *m_title;
};

// The round favourite heart laid over a book cover.
class HeartButton : public QAbstractButton
{
    Q_OBJECT
public:
    HeartButton(bool favourite, std::function<void()> onTap, QWidget *parent = nullptr);
    bool favourite() const { return m_favourite; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    bool m_favourite;
};

// An e-book of a list: cover with its overlay, tag and rating, title, chips, footer.
class BookCard : public LearnTapCard
{
    Q_OBJECT
    Q_PROPERTY(QString title READ title CONSTANT)
public:
    struct Inputs {
        QString imageUrl;
        QWidget *tag = nullptr;
        QString title;
        QString ratingText;
        int reviewCount = 0;
        QList<QWidget *> chips;
        QWidget *footer = nullptr;
        QWidget *coverOverlay = nullptr;
        std::function<void()> onTap;
    };
    explicit BookCard(const Inputs &inputs, QWidget *parent = nullptr);
    QString title() const { return m_title; }

private:
    QString m_title;
};

// The tinted square of a file's kind.
class FileKind : public QWidget
{
    Q_OBJECT
public:
    FileKind(const KitIcon &icon, const QColor &tone, const QColor &tint, QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    KitIcon m_icon;
    QColor m_tone;
    QColor m_tint;
};

// A file of a list: kind tile, title over subtitle, optional trailing element.
class FileRow : public LearnTapCard
{
    Q_OBJECT
public:
    FileRow(QWidget *kindTile, const QString &title, const QString &subtitle, QWidget *trailing,
        std::function<void()> onTap, QWidget *parent = nullptr);
};
