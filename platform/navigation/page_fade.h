#pragma once

#include <QPixmap>
#include <QPointer>
#include <QWidget>

class QPainter;
class QVariantAnimation;

// Fades a page in over its host's ground. The page is rendered once into a picture, and an opaque
// layer over it paints that picture at the rising opacity: a repaint during the fade costs a blit,
// not the whole page, and the page keeps building underneath (unpainted while covered). The layer
// takes no input and goes when the fade ends, the page goes or the host changes size; the live page
// is painted then.
class PageFade : public QWidget
{
    Q_OBJECT
public:
    PageFade(QWidget *page, int durationMs);
    ~PageFade() override;

    QWidget *page() const { return m_page; }
    bool running() const { return !m_done; }
    // Ends the fade at once: the page shows as it is now.
    void finish();

signals:
    // The fade ended (or was ended): the page is fully shown.
    void finished(QWidget *page);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void _paintGround(QPainter &painter) const;
    void _take();

    QPointer<QWidget> m_page;
    QVariantAnimation *m_animation;
    qreal m_opacity = 0;
    QPixmap m_picture;
    bool m_taken = false;
    bool m_done = false;
};
