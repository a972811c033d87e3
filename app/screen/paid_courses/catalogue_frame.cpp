#include "app/screen/paid_courses/catalogue_frame.h"

#include "app/screen/common/home_style.h"
#include "app/screen/common/phone_pages.h"
#include "app/screen/paid_courses/learn_widgets.h"
#include "app/screen/paid_courses/subject_list_details/lesson_saves.h"
#include "app/theme/app_color.h"
#include "app/theme/phone_palette.h"
#include "app/widget/kit/label.h"
#include "app/widget/kit/spinner.h"
#include "platform/navigation/focus_place.h"
#include "platform/storage/public_downloads.h"

#include <QPainter>
#include <QVBoxLayout>

#include <algorithm>
#include <chrono>

// ---- Frame ----

CatalogueFrame::CatalogueFrame(QWidget *parent)
    : QWidget(parent)
{
    m_column = new QVBoxLayout(this);
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(0);
}

void CatalogueFrame::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), AppColor::screenBackground(this));
}

void CatalogueFrame::setAppBar(LearnAppBar *bar)
{
    LearnAppBar *old = m_bar;
    m_bar = bar;
    m_column->insertWidget(0, bar);
    // Shown now, as the body is: a bar left for Qt's next pass would leave the page without its title
    // for a frame, and outside the Tab chain meanwhile.
    bar->show();
    if (old) {
        handFocusOver(old, bar, this);
        old->hide();
        old->deleteLater();
    }
}

void CatalogueFrame::setBody(QWidget *body)
{
    QWidget *old = m_body;
    m_body = body;
    const int at = m_bar ? 1 : 0;
    m_column->insertWidget(at, body, 1);
    // Shown now, not on Qt's next pass: a Tab, a reader or a focus handed over in the meantime would
    // find the body's controls outside the Tab chain.
    body->show();
    if (old) {
        // The place stays where it was: focus goes to the same control of the new body before the old goes.
        handFocusOver(old, body, this);
        old->hide();
        old->deleteLater();
    }
}

void CatalogueFrame::setFooter(QWidget *footer)
{
    if (m_footer) {
        m_footer->hide();
        m_footer->deleteLater();
    }
    m_footer = footer;
    if (footer) {
        m_column->addWidget(footer);
        footer->show();
    }
}

// ---- Helpers ----

namespace CatalogueParts {

QWidget *centredSpinner()
{
    auto *holder = new QWidget;
    auto *column = new QVBoxLayout(holder);
    column->addStretch(1);
    auto *spinner = new Spinner(LearnColors::navyAction, 3, 36);
    spinner->setAccessibleName(QStringLiteral("Loading"));
    column->addWidget(spinner, 0, Qt::AlignHCenter);
    column->addStretch(1);
    return holder;
}

QWidget *centredText(const QString &text, const QColor &color)
{
    auto *holder = new QWidget;
    auto *column = new QVBoxLayout(holder);
    column->addStretch(1);
    auto *label = new KitLabel(text, homeFont(500, color, 14 * learnScale()));
    label->setAlignment(Qt::AlignCenter);
    label->setAccessibleName(text);
    column->addWidget(label, 0, Qt::AlignHCenter);
    column->addStretch(1);
    return holder;
}

QString titleOr(const QString &title, const QString &fallback)
{
    return title.trimmed().isEmpty() ? fallback : title;
}

QString publicFileName(const QString &stem)
{
    static qint64 last = 0;
    qint64 micros = std::chrono::duration_cast<std::chrono::microseconds>(
        std::chrono::system_clock::now().time_since_epoch())
                        .count();
    micros = std::max(micros, last + 1);
    last = micros;
    return stem + QString::number(micros) + QStringLiteral(".pdf");
}

QCoro::Task<> saveLinkedPdf(QString url, QPointer<QWidget> context)
{
    try {
        const QString folder = PublicDownloads::folder();
        if (folder.isEmpty())
            throw std::runtime_error("The Downloads folder cannot be made.");
        const QString path = folder + QLatin1Char('/') + publicFileName(QStringLiteral("KestovarZudevucoaching-"));
        auto fetchPdfToTask = LessonSaves::fetchPdfTo(url, path, false);
        co_await std::move(fetchPdfToTask);
        if (context)
            PhonePages::snackBar(QStringLiteral("Saved to ") + path, LearnColors::green);
    } catch (const std::exception &error) {
        if (context)
            PhonePages::snackBar(QStringLiteral("Download failed: ") + QString::fromUtf8(error.what()), PhonePalette::failure);
    }
}

} // namespace CatalogueParts
