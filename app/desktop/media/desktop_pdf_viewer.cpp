/*
 * Shows one PDF under a toolbar for zooming, saving and opening it elsewhere. The constructor
 * builds the panels, creates the page view and then loads a local file directly, or first fetches
 * a remote one into a temporary copy. Both routes meet in _openDocument, whose outcome comes back
 * through the loaded signal to _onLoaded or _onFailed. These set the loading and failure flags,
 * and _rebuild turns the flags into the visible panel and the badge text. The page sizes must be
 * read before a zoom can be applied, and the temporary copy must outlive the pages that read it.
 */
#include "desktop_pdf_viewer.h"

#include "app/desktop/kit/desktop_bars.h"
#include "app/desktop/kit/desktop_indicators.h"
#include "app/desktop/kit/desktop_theme.h"
#include "app/desktop/shell/components/desktop_screen_parts.h"
#include "app/desktop/policy/desktop_back.h"
#include "app/restapi/api_url.h"
#include "app/restapi/file_fetch.h"
#include "app/widget/kit/kit_icon.h"
#include "app/widget/kit/label.h"
#include "app/widget/kit/spinner.h"
#include "app/widget/kit/text_lines.h"
#include "platform/async/clock.h"
#include "platform/launcher/external_opener.h"
#include "platform/media/media_module.h"
#include "platform/media/pdf_pages.h"
#include "platform/display/plain_tool_tip.h"
#include "platform/storage/safe_path.h"
#include "platform/storage/standard_folders.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QDateTime>
#include <QDebug>
#include <QDir>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTemporaryFile>
#include <QTextLayout>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <cmath>
#include <limits>

namespace {

// Space around the pages and between them in the viewer.
constexpr int kPageMargin = 20;
constexpr int kPageSpacing = 14;

// A square toolbar button with an icon; its label is the tooltip.
class PdfToolButton : public QAbstractButton
{
public:
    // A click does not take the keyboard focus, only Tab does, so using the toolbar with the mouse
    // leaves the focus where it was, for instance on the page view that handles the page keys.
    PdfToolButton(const QString &label, KitIcon icon)
        : m_icon(std::move(icon))
    {
        setFixedSize(40, 40);
        setPlainToolTip(this, label);
        setAccessibleName(label);
        setCursor(Qt::PointingHandCursor);
        // The fill depends on underMouse(), so the button has to repaint when the pointer enters
        // or leaves it.
        setAttribute(Qt::WA_Hover);
        setFocusPolicy(Qt::TabFocus);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QColor fill = Qt::white;
        if (isDown())
            fill = QColor::fromRgba(0xFFE9EBF2);
        else if (underMouse() || hasFocus())
            fill = QColor::fromRgba(DesktopColors::brandTint);
        painter.setPen(QPen(QColor::fromRgba(DesktopColors::hairline), 1));
        painter.setBrush(fill);
        // The half pixel inset puts the one pixel outline on whole pixels: a 40 pixel button draws
        // its edges at 0.5 and 39.5, inside the widget and without blur.
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 10, 10);
        m_icon.paint(painter, QRectF(rect()), 20, QColor::fromRgba(DesktopColors::ink));
    }

private:
    KitIcon m_icon;
};

// The page position in a tinted stadium.
class PdfPageBadge : public QWidget
{
public:
    PdfPageBadge()
    {
        setObjectName(QStringLiteral("pdfPageBadge"));
        setFont(DesktopText::label().font());
    }
    QString text() const { return m_text; }
    void setText(const QString &text)
    {
        m_text = text;
        setAccessibleName(text);
        // The width hint follows the text, so the layout has to ask again when "Page 9 / 12" grows
        // to "Page 10 / 12"; update() alone would repaint in the old width.
        updateGeometry();
        update();
    }
    // Leaves 14 pixels on each side of the text. With the fixed height of 30, the painted corner
    // radius of half the height gives round ends.
    QSize sizeHint() const override { return QSize(fontMetrics().horizontalAdvance(m_text) + 28, 30); }
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor::fromRgba(DesktopColors::brandTint));
        painter.drawRoundedRect(QRectF(rect()), height() / 2.0, height() / 2.0);
        painter.setPen(QColor::fromRgba(DesktopColors::brand));
        painter.drawText(rect(), Qt::AlignCenter, m_text);
    }

private:
    QString m_text;
};

// The text of a document's load failure.
QString describe(PdfPages::Error error)
{
    switch (error) {
    case PdfPages::Error::None:
        return {};
    case PdfPages::Error::FileNotFound:
        return QStringLiteral("The PDF file was not found.");
    case PdfPages::Error::InvalidFileFormat:
        return QStringLiteral("The file is not a valid PDF.");
    case PdfPages::Error::IncorrectPassword:
    case PdfPages::Error::UnsupportedSecurityScheme:
        return QStringLiteral("This PDF is protected and cannot be opened here.");
    case PdfPages::Error::Other:
        // Shares the general text below the switch, which also serves a value outside the enum.
        break;
    }
    return QStringLiteral("The PDF could not be opened.");
}

// The text in at most maxLines lines of width, broken anywhere (paths have no blanks). A longer one
// loses its middle, so the folder it starts with and the file name it ends with both stay readable.
QString fitLines(const QString &text, const QFont &font, qreal width, int maxLines)
{
    const QTextOption::WrapMode wrap = QTextOption::WrapAtWordBoundaryOrAnywhere;
    // Wraps without a line limit first, only to count the lines: a text that fits is returned
    // whole and is not shortened by the 0.9 allowance below.
    const QStringList whole = fitTextLines(text, font, width, std::numeric_limits<int>::max(), wrap);
    if (whole.size() <= maxLines)
        return whole.join(QLatin1Char('\n'));
    // Room for a little less than the lines hold: a wrapped line rarely ends flush.
    const QString shorter = QFontMetricsF(font).elidedText(text, Qt::ElideMiddle, width * maxLines * 0.9);
    // Wrapped again because the shortened text is still one line. With a width of 418 and 3 lines
    // it was cut to 418 * 3 * 0.9 = 1128.6 pixels of the 1254 available, and maxLines still caps
    // the result if the breaks fall badly.
    return fitTextLines(shorter, font, width, maxLines, wrap).join(QLatin1Char('\n'));
}

} // namespace

// Builds all the widgets before it asks for the page view, because a view that cannot be created
// reports through _onFailed, and _rebuild then writes to the badge, the failure label and the
// stacked body.
DesktopPdfViewerScreen::DesktopPdfViewerScreen(const QString &title, const QString &url, const QString &courseName,
    const std::optional<QString> &topicName, const QString &subTopicName, const std::optional<QString> &localPath,
    QWidget *parent)
    : QWidget(parent)
    , title(title)
    , url(url)
    , courseName(courseName)
    , topicName(topicName)
    , subTopicName(subTopicName)
    , localPath(localPath)
{
    setObjectName(QStringLiteral("desktopPdfViewerScreen"));
    setAccessibleName(title);

    auto *badge = new PdfPageBadge;
    m_badge = badge;
    struct Action {
        QString label;
        KitIcon icon;
        std::function<void()> run;
    };
    const QList<Action> actions {
        { QStringLiteral("Zoom out"), KitIcon(IconName::zoomOut), [this] { _setZoom(m_zoom - kZoomStep); } },
        { QStringLiteral("Fit page"), KitIcon(IconName::fitScreen), [this] { _setZoom(1.0); } },
        { QStringLiteral("Zoom in"), KitIcon(IconName::zoomIn), [this] { _setZoom(m_zoom + kZoomStep); } },
        { QStringLiteral("Download PDF"), KitIcon(IconName::download), [this] { _downloadPdf(); } },
        { QStringLiteral("Open outside app"), KitIcon(IconName::openInNew), [this] { _openOutsideApp(); } },
    };
    QList<QWidget *> barWidgets { badge };
    for (const Action &action : actions) {
        auto *button = new PdfToolButton(action.label, action.icon);
        // The connection keeps its own copy of run, so the button goes on working after the local
        // list of actions is gone.
        connect(button, &QAbstractButton::clicked, this, action.run);
        barWidgets << button;
    }
    auto *bar = new DesktopPageBar(title, QString(), barWidgets);
    bar->setFixedHeight(78);
    setPlainToolTip(bar->titleLabel(), title);
    connect(bar, &DesktopPageBar::back, this, &DesktopPdfViewerScreen::_goBack);

    m_body = new QStackedWidget;
    m_loadingPanel = new QWidget;
    auto *loadingColumn = new QVBoxLayout(m_loadingPanel);
    loadingColumn->addStretch();
    loadingColumn->addWidget(new Spinner(QColor::fromRgba(DesktopColors::brand), 4, 36), 0, Qt::AlignHCenter);
    loadingColumn->addStretch();
    m_body->addWidget(m_loadingPanel);

    m_failurePanel = new QWidget;
    m_failurePanel->setObjectName(QStringLiteral("pdfFailurePanel"));
    auto *failureColumn = new QVBoxLayout(m_failurePanel);
    auto *panel = new QWidget;
    panel->setMaximumWidth(460);
    auto *panelColumn = new QVBoxLayout(panel);
    panelColumn->setSpacing(12);
    panelColumn->addWidget(
        new DesktopIconBox(KitIcon(IconName::pictureAsPdf), DesktopTone::danger, 56), 0, Qt::AlignHCenter);
    auto *heading = new KitLabel(QStringLiteral("Unable to open this PDF"), DesktopText::sectionTitle());
    heading->setAlignment(Qt::AlignCenter);
    panelColumn->addWidget(heading);
    m_failureLabel = new KitLabel(QString(), DesktopText::body());
    m_failureLabel->setMaxLines(6);
    m_failureLabel->setAlignment(Qt::AlignCenter);
    // Ignoring the label's own width lets a long message take the width of its panel, between 360
    // and 460 pixels, and height-for-width then gives it the height its wrapped lines need.
    QSizePolicy wrap(QSizePolicy::Ignored, QSizePolicy::Preferred);
    wrap.setHeightForWidth(true);
    m_failureLabel->setSizePolicy(wrap);
    panelColumn->addWidget(m_failureLabel);
    failureColumn->addStretch();
    failureColumn->addWidget(panel, 0, Qt::AlignHCenter);
    failureColumn->addStretch();
    panel->setMinimumWidth(360);
    m_body->addWidget(m_failurePanel);

    auto *content = new QWidget;
    auto *column = desktopPageColumn(content);
    column->addWidget(bar);
    column->addWidget(m_body, 1);
    desktopPageScope(this, content);

    // Without a view the failure panel is already showing, and there is nothing to load a document
    // into.
    if (!_viewer())
        return;
    _rebuild();
    // A local document opens at once (off the window's thread, as its pages render); a remote one is
    // fetched first.
    if (_isLocal())
        _openDocument();
    else
        _fetchRemote();
}

DesktopPdfViewerScreen::~DesktopPdfViewerScreen()
{
    // The pages' worker reads the document (and the copy it was loaded from) until the pages are
    // gone: they stop it before the copy goes.
    delete m_pages;
}

bool DesktopPdfViewerScreen::_isLocal() const
{
    // An empty path counts as no path, so the document is then treated as remote. The answer
    // decides the page mode, where the document is loaded from, and what the download and
    // outside-open buttons act on.
    return localPath && !localPath->isEmpty();
}

QString DesktopPdfViewerScreen::_pdfUrl() const
{
    return pdfUrlFor(url);
}

QString DesktopPdfViewerScreen::pdfUrlFor(const QString &url)
{
    const QString text = url.trimmed();
    // Any letter case names the scheme ("HTTP://" is absolute too).
    if (text.startsWith(QLatin1String("http"), Qt::CaseInsensitive))
        return text;
    // Only the origin of the API address is kept, since stored files do not lie under the API's
    // own path. "pdfs/a.pdf" becomes the origin plus "/storage/pdfs/a.pdf", while "/storage/a.pdf"
    // already names the folder and gets only the origin in front.
    const QUrl base(ApiUrl::base());
    const QString origin = base.toString(
        QUrl::RemovePath | QUrl::RemoveQuery | QUrl::RemoveFragment | QUrl::RemoveUserInfo | QUrl::StripTrailingSlash);
    // A leading "/" joins the origin without doubling.
    const QString path = text.startsWith(QLatin1Char('/')) ? text.mid(1) : text;
    if (text.contains(QLatin1String("storage/")))
        return origin + QLatin1Char('/') + path;
    return origin + QStringLiteral("/storage/") + path;
}

QString DesktopPdfViewerScreen::_safeFileName(const QString &text)
{
    // Characters that Windows forbids in file names become underscores, so a title cannot add a
    // folder level either: "A/B: C?" turns into "A_B_ C_". An empty text stays empty here, which
    // lets _safeFolderName put its own default in place.
    QString result = text;
    for (const QChar c : { u'\\', u'/', u':', u'*', u'?', u'"', u'<', u'>', u'|' })
        result.replace(c, QLatin1Char('_'));
    result = result.trimmed();
    // Under the rule above: no control characters, no dot-only name, at most 200 bytes.
    return result.isEmpty() ? result : SafePath::segment(result);
}

QString DesktopPdfViewerScreen::_safeFolderName(const QString &text)
{
    const QString result = _safeFileName(text);
    return result.isEmpty() ? QStringLiteral("PDF Downloads") : result;
}

DesktopPdfDownloadPlan DesktopPdfViewerScreen::downloadPlan(const QString &documents, const QString &course,
    const std::optional<QString> &topic, const QString &subTopic, const QString &title, qint64 msSinceEpoch)
{
    // Works out the names and paths only and touches no disk. With the course " Algebra ", no
    // topic, an empty subtopic, the title "Unit 1" and the time 5000, the file is
    // pdf_courses/Algebra/General/General/Unit 1-5000.pdf under the documents folder.
    DesktopPdfDownloadPlan plan;
    const QString courseText = course.trimmed();
    plan.courseFolder = _safeFolderName(courseText.isEmpty() ? QStringLiteral("PDF Downloads") : courseText);
    const QString subTopicText = subTopic.trimmed();
    plan.subTopicFolder = _safeFolderName(subTopicText.isEmpty() ? QStringLiteral("General") : subTopicText);
    // A missing or blank topic repeats the subtopic's folder, so the path has the same depth with
    // and without a topic. The subtopic's folder must therefore be worked out first.
    plan.topicFolder = topic && !topic->trimmed().isEmpty() ? _safeFolderName(topic->trimmed()) : plan.subTopicFolder;
    plan.root = QDir(documents).filePath(QStringLiteral("pdf_courses"));
    plan.folder = QDir(plan.root).filePath(
        plan.courseFolder + QLatin1Char('/') + plan.topicFolder + QLatin1Char('/') + plan.subTopicFolder);
    plan.title = title.isEmpty() ? QStringLiteral("PDF") : title;
    // The time in milliseconds keeps a second download of the same title from landing on the name
    // of the first.
    plan.fileName
        = _safeFileName(plan.title) + QLatin1Char('-') + QString::number(msSinceEpoch) + QStringLiteral(".pdf");
    plan.savedPath = QDir::toNativeSeparators(QDir(plan.folder).filePath(plan.fileName));
    return plan;
}

QString DesktopPdfViewerScreen::badgeText() const
{
    // No page count is known until a document has loaded, so the badge shows a plain "PDF" instead
    // of a count of zero.
    if (m_pageCount < 1)
        return QStringLiteral("PDF");
    return QStringLiteral("Page %1 / %2").arg(m_currentPage).arg(m_pageCount);
}

void DesktopPdfViewerScreen::_goBack()
{
    desktopBack(this);
}

QWidget *DesktopPdfViewerScreen::_viewer()
{
    // The view is made once and later calls return the same one. If creation fails, m_pages stays
    // null, the failure panel is shown and the caller gets null.
    if (m_pages)
        return m_view;
    QString error;
    m_pages = MediaModule::createPdfPages(m_body, &error);
    if (!m_pages) {
        qWarning().noquote() << "[DesktopPdfViewer] viewer unavailable:" << error;
        _onFailed(QStringLiteral("The PDF viewer of this app could not be started. Reinstall the app to repair it."));
        return nullptr;
    }
    m_view = m_pages->view();
    m_view->setObjectName(QStringLiteral("pdfView"));
    m_view->setAccessibleName(title);
    m_view->setFrameShape(QFrame::NoFrame);
    m_pages->setDocumentMargins(QMargins(kPageMargin, kPageMargin, kPageMargin, kPageMargin));
    m_pages->setPageSpacing(kPageSpacing);
    // A local document shows one page at a time and a remote one scrolls through all its pages.
    // Page turning in eventFilter and the refit in _onPageChanged act only in the single page
    // mode.
    m_pages->setPageMode(_isLocal() ? PdfPages::PageMode::SinglePage : PdfPages::PageMode::MultiPage);
    QPalette palette = m_view->palette();
    palette.setColor(QPalette::Dark, QColor::fromRgba(0xFFE4E7EF));
    palette.setColor(QPalette::Window, QColor::fromRgba(0xFFE4E7EF));
    m_view->setPalette(palette);
    // Both objects are watched because their events differ: resizes and keys are handled on the
    // view, wheel turns on its viewport.
    m_view->installEventFilter(this);
    m_view->viewport()->installEventFilter(this);
    // The pages count from 0, while m_currentPage and the badge count from 1. Mixing the two would
    // fit the zoom to the wrong page.
    connect(m_pages, &PdfPages::currentPageChanged, this, [this](int page) { _onPageChanged(page + 1); });
    connect(m_pages, &PdfPages::loaded, this, [this](PdfPages::Error error) {
        if (error == PdfPages::Error::None)
            _onLoaded();
        else
            _onFailed(describe(error));
    });
    m_body->addWidget(m_view);
    return m_view;
}

QCoro::Task<> DesktopPdfViewerScreen::_fetchRemote()
{
    // The screen can be closed while the download runs. The guarded pointer tells after the wait
    // whether it still exists, and no member may be touched before that check.
    QPointer<DesktopPdfViewerScreen> self(this);
    const QString address = _pdfUrl();
    // The fetch and this coroutine share the file, so it stays in place while data is being
    // written, even if the screen is gone. QTemporaryFile removes it from disk when the last owner
    // lets go.
    auto copy = std::make_shared<QTemporaryFile>(
        QDir(StandardFolders::temporary()).filePath(QStringLiteral("kestovar_pdf_XXXXXX.pdf")));
    if (!copy->open()) {
        _onFailed(QStringLiteral("The PDF could not be opened: %1").arg(copy->errorString()));
        co_return;
    }
    auto fetchFileIntoTask = fetchFileInto(address, copy);
    const FileFetchResult fetch = co_await std::move(fetchFileIntoTask);
    if (!self)
        co_return;
    // The order decides which message the student sees: a local write error first, then no
    // response at all, then a response that is not an acceptable PDF, then a transfer that broke
    // off. The two connection cases pass an empty text, which _rebuild replaces with the advice to
    // check the connection.
    if (!fetch.writeError.isEmpty()) {
        _onFailed(QStringLiteral("The PDF could not be opened: %1").arg(fetch.writeError));
    } else if (fetch.status == 0) {
        _onFailed(QString());
    } else if (const auto rejected = pdfResponseError(fetch.status, fetch.head)) {
        _onFailed(*rejected);
    } else if (fetch.brokeOff) {
        _onFailed(QString());
    } else {
        // Keeping the copy in the member holds the file for as long as the pages may read it. It
        // is flushed before opening because the pages read it by name and would miss bytes still
        // in this object's buffer.
        m_remoteCopy = copy;
        m_remoteCopy->flush();
        _openDocument();
    }
}

// Opens on the pages' worker thread; loaded() reports the outcome.
void DesktopPdfViewerScreen::_openDocument()
{
    // For a remote document m_remoteCopy must already be set, which is why _fetchRemote calls this
    // only after a complete download.
    m_pages->load(_isLocal() ? *localPath : m_remoteCopy->fileName());
}

void DesktopPdfViewerScreen::_onLoaded()
{
    m_loading = false;
    m_pageCount = m_pages->pageCount();
    m_failed = false;
    // The sizes are collected before _applyZoom, which does nothing while the list is empty.
    // Clearing it first keeps sizes from an earlier load out of the list.
    m_pageSizes.clear();
    for (int page = 0; page < m_pageCount; ++page)
        m_pageSizes << m_pages->pagePointSize(page);
    qDebug().noquote() << "[DesktopPdfViewer] opened" << m_pageCount << "pages";
    _applyZoom();
    _rebuild();
}

void DesktopPdfViewerScreen::_onPageChanged(int page)
{
    m_currentPage = page;
    // Pages of one document can differ in width, so in the single page mode each new page gets its
    // own fit. The continuous mode keeps the fit of the first page.
    if (m_view && m_pages->pageMode() == PdfPages::PageMode::SinglePage)
        _applyZoom();
    _rebuild();
}

void DesktopPdfViewerScreen::_onFailed(const QString &description)
{
    m_loading = false;
    m_failed = true;
    // An empty description stands for a lost connection; it is stored as it is, and the text for
    // it is chosen in _rebuild.
    m_failureText = description;
    qDebug().noquote() << "[DesktopPdfViewer] not opened:"
                       << (description.isEmpty() ? QStringLiteral("no connection") : description);
    _rebuild();
}

void DesktopPdfViewerScreen::_setZoom(qreal zoom)
{
    // The toolbar steps from m_zoom, while _applyZoom multiplies by m_controllerZoom. Both end at
    // the same limited value, so further clicks at a limit do not pile up steps that would have to
    // be undone.
    const qreal limited = std::clamp(zoom, kMinZoom, kMaxZoom);
    if (m_controllerZoom != limited) {
        m_controllerZoom = limited;
        _applyZoom();
    }
    m_zoom = limited;
    _rebuild();
}

// Zoom 1.0 shows the page at its natural size, or narrower so that it fits the viewer's width.
void DesktopPdfViewerScreen::_applyZoom()
{
    if (!m_view || m_pageSizes.isEmpty())
        return;
    // m_currentPage counts from 1 and the list from 0. The clamp below keeps the index inside the
    // list, which is not empty at this point.
    const int page = m_pages->pageMode() == PdfPages::PageMode::SinglePage ? m_currentPage - 1 : 0;
    const QSizeF points = m_pageSizes.value(std::clamp(page, 0, int(m_pageSizes.size()) - 1));
    const QScreen *screen = QGuiApplication::primaryScreen();
    // PDF sizes are in points of 1/72 inch. At 96 dots per inch a page 595 points wide takes 595 *
    // 96 / 72 = 793 pixels.
    const qreal perPoint = (screen ? screen->logicalDotsPerInch() : 96.0) / 72.0;
    const qreal pageWidth = points.width() * perPoint;
    // Room for the scroll bar is taken off even while it is hidden, so the fit does not change
    // when the bar appears. A view 640 pixels wide with a 20 pixel bar leaves 640 - 40 - 20 = 580.
    const int available = m_view->width() - 2 * kPageMargin - m_view->verticalScrollBar()->sizeHint().width();
    // The fit only ever shrinks a page: 580 / 793 gives 0.73, and a narrower page stays at 1.0.
    // The student's zoom comes on top, so 1.5 gives about 1.10. A view not yet laid out, with no
    // room left, counts as 1.0 instead of giving a zero or negative factor.
    const qreal fit = pageWidth > 0 && available > 0 ? std::min(1.0, available / pageWidth) : 1.0;
    m_pages->setZoomFactor(fit * m_controllerZoom);
}

bool DesktopPdfViewerScreen::_turnPage(int delta)
{
    // Returns true only if the page really turned. eventFilter relies on this: at the first or
    // last page the wheel or key event goes on to the view instead of being swallowed.
    if (!m_view || m_pages->pageMode() != PdfPages::PageMode::SinglePage || m_pageCount < 1)
        return false;
    const int target = m_pages->currentPage() + delta;
    if (target < 0 || target >= m_pageCount)
        return false;
    m_pages->jumpToPage(target);
    // The new page starts at its top in both directions, also when turning back.
    m_view->verticalScrollBar()->setValue(0);
    return true;
}

bool DesktopPdfViewerScreen::eventFilter(QObject *watched, QEvent *event)
{
    // The fit depends on the view's width, so it is worked out again on each resize.
    if (m_view && watched == m_view && event->type() == QEvent::Resize)
        _applyZoom();
    // One page at a time: scrolling on past the end of a page turns it. Only wheel and key events ask
    // the pages for their mode: other events also arrive while the view is being destroyed.
    const bool turnEvent = event->type() == QEvent::Wheel || event->type() == QEvent::KeyPress;
    if (turnEvent && m_view && m_pages->pageMode() == PdfPages::PageMode::SinglePage) {
        const QScrollBar *bar = m_view->verticalScrollBar();
        if (watched == m_view->viewport() && event->type() == QEvent::Wheel) {
            const int dy = static_cast<QWheelEvent *>(event)->angleDelta().y();
            // A turn needs the bar to be at its end already, so a tall page is first scrolled
            // through. When the page fits, minimum and maximum are equal and each wheel step turns
            // a page. A purely sideways wheel has dy 0 and turns nothing.
            if ((dy < 0 && bar->value() >= bar->maximum() && _turnPage(1))
                || (dy > 0 && bar->value() <= bar->minimum() && _turnPage(-1)))
                return true;
        }
        if (watched == m_view && event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent *>(event)->key();
            // Left and Right follow the same rule as the vertical keys: they turn the page only at
            // its bottom or top edge, and otherwise the view gets the key.
            const bool next = key == Qt::Key_PageDown || key == Qt::Key_Right || key == Qt::Key_Down;
            const bool previous = key == Qt::Key_PageUp || key == Qt::Key_Left || key == Qt::Key_Up;
            if ((next && bar->value() >= bar->maximum() && _turnPage(1))
                || (previous && bar->value() <= bar->minimum() && _turnPage(-1)))
                return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void DesktopPdfViewerScreen::_openOutsideApp()
{
    if (_isLocal()) {
        ExternalOpener::openLocalFile(*localPath);
        return;
    }
    // The strict mode makes a malformed address invalid instead of repairing it, and an invalid
    // one opens nothing.
    const QUrl address(_pdfUrl(), QUrl::StrictMode);
    if (address.isValid())
        ExternalOpener::openUrl(address);
}

QCoro::Task<> DesktopPdfViewerScreen::_downloadPdf()
{
    QPointer<DesktopPdfViewerScreen> self(this);
    QString savedPath;
    QString error;
    // A missing documents folder and a failure inside the awaited download arrive in the same
    // handler, so both end in the same notice.
    try {
        const QString documents = StandardFolders::documents();
        if (documents.isEmpty())
            throw DesktopPdfError(QStringLiteral("The documents folder could not be found."));
        // The request carries its own copies of the plan, the path and the address, so the
        // download does not depend on the screen while it runs. An empty local path is passed as
        // no path.
        DesktopPdfDownloadRequest request { downloadPlan(documents, courseName, topicName, subTopicName, title,
                                                Clock::instance().nowMs()),
            _isLocal() ? localPath : std::nullopt, _pdfUrl() };
        auto runDesktopPdfDownloadTask = runDesktopPdfDownload(std::move(request));
        savedPath = co_await std::move(runDesktopPdfDownloadTask);
    } catch (const std::exception &failure) {
        error = QString::fromUtf8(failure.what());
    }
    if (!self)
        co_return;
    if (!error.isEmpty()) {
        _showNotice(QStringLiteral("Unable to download PDF"), error);
        co_return;
    }
    // The action holds its own copy of the path, because the button can be pressed after this
    // coroutine has finished.
    _showNotice(QStringLiteral("PDF downloaded"), savedPath, QStringLiteral("Open"),
        [savedPath] { ExternalOpener::openLocalFile(savedPath); });
}

void DesktopPdfViewerScreen::_showNotice(
    const QString &title, const QString &message, const QString &actionLabel, std::function<void()> onAction)
{
    DesktopSnackOptions options;
    options.duration = std::chrono::seconds(4);
    options.maxWidth = 560;
    options.replaceCurrent = true;
    options.actionLabel = actionLabel;
    options.onAction = std::move(onAction);
    // The shown message may have lost its middle in fitLines, so the tooltip carries the full
    // text.
    options.toolTip = message;
    options.page = this;
    // The bar's width less its padding, the action and the close button.
    const int textWidth = options.maxWidth - 32 - (actionLabel.isEmpty() ? 0 : 110);
    // With an action button the text gets 560 - 32 - 110 = 418 pixels, without one 528.
    desktopSnack(title, fitLines(message, DesktopText::body().font(), textWidth, 3), options);
}

void DesktopPdfViewerScreen::_rebuild()
{
    // The cast is valid because the constructor sets m_badge to a PdfPageBadge, a type known only
    // in this source.
    static_cast<PdfPageBadge *>(m_badge)->setText(badgeText());
    QWidget *shown = m_loadingPanel;
    // A failure wins over everything else, and the view appears only once loading has ended; until
    // then the spinner stays.
    if (m_failed) {
        m_failureLabel->setText(m_failureText.isEmpty()
                ? QStringLiteral("Please check your internet connection and try again.")
                : m_failureText);
        shown = m_failurePanel;
    } else if (!m_loading && m_view) {
        shown = m_view;
    }
    if (m_body->currentWidget() != shown)
        m_body->setCurrentWidget(shown);
    emit changed();
}
