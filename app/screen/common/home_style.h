#pragma once

#include "app/widget/kit/text_style.h"

#include <QPixmap>
#include <QPointer>
#include <QWidget>

// The phone layout's text style: the app family for the weight (with its Tamil fallback), the colour,
// the size (already scaled by the caller) and the line height.
KitTextStyle homeFont(int weight, const QColor &color, qreal size, qreal height = 1.3);

enum class HomeImageFit { cover, contain };

// A picture from an SVG address, a network address or an app asset, or the fallback component.
class HomeImage : public QWidget
{
    Q_OBJECT
public:
    enum class Source { fallback, svg, network, asset };
    enum class State { loading, shown, fallback, empty };

    HomeImage(
        const QString &address, QWidget *fallback, HomeImageFit fit = HomeImageFit::cover, QWidget *parent = nullptr);

    // Which loader an address goes to.
    static Source sourceOf(const QString &address);
    Source source() const { return m_source; }
    State state() const { return m_state; }
    QWidget *fallback() const { return m_fallback; }

signals:
    void stateChanged(HomeImage::State state);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void _load();
    void _setState(State state);
    void _showPicture(const QPixmap &pixmap);

    QString m_address;
    Source m_source;
    HomeImageFit m_fit;
    QPointer<QWidget> m_fallback;
    State m_state = State::loading;
    QPixmap m_pixmap;
    QByteArray m_svg;
    QSize m_loadedFor;
};

// The image component of an address (see HomeImage); the fallback is shown for blank addresses and
// failed network or asset pictures.
HomeImage *homeImage(const QString &address, QWidget *fallback, HomeImageFit fit = HomeImageFit::cover);
