#pragma once

#include <QCoroTask>
#include <QPointer>
#include <QString>
#include <QWidget>

// The home pop-up: a card with the promoted picture and a round close button above its corner.
class HomePopupDialog : public QWidget
{
    Q_OBJECT
public:
    explicit HomePopupDialog(const QString &imageUrl, QWidget *parent = nullptr);

    // Shows it over a dark barrier and completes when it closes: true when the card was tapped.
    static QCoro::Task<bool> show(QString imageUrl);
    // The picture of the card: SVG, network or asset, with a spinner while it loads.
    static QWidget *_buildHomePopupImage(const QString &imageUrl);

    QWidget *card() const { return m_card; }
    // Fades and grows the pop-up (with its barrier) from 0.96 to full size.
    void _animateIn();
    bool entering() const { return m_entering; }

signals:
    void cardTapped();
    void closeTapped();

protected:
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // Sizes the card and the close button for the window it is shown in.
    void _place();

    QPointer<QWidget> m_host;
    QWidget *m_card;
    QWidget *m_close;
    bool m_entering = false;
};
