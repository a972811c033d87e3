#pragma once

#include "app/desktop/kit/desktop_card.h"

#include <QAbstractButton>
#include <QList>
#include <QMargins>
#include <QWidget>

class KitLabel;
class KitShadowUnderlay;

// The 38 × 38 back button of the page bar.
class DesktopBackButton : public QAbstractButton
{
    Q_OBJECT
public:
    explicit DesktopBackButton(QWidget *parent = nullptr);
    QSize sizeHint() const override { return QSize(38, 38); }

protected:
    void paintEvent(QPaintEvent *event) override;
};

// The bar at the top of detail screens: back button, overline and title, actions at the right.
class DesktopPageBar : public QWidget
{
    Q_OBJECT
public:
    DesktopPageBar(const QString &title, const QString &overline = QString(), const QList<QWidget *> &actions = {},
        QWidget *parent = nullptr);

    DesktopBackButton *backButton() const { return m_back; }
    KitLabel *titleLabel() const { return m_title; }
    KitLabel *overlineLabel() const { return m_overline; }

signals:
    // The back button was clicked (the page's onBack).
    void back();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    DesktopBackButton *m_back;
    KitLabel *m_overline;
    KitLabel *m_title;
};

// A section title with a control at its right end and 12 px of space below.
class DesktopSectionHeader : public QWidget
{
    Q_OBJECT
public:
    explicit DesktopSectionHeader(const QString &title, QWidget *trailing = nullptr, QWidget *parent = nullptr);

    KitLabel *titleLabel() const { return m_title; }

private:
    KitLabel *m_title;
};

// A titled card: header, a divider, and the child filling the rest (the page bounds its height).
class DesktopPane : public DesktopDecoratedBox
{
    Q_OBJECT
public:
    DesktopPane(const QString &title, const QString &subtitle, QWidget *child, QWidget *parent = nullptr);

    QWidget *child() const { return m_child; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    QWidget *m_body;
    QWidget *m_child;
};

// A panel in the brand gradient with a faint ring and disc cut by its edge, the child inset.
class DesktopBrandPanel : public QWidget
{
    Q_OBJECT
public:
    DesktopBrandPanel(QWidget *child, const QMargins &insets, QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    KitShadowUnderlay *m_underlay;
};

// A 1 px line in the hairline colour.
class DesktopDivider : public QWidget
{
    Q_OBJECT
public:
    explicit DesktopDivider(Qt::Orientation orientation = Qt::Horizontal, QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
};
