#pragma once

#include "app/desktop/kit/desktop_card.h"
#include "app/widget/deferred_retry.h"

#include <QList>
#include <QPair>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class KitLabel;
class QScrollArea;

// Display components the pages of the desktop shell share. They hold no state and load nothing.
namespace ShellPage {

// A titled card around a page section: title (and an optional trailing control), an optional
// subtitle, then the content; with expand the content fills the card's remaining height.
class SectionCard : public DesktopDecoratedBox
{
    Q_OBJECT
public:
    SectionCard(const QString &title, const QString &subtitle, QWidget *content, bool expand = false,
        QWidget *trailing = nullptr, QWidget *parent = nullptr);
    KitLabel *titleLabel() const { return m_title; }
    KitLabel *subtitleLabel() const { return m_subtitle; }

private:
    KitLabel *m_title;
    KitLabel *m_subtitle = nullptr;
};

// The panel shown where a list has nothing to show; the button only with both label and action.
class EmptyState : public DesktopDecoratedBox
{
    Q_OBJECT
public:
    EmptyState(const QString &title, const QString &message, const QString &actionLabel = QString(),
        std::function<void()> action = {}, QWidget *parent = nullptr);

protected:
    EmptyState(const QString &title, const QString &message, const QString &actionLabel,
        std::function<void()> action, const KitIcon &icon, DesktopTone tone, QWidget *parent);
};

// The desktop's one way to say a load failed, in place of the empty state when the page has nothing to
// show: "Could not load …", the failure in words and "Retry". Carries the property "loadFailure".
class LoadFailedPanel : public EmptyState
{
    Q_OBJECT
public:
    LoadFailedPanel(const QString &title, const QString &reason, DeferredRetry retry, QWidget *parent = nullptr);
    // The same with the page's own word for the action ("Try again").
    LoadFailedPanel(const QString &title, const QString &reason, const QString &actionLabel, DeferredRetry retry,
        QWidget *parent = nullptr);
};

// The same above content the page keeps from an earlier load: a slim strip with the failure and "Retry".
class LoadFailedStrip : public DesktopDecoratedBox
{
    Q_OBJECT
public:
    LoadFailedStrip(const QString &reason, DeferredRetry retry, QWidget *parent = nullptr);
};

// The responsive grid of catalogue and purchase cards: as many columns of at least the minimum tile
// width as fit (1 to 6), every tile 16:9 plus 178 px high, 16 px apart.
class CardGrid : public QWidget
{
    Q_OBJECT
public:
    static constexpr int gap = 16;
    static constexpr int maxColumns = 6;

    CardGrid(
        const QList<QWidget *> &children, std::optional<int> rowLimit, qreal minTileWidth, QWidget *parent = nullptr);
    // Makes the card at an index, under the grid it is given.
    using Make = std::function<QWidget *(int index, QWidget *parent)>;
    // A grid of count cards with a row limit that makes only the cards its rows show, as many as fit
    // at width first and more when it grows: a card past the limit is never seen.
    CardGrid(int count, Make make, int rowLimit, qreal minTileWidth, int width, QWidget *parent = nullptr);

    static int columnsFor(qreal width, qreal minTileWidth);
    // Width and height of one tile at a grid width and column count.
    static QSizeF tileSize(qreal width, int columns);
    // The cards shown (the others are hidden by the row limit).
    int shownCount() const;
    int count() const { return m_make ? m_count : int(m_children.size()); }
    // The cards made so far.
    int madeCount() const { return int(m_children.size()); }
    // Adds cards after the last one; the cards already placed stay as they are.
    void append(const QList<QWidget *> &cards);
    // Puts card where the one at index is; the old one is deleted later (a click inside it may be
    // what replaced it).
    void replace(int index, QWidget *card);

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return QSize(0, 0); }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    int _visibleCount(int columns) const;
    // Makes the cards the rows show at a width that are not made yet.
    void _makeShown(int width);
    // Sets the geometry of the cards from index from on.
    void _place(int from = 0);

    QList<QWidget *> m_children;
    Make m_make;
    int m_count = 0;
    std::optional<int> m_rowLimit;
    qreal m_minTileWidth;
};

// The catalogue card of a video course, test package or test batch.
struct PackageCardSpec {
    QString title;
    QString imageUrl;
    KitIcon fallbackIcon;
    QList<QPair<KitIcon, QString>> meta;
    QString tag;
    bool locked = false;
    bool free = false;
    std::optional<QString> rating;
    int reviewCount = 0;
    QString actionLabel;
    std::function<void()> onTap;
};

class PackageCard : public QWidget
{
    Q_OBJECT
public:
    explicit PackageCard(const PackageCardSpec &details, QWidget *parent = nullptr);

    // The rating shown (one decimal), or nothing for an absent, unparsable or non-positive one.
    static std::optional<QString> shownRating(const std::optional<QString> &rating);
    QString badgeText() const { return m_badge; }
    QString captionText() const { return m_caption; }
    QString buttonText() const { return m_button; }

private:
    QString m_badge;
    QString m_caption;
    QString m_button;
};

// The side margin of the shell's pages whose layout does not fix one of its own.
inline constexpr int pageInset = 28;

// Gives a page's scroll area the shell's one page scroll bar: it floats over the right margin instead
// of narrowing the content, so a page's right edge stays where it is, scrolled or not.
void floatScrollBar(QScrollArea *scroll);

// A frameless, transparent scroll area around content that scrolls vertically only.
QScrollArea *plainScroll(QWidget *content);

// Empties a layout, hiding its widgets and deleting them later (a click inside one may be what
// empties it).
void clearLayout(QLayout *layout);

// The size policy of a label that wraps onto several lines (its height follows its width).
QSizePolicy wrappingPolicy();

// A progress value from the backend as a fraction: absent is 0, above 1 is a percentage, then 0..1.
qreal normalizeProgress(std::optional<double> value);

} // namespace ShellPage
