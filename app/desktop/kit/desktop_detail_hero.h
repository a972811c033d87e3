#pragma once

#include "app/desktop/kit/desktop_indicators.h"

#include <QImage>
#include <QList>
#include <QPixmap>
#include <QWidget>

class DesktopBadge;
class KitLabel;
class DesktopNetImage;
class KitShadowUnderlay;

// One fact under the hero's title: a metadata line in hero text colour.
class DesktopHeroFact : public DesktopMeta
{
    Q_OBJECT
public:
    DesktopHeroFact(const KitIcon &icon, const QString &text, QWidget *parent = nullptr);
};

// The hero's progress block: label and value, a yellow bar on translucent white, a caption.
class DesktopHeroProgress : public QWidget
{
    Q_OBJECT
public:
    DesktopHeroProgress(
        const QString &label, qreal value, const QString &valueText, const QString &caption, QWidget *parent = nullptr);

    DesktopProgressBar *bar() const { return m_bar; }

private:
    DesktopProgressBar *m_bar;
};

// The dark hero of course and test pages: a blurred backdrop of the cover, a veil, the cover, badge,
// title, actions, facts and the progress block. Below 860 px it is compact: no cover, no progress.
class DesktopDetailHero : public QWidget
{
    Q_OBJECT
public:
    static constexpr int compactBelow = 860;

    DesktopDetailHero(const QString &imageUrl, const QString &title, DesktopBadge *badge,
        const QList<QWidget *> &actions, const QList<QWidget *> &facts, DesktopHeroProgress *progress, qreal coverWidth,
        const KitIcon &icon, QWidget *parent = nullptr);

    bool isCompact() const { return m_compact; }
    DesktopNetImage *cover() const { return m_cover; }
    QWidget *coverBox() const { return m_coverBox; }
    QWidget *progressBox() const { return m_progressBox; }
    KitLabel *titleLabel() const { return m_title; }

    // How many backdrop blurs were computed (once per picture and size).
    static int blurCount();
    // The backdrop's picture arrived, failed, or there is none to load.
    bool backdropSettled() const;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void _applyCompact();
    void _loadBackdrop();
    QImage _backdrop();

    QString m_url;
    KitIcon m_icon;
    bool m_compact = false;
    QPixmap m_picture;
    bool m_pictureFailed = false;
    bool m_requested = false;
    DesktopNetImage *m_cover = nullptr;
    QWidget *m_coverBox = nullptr;
    QWidget *m_progressBox = nullptr;
    KitLabel *m_title = nullptr;
    KitShadowUnderlay *m_underlay = nullptr;
};
