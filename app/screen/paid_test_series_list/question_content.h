#pragma once

// Question and option HTML of the phone attempt: cleaned, cut at its images, text pieces shown as
// rich text without scripts and images as tappable blocks with a zoom preview.

#include "app/widget/kit/rich_text_view.h"

#include <QAbstractButton>
#include <QCoroTask>
#include <QList>
#include <QPixmap>
#include <QPointer>
#include <QString>

#include <functional>

class Spinner;

// One piece of a question: rich text, or the address of an image.
struct QuestionPiece {
    bool image = false;
    QString content;
    bool operator==(const QuestionPiece &other) const = default;
};

namespace QuestionContent {

// The editor's leftovers removed: no-break spaces as entities, no colours or backgrounds, images
// without fixed sizes or styles, no empty inline or block elements, no leading or trailing blanks.
QString _cleanHtml(const QString &html);
// The same cleaning; keepColours leaves the author's colours and backgrounds in place (solutions).
QString cleanHtml(const QString &html, bool keepColours);
// The cleaned text cut at its images, each text piece cleaned again and empty ones dropped. A
// paragraph (div, figure) holding only an image is cut out whole. Cached by text: the player
// shows the same question many times.
QList<QuestionPiece> split(const QString &html);
// Option images are compact (150 x 80); question images are not (315 x 220).
bool isCompact(double maxH, double maxW);
// Only http and https addresses are fetched.
bool isWebAddress(const QString &address);

// The whole content of a question (defaults) or an option (maxW 150, maxH 80), in design units;
// previews open only while `owner` is shown. An empty content is an empty widget.
QWidget *renderHtml(const QString &html, QWidget *owner, double maxH = 220, double maxW = 315);
// One rich-text piece in the body style.
QWidget *_htmlText(const QString &html);
// An image, its loading and failed forms, and its zoom chip below.
QWidget *_questionImageBlock(const QString &address, double maxH, double maxW, QWidget *owner);
// The "View" (compact) or "View large" chip.
QWidget *_imageZoomAction(const QString &address, bool compact, QWidget *owner);
// The full-screen preview; completes when it is closed. Nothing opens unless `owner` is shown.
QCoro::Task<> _showImagePreview(QString address, QPointer<QWidget> owner);

} // namespace QuestionContent

// Question text in the attempt's body style: taps go through to the option below unless a link
// action is given (then http and https links go to it).
class QuestionHtmlView : public KitRichTextView
{
    Q_OBJECT
public:
    QuestionHtmlView(const QString &html, const QString &css, std::function<void(const QUrl &)> onLink = {},
        QWidget *parent = nullptr);
};

// A network picture fitted into a box (no cropping), aligned centre-left with rounded corners; a
// spinner while it loads, a broken-image mark when it fails. Tapping opens the preview.
class QuestionImage : public QAbstractButton
{
    Q_OBJECT
public:
    enum class State { loading, shown, failed };
    QuestionImage(const QString &address, QSizeF box, std::function<void()> onTap, QWidget *parent = nullptr);
    State state() const { return m_state; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void _loaded(const QPixmap &pixmap);

    QString m_address;
    QSizeF m_box;
    State m_state = State::loading;
    QPixmap m_pixmap;
    Spinner *m_spinner;
};

// The preview's picture: fitted and centred, panned by dragging, zoomed by the wheel or a pinch up
// to four times; a double click toggles between fitted and twice the size.
class ImageZoomView : public QWidget
{
    Q_OBJECT
public:
    static constexpr double maxZoom = 4.0;
    explicit ImageZoomView(const QString &address, QWidget *parent = nullptr);
    double zoom() const { return m_zoom; }
    void setZoom(double zoom, QPointF anchor = QPointF(-1, -1));
    bool failed() const { return m_failed; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    bool event(QEvent *event) override;

private:
    QRectF _fitted() const;
    void _clampPan();

    QPixmap m_pixmap;
    bool m_failed = false;
    double m_zoom = 1.0;
    QPointF m_pan;
    QPointF m_dragFrom;
    Spinner *m_spinner;
};
