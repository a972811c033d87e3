#pragma once

#include <QColor>
#include <QWidget>

class QVariantAnimation;

// An indeterminate circular progress indicator.
class PhoneSpinner : public QWidget
{
    Q_OBJECT
public:
    explicit PhoneSpinner(const QColor &color = QColor::fromRgba(0xFF2E3B8D), qreal strokeWidth = 4, int size = 36,
        QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    QColor m_color;
    qreal m_stroke;
    qreal m_phase = 0;
    QVariantAnimation *m_spin;
};

// A centred spinner over a message: a list that is still loading.
class LoadingState : public QWidget
{
    Q_OBJECT
public:
    explicit LoadingState(const QString &message, QWidget *parent = nullptr);
};
