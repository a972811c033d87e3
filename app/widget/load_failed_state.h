#pragma once

#include "app/widget/deferred_retry.h"
#include "app/widget/empty_state.h"

#include <QWidget>

class AppButton;
class QAbstractButton;

// The phone's one way to say a load failed: in place of a page's empty state when it has nothing to
// show, or as a strip above what it already showed. Both carry the property "loadFailure" and a
// "Retry" button that runs the page's reload.
class LoadFailedState : public EmptyState
{
    Q_OBJECT
public:
    // title: "Could not load …"; reason: the failure in words.
    LoadFailedState(const QString &title, const QString &reason, DeferredRetry retry, QWidget *parent = nullptr);

    // The panel as a whole page body (a page frame would spread it over its height).
    static QWidget *asBody(const QString &title, const QString &reason, DeferredRetry retry);
};

class PhoneLoadFailedStrip : public QWidget
{
    Q_OBJECT
public:
    PhoneLoadFailedStrip(const QString &reason, DeferredRetry retry, QWidget *parent = nullptr);

    QAbstractButton *button() const { return m_button; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QAbstractButton *m_button;
};
