/*
 * Turns one lesson record into a screen that can show it. The constructor builds a manifest from
 * the record and its origin, lets the playback strategy resolve it to a plan, and creates the one
 * child widget that the plan calls for, which then fills the whole screen. Plans with nothing to
 * play inside the app end in a message card, with a browser button when the lesson carries an
 * address. The choice is made once, during construction, and the lesson fields are const, so
 * another lesson needs another screen.
 */
#include "app/desktop/media/desktop_video_player.h"

#include "app/desktop/kit/desktop_bars.h"
#include "app/desktop/kit/desktop_buttons.h"
#include "app/desktop/kit/desktop_paint.h"
#include "app/desktop/kit/desktop_theme.h"
#include "app/desktop/media/desktop_native_media_player.h"
#include "app/desktop/media/desktop_native_media_player_glyphs.h"
#include "app/desktop/media/desktop_web_media_player.h"
#include "app/desktop/policy/desktop_back.h"
#include "app/widget/kit/label.h"
#include "platform/launcher/external_opener.h"

#include <QDebug>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// The card width less both insets, 460 - 2 * 32 = 396, is the width at which the labels' heights
// are measured below; the margins of the card's layout must stay in step with it.
constexpr int lessonCardWidth = 460;
constexpr int lessonCardInset = 32;

QString lessonTitle(const videocoursesmodel::Data &lesson)
{
    // An absent or empty title becomes "Lesson"; a title made only of spaces is kept as it is.
    return lesson.title && !lesson.title->isEmpty() ? *lesson.title : QStringLiteral("Lesson");
}

class PlayOffIcon : public QWidget
{
public:
    PlayOffIcon() { setFixedSize(64, 64); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor::fromRgba(DesktopColors::brandTint));
        painter.drawEllipse(rect());
        // The 32-pixel glyph starts at 16, which centres it in the 64-pixel circle: (64 - 32) / 2
        // = 16.
        paintPlayerGlyph(painter, QRectF(16, 16, 32, 32), PlayerGlyph::playOff, QColor::fromRgba(DesktopColors::brand));
    }
};

// A page with the back bar and one centred card: icon, heading, message and an optional browser button.
QWidget *lessonMessagePage(QWidget *owner, const QString &title, const QString &heading, const QString &message,
    const std::function<void()> &openInBrowser)
{
    auto *content = new QWidget;
    auto *column = desktopPageColumn(content);
    auto *bar = new DesktopPageBar(title);
    // The owner is also the connection's context object, so the captured pointer is not used after
    // the owner is destroyed.
    QObject::connect(bar, &DesktopPageBar::back, owner, [owner] { desktopBack(owner); });
    column->addWidget(bar);
    column->addStretch(1);

    auto *card = new DesktopDecoratedBox(desktopCard());
    card->setObjectName(QStringLiteral("lessonMessageCard"));
    card->setFixedWidth(lessonCardWidth);
    auto *cardColumn = new QVBoxLayout(card);
    cardColumn->setContentsMargins(lessonCardInset, lessonCardInset, lessonCardInset, 28);
    cardColumn->setSpacing(12);
    cardColumn->addWidget(new PlayOffIcon, 0, Qt::AlignHCenter);
    auto *headingLabel = new KitLabel(heading, DesktopText::sectionTitle());
    headingLabel->setObjectName(QStringLiteral("lessonMessageHeading"));
    headingLabel->setMaxLines(3);
    headingLabel->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
    cardColumn->addWidget(headingLabel);
    auto *messageLabel = new KitLabel(message, DesktopText::body());
    messageLabel->setObjectName(QStringLiteral("lessonMessageText"));
    messageLabel->setMaxLines(4);
    messageLabel->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
    cardColumn->addWidget(messageLabel);
    // Wrapped texts take the height they need at the card's inner width.
    for (KitLabel *label : { headingLabel, messageLabel })
        label->setMinimumHeight(label->heightForWidth(lessonCardWidth - 2 * lessonCardInset));
    // An empty std::function tests as false, so a caller leaves the button out by passing one.
    if (openInBrowser) {
        auto *open = DesktopButtons::make(
            QStringLiteral("Open in browser"), DesktopButtonStyle::themed(DesktopButtonKind::filled));
        open->setObjectName(QStringLiteral("lessonOpenInBrowser"));
        open->setAccessibleName(QStringLiteral("Open in browser"));
        QObject::connect(open, &QPushButton::clicked, owner, openInBrowser);
        cardColumn->addSpacing(4);
        cardColumn->addWidget(open, 0, Qt::AlignHCenter);
    }
    column->addWidget(card, 0, Qt::AlignHCenter);
    column->addStretch(1);
    // Desktop buttons take the desktop style only inside a scope, so the whole page is returned
    // wrapped in one.
    return new DesktopThemeScope(content);
}

void fill(QWidget *owner, QWidget *child)
{
    // The child may arrive without a parent: adding it to this layout makes the owner its parent,
    // and so responsible for deleting it. Call this once per owner, because a widget holds a
    // single top-level layout.
    auto *layout = new QVBoxLayout(owner);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(child);
}

} // namespace

DesktopVideoPlayerScreen::DesktopVideoPlayerScreen(videocoursesmodel::Data lessonRecord, qint64 packageIdValue,
    qint64 subtopicIdValue, int durationSecondsValue, DesktopLessonOrigin originValue, QWidget *parent)
    : QWidget(parent)
    , lesson(std::move(lessonRecord))
    , packageId(packageIdValue)
    , subtopicId(subtopicIdValue)
    , durationSeconds(durationSecondsValue)
    , origin(originValue)
{
    setObjectName(QStringLiteral("desktopVideoPlayer"));
    // The same manifest serves the strategy, the native player and the fallback address, so all
    // three judge the lesson from the same data.
    const DesktopLessonMediaManifest manifest = _buildManifest();
    m_plan = DesktopPlaybackStrategy::instance().resolve(manifest);
    qDebug().noquote() << DesktopPlaybackStrategy::routingLine(m_plan, lesson.title.value_or(QString()));
    // The three native kinds share one player, which gets the manifest and the plan to tell them
    // apart. The web player needs only the plan's source. Each case must set the content, since it
    // is placed in the layout right after the switch.
    switch (m_plan.kind) {
    case DesktopPlaybackKind::nativeMp4:
    case DesktopPlaybackKind::nativeHls:
    case DesktopPlaybackKind::offlineFile:
        m_content
            = new DesktopNativeMediaPlayerScreen(lesson, packageId, subtopicId, durationSeconds, manifest, m_plan);
        break;
    case DesktopPlaybackKind::iframeEmbed:
        m_content = new DesktopWebMediaPlayerScreen(lesson, packageId, subtopicId, durationSeconds, m_plan.source);
        break;
    case DesktopPlaybackKind::externalBrowser:
    case DesktopPlaybackKind::unknown:
        // The PDF address is used only when there is no external one. Both may be absent, and the
        // screen then shows its message without a button.
        m_content = new UnplayableLessonScreen(
            lessonTitle(lesson), manifest.externalUrl ? manifest.externalUrl : manifest.pdfUrl);
        break;
    }
    setAccessibleName(lessonTitle(lesson));
    fill(this, m_content);
}

DesktopLessonMediaManifest DesktopVideoPlayerScreen::_buildManifest() const
{
    return toDesktopMediaManifest(lesson, origin);
}

UnplayableLessonScreen::UnplayableLessonScreen(
    const QString &titleText, const std::optional<QString> &urlText, QWidget *parent)
    : QWidget(parent)
    , title(titleText)
    , url(urlText)
{
    setObjectName(QStringLiteral("unplayableLesson"));
    // An address made only of spaces counts as none. This one flag picks both the message and the
    // button, so the text never promises a browser link that is not offered.
    const bool hasUrl = url && !url->trimmed().isEmpty();
    const QString message = hasUrl
        ? QStringLiteral("This lesson points to an external resource. Open it in your browser to continue.")
        : QStringLiteral("No playable video URL was found for this lesson.");
    fill(this,
        lessonMessagePage(this, title, QStringLiteral("Cannot play this lesson inside the app"), message,
            hasUrl ? std::function<void()>([this] { _open(); }) : std::function<void()>()));
}

void UnplayableLessonScreen::_open() const
{
    // The method is public and can run without the button, so it checks the address again instead
    // of relying on the constructor.
    if (!url)
        return;
    // Trimming matches the test in the constructor. Strict mode rejects a malformed address, where
    // the default mode would try to repair it and might open something else.
    const QUrl address(url->trimmed(), QUrl::StrictMode);
    if (!address.isValid())
        return;
    // Only web addresses leave the app; the outcome is not reported.
    ExternalOpener::openUrl(address);
}
