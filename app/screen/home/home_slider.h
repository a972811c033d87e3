#pragma once

#include <QList>
#include <QPointer>
#include <QStringList>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <map>
#include <optional>

class QVariantAnimation;
class HomePager;

// Dots of a pager: the current one long in the active colour, the others round; width and colour
// move to a new current dot over 250 ms.
class HomePagerDots : public QWidget
{
    Q_OBJECT
public:
    static constexpr int changeMs = 250;

    HomePagerDots(int count, int current, double s, QColor active, std::function<QColor(const QWidget *)> idle,
        QWidget *parent = nullptr);
    void setCurrent(int index);
    int current() const { return m_current; }
    // How far a dot is toward the current dot's look: 1 for the current one once the change ends, else 0.
    double level(int index) const;
    bool animating() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    double m_s;
    int m_current;
    QColor m_active;
    std::function<QColor(const QWidget *)> m_idle;
    QList<double> m_levels;
    QList<double> m_from;
    QVariantAnimation *m_animation;
};

// Drives a pager from outside (the home screen's banner timer): the page it shows and animated moves.
class HomePageController : public QObject
{
    Q_OBJECT
public:
    explicit HomePageController(int initialPage = 0, QObject *parent = nullptr);
    bool hasClients() const { return m_pager != nullptr; }
    int page() const { return m_page; }
    // Moves the attached pager to a page over `ms` with an ease-in curve; nothing without a pager.
    void animateToPage(int page, int ms);
    void _attach(HomePager *pager);
    void _setPage(int page) { m_page = page; }

private:
    QPointer<HomePager> m_pager;
    int m_page;
};

// Pages side by side, each `fraction` of the width; dragged or moved by a controller.
class HomePager : public QWidget
{
    Q_OBJECT
public:
    using Make = std::function<QWidget *(int index)>;
    // Pages made beforehand, all kept.
    HomePager(const QList<QWidget *> &pages, double fraction, QWidget *parent = nullptr);
    // count pages made as they come into view, with a neighbour either side, and dropped again when
    // farther: a pager of thousands costs a few pages.
    HomePager(int count, Make make, double fraction, QWidget *parent = nullptr);
    int count() const { return m_count; }
    double position() const { return m_position; }
    // The page at index, or null while it is not made.
    QWidget *page(int index) const;
    // The indexes of the pages made, in order.
    QList<int> madeIndexes() const;
    void animateTo(int page, int ms, bool easeInOut);
    void setPosition(double position);
    bool dragging() const { return m_dragging; }

signals:
    void pageChanged(int page);
    void positionChanged(double position);
    void scrollStarted(bool byDrag);
    void scrollEnded();
    // A page was made (lazy pagers), placed and shown.
    void pageMade(int index);

protected:
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void _place();
    void _settle();
    // Makes the page at index under the pager.
    QWidget *_make(int index);

    int m_count = 0;
    Make m_make; // lazy pagers only
    std::map<int, QPointer<QWidget>> m_pages;
    double m_fraction;
    double m_position = 0;
    int m_reported = 0;
    bool m_pressed = false;
    bool m_dragging = false;
    double m_pressX = 0;
    double m_pressPosition = 0;
    QVariantAnimation *m_animation;
};

// The banners: one page per image over dots; the shape follows the first image.
class HomeBannerSlider : public QWidget
{
    Q_OBJECT
public:
    HomeBannerSlider(bool framed, const QStringList &images, HomePageController *controller, int currentIndex,
        std::function<void(int)> onPageChanged, std::function<void(int)> onTap, QWidget *parent = nullptr);
    ~HomeBannerSlider() override;

    double aspectRatio() const { return m_ratio; }
    HomePager *pager() const { return m_pager; }
    HomePagerDots *dots() const { return m_dots; }
    // The last ratio any slider measured in this process.
    static std::optional<double> lastMeasuredRatio();
    static void _resetForTests();

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void _measure();
    void _stopListening();

    bool m_framed;
    QStringList m_images;
    int m_current;
    double m_ratio;
    HomePager *m_pager;
    QWidget *m_frame;
    HomePagerDots *m_dots = nullptr;
    quint64 m_measuring = 0; // 0 when idle
};

// A student's review: initial or photo, name, verified label, the quoted review, stars and course.
class HomeReviewCard : public QWidget
{
    Q_OBJECT
public:
    HomeReviewCard(const QString &name, const QString &photoUrl, const QString &review, int rating,
        const QString &verifiedLabel, const QString &courseTitle, bool inCarousel, QWidget *parent = nullptr);
    static QString initialOf(const QString &name);
    static QString nameOrDefault(const QString &name);
    static QString reviewOrDefault(const QString &review);
    static int starsOf(qint64 rating);

protected:
    void paintEvent(QPaintEvent *event) override;
};

// Review cards in a pager of 0.84 pages that steps on by itself while there are two or more.
class HomeReviewCarousel : public QWidget
{
    Q_OBJECT
public:
    HomeReviewCarousel(const QList<HomeReviewCard *> &cards, int height, int intervalMs, QWidget *parent = nullptr);
    // count cards made as they come into view (a home of thousands of reviews costs a few cards).
    HomeReviewCarousel(int count, std::function<HomeReviewCard *(int index)> makeCard, int height, int intervalMs,
        QWidget *parent = nullptr);
    bool timerActive() const { return m_timer.isActive(); }
    HomePager *pager() const { return m_pager; }
    HomePagerDots *dots() const { return m_dots; }
    void _start();

private:
    void _build(HomePager *pager, int height);
    void _restyle();
    void _tick();

    HomePager *m_pager;
    HomePagerDots *m_dots = nullptr;
    QTimer m_timer;
    int m_count;
};
