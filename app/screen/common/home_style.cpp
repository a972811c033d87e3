/*
 * Chooses font families by weight and shows a picture from one of three loaders or a fallback
 * widget. HomeImage classifies its address once, in the constructor; loading waits until the
 * widget is shown with a real size, and runs again when the box outgrows what was loaded. Results
 * end in _setState(), which toggles the fallback, repaints and signals. paintEvent() draws only in
 * the shown state, from the SVG bytes if there are any, else from the pixmap.
 */
#include "app/screen/common/home_style.h"

#include "app/theme/app_fonts.h"
#include "app/widget/kit/image_loader.h"

#include <QFileInfo>
#include <QImageReader>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPainter>
#include <QSvgRenderer>
#include <QVBoxLayout>

#include <algorithm>

KitTextStyle homeFont(int weight, const QColor &color, qreal size, qreal height)
{
    // Weight 600 gives index 5 and so does 650, as the division drops the rest; values outside 100
    // to 900 use the nearest end. style.weight below keeps the unclamped number.
    const int index = std::clamp(weight / 100 - 1, 0, 8);
    KitTextStyle style;
    if (index >= 6) {
        style.family = QStringLiteral("poppins_bold");
        style.fallbacks = { QStringLiteral("noto_bold_tamil") };
    } else if (index == 5) {
        style.family = QStringLiteral("poppins_semibold");
        style.fallbacks = { QStringLiteral("noto_semibold_tamil") };
    } else if (index == 4) {
        style.family = QStringLiteral("poppins_medium");
        style.fallbacks = { QStringLiteral("noto_regular_tamil") };
    } else {
        style.family = QStringLiteral("poppins_regular");
        style.fallbacks = { QStringLiteral("noto_regular_tamil") };
    }
    style.weight = weight;
    style.color = color;
    style.size = size;
    style.height = height;
    return style;
}

HomeImage::Source HomeImage::sourceOf(const QString &address)
{
    const QString trimmed = address.trimmed();
    if (trimmed.isEmpty() || trimmed == QLatin1String("null"))
        return Source::fallback;
    // Tested before the http prefix, so a web address ending in .svg gets the SVG loader and not
    // the pixmap loader.
    if (trimmed.toLower().endsWith(QLatin1String(".svg")))
        return Source::svg;
    if (trimmed.startsWith(QLatin1String("http")))
        return Source::network;
    return Source::asset;
}

HomeImage::HomeImage(const QString &address, QWidget *fallback, HomeImageFit fit, QWidget *parent)
    : QWidget(parent)
    , m_address(address.trimmed())
    , m_source(sourceOf(address))
    , m_fit(fit)
    , m_fallback(fallback)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // The layout makes the fallback a child of this widget, which then owns it.
    if (m_fallback) {
        layout->addWidget(m_fallback);
        m_fallback->hide();
    }
    // This signal comes before anyone can connect, so for a blank address a caller has to read
    // state().
    if (m_source == Source::fallback)
        _setState(State::fallback);
}

void HomeImage::_setState(State state)
{
    m_state = state;
    if (m_fallback)
        m_fallback->setVisible(state == State::fallback);
    update();
    emit stateChanged(state);
}

void HomeImage::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    _load();
}

void HomeImage::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    if (isVisible())
        _load();
}

void HomeImage::_showPicture(const QPixmap &pixmap)
{
    if (pixmap.isNull()) {
        _setState(State::fallback);
        return;
    }
    m_pixmap = pixmap;
    _setState(State::shown);
}

void HomeImage::_load()
{
    if (m_source == Source::fallback || size().isEmpty())
        return;
    // Device pixels: a 100-wide box at ratio 2 asks for 200.
    const QSize pixels = size() * devicePixelRatioF();
    // A picture decoded for this box or a larger one serves; a grown box asks again.
    if (m_loadedFor.isValid() && m_loadedFor.width() >= pixels.width() && m_loadedFor.height() >= pixels.height())
        return;
    // Set before the result arrives, so showing or resizing meanwhile starts no second load of
    // this size, and a failed load is not repeated until the box grows.
    m_loadedFor = pixels;
    switch (m_source) {
    case Source::network:
        KitImageLoader::instance().load(m_address, pixels, this, [this](QPixmap pixmap) { _showPicture(pixmap); });
        break;
    case Source::asset: {
        QImageReader reader(assetPath(m_address));
        const QImage image = reader.read();
        _showPicture(QPixmap::fromImage(image));
        break;
    }
    case Source::svg: {
        // The bytes draw at any size, so a grown box needs no new fetch.
        if (!m_svg.isEmpty())
            return;
        QNetworkReply *reply
            = KitImageLoader::instance().networkAccessManager()->get(QNetworkRequest(QUrl(m_address)));
        // With this as context, the handler does not run once the widget is gone.
        connect(reply, &QNetworkReply::finished, this, [this, reply] {
            reply->deleteLater();
            const QByteArray bytes = reply->readAll();
            // An SVG that cannot be shown leaves the box empty; it has no fallback.
            if (reply->error() != QNetworkReply::NoError || !QSvgRenderer(bytes).isValid()) {
                _setState(State::empty);
                return;
            }
            m_svg = bytes;
            _setState(State::shown);
        });
        break;
    }
    case Source::fallback:
        break;
    }
}

void HomeImage::paintEvent(QPaintEvent *)
{
    if (m_state != State::shown)
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.setClipRect(rect());
    QSizeF natural;
    QSvgRenderer renderer;
    if (!m_svg.isEmpty()) {
        renderer.load(m_svg);
        natural = renderer.defaultSize();
    } else {
        natural = m_pixmap.deviceIndependentSize();
    }
    if (natural.isEmpty())
        return;
    // A 200 x 100 picture in a 100 x 100 box stays 200 x 100 for cover, at x = -50 with the clip
    // cutting both sides, and becomes 100 x 50 for contain, at y = 25.
    QSizeF target
        = natural.scaled(size(), m_fit == HomeImageFit::cover ? Qt::KeepAspectRatioByExpanding : Qt::KeepAspectRatio);
    const QRectF box(QPointF((width() - target.width()) / 2, (height() - target.height()) / 2), target);
    if (!m_svg.isEmpty())
        renderer.render(&painter, box);
    else
        painter.drawPixmap(box, m_pixmap, QRectF(m_pixmap.rect()));
}

HomeImage *homeImage(const QString &address, QWidget *fallback, HomeImageFit fit)
{
    return new HomeImage(address, fallback, fit);
}
