/*
 * Downloads a PDF into a private copy, shows its pages and keeps one bookmarked page per address.
 * The constructor builds the bar and a waiting body, starts downloadFile and reads the bookmark.
 * Once the copy is complete m_localPath is set, and _rebuildBody swaps the waiting body for the
 * page view, whose loaded signal leads to _onLoaded. Later page changes and bookmark edits update
 * m_currentPage or m_bookmark and then call _rebuildBar and _rebuildBody, which draw from those
 * fields and so must replace old widgets, not add to them.
 */
#include "app/screen/all_pdf_screen/pdf_viewer_page.h"

#include "app/controller/ebook_controller.h"
#include "app/restapi/api_url.h"
#include "app/restapi/file_fetch.h"
#include "app/screen/common/home_style.h"
#include "app/screen/paid_courses/learn_widgets.h"
#include "app/screen/paid_courses/learn_widgets_tap.h"
#include "app/theme/app_color.h"
#include "app/theme/phone_palette.h"
#include "app/widget/kit/label.h"
#include "app/widget/kit/spinner.h"
#include "platform/async/clock.h"
#include "platform/media/media_module.h"
#include "platform/media/pdf_pages.h"
#include "platform/state/controller_registry.h"
#include "platform/display/system_chrome.h"
#include "platform/storage/preferences.h"
#include "platform/storage/standard_folders.h"
#include "platform/storage/temporary_file.h"

#include <QAbstractScrollArea>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QRandomGenerator>
#include <QScrollBar>
#include <QSet>
#include <QVBoxLayout>

#include <filesystem>

namespace {

const QColor kHighlight = LearnColors::accent;

// A failure whose message the student reads as it is (a status, not a PDF, a bad address).
struct FormatFailure {
    QString message;
};

// An empty path or a missing file is passed over, so callers may name a copy that was never made
// or has already been renamed. A failed removal is only logged.
void removeFile(const QString &path)
{
    if (!path.isEmpty() && QFile::exists(path) && !QFile::remove(path))
        qDebug().noquote() << "[PDFViewerPage] copy not removed:" << QFileInfo(path).fileName();
}

// The parts this run's viewers are writing; any other part in the folder was left by a killed run.
QSet<QString> &runningParts()
{
    // One set serves all viewers of the process, so the clean-up started by one can spare the
    // parts of the others. It holds bare file names, without the folder.
    static QSet<QString> parts;
    return parts;
}
// A part untouched this long belongs to no running transfer (they give up after 60 s of silence).
constexpr qint64 kStalePartSeconds = 180;

// A name no other opening uses: the millisecond stamp and a random tail.
QString uniqueCopyPath()
{
    // The mask keeps 48 random bits, which fill exactly 12 hex digits with leading zeros: at stamp
    // 1700000000000 a random value of 0x2a gives "1700000000000-00000000002a.pdf".
    return QDir(PDFViewerPage::copiesFolder())
        .filePath(QStringLiteral("%1-%2.pdf")
                      .arg(Clock::instance().nowMs())
                      .arg(QRandomGenerator::global()->generate64() & 0xFFFFFFFFFFFFull, 12, 16, QLatin1Char('0')));
}

} // namespace

PDFViewerPage::PDFViewerPage(const QString &address, const QString &titleText, QWidget *parent)
    : QWidget(parent)
    , url(address)
    , title(titleText)
{
    setObjectName(QStringLiteral("PDFViewerPage"));
    setAccessibleName(titleText);
    setAutoFillBackground(true);
    QPalette palette; // only the roles set here; the rest follow the theme
    palette.setColor(QPalette::Window, AppColor::screenBackground());
    setPalette(palette);
    m_column = new QVBoxLayout(this);
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(0);
    // Rotation is free only while this screen lives; the destructor goes back to portrait.
    SystemChrome::setPreferredOrientations(SystemChrome::allOrientations);
    _rebuildBar();
    _rebuildBody();
    // The coroutine runs at once up to its first wait, so the bar, the body and m_percent have to
    // exist before this call.
    downloadFile();
    _loadBookmark();
}

PDFViewerPage::~PDFViewerPage()
{
    SystemChrome::setPreferredOrientations(SystemChrome::portrait);
    // The page view goes before its file, since it may still be reading the copy and some systems
    // refuse to remove an open file.
    delete m_pages;
    m_pages = nullptr;
    if (m_localPath)
        removeFile(*m_localPath);
}

QString PDFViewerPage::_bookmarkKey(const QString &address)
{
    // FNV-1a over the UTF-8 bytes, kept to 31 bits: the same number for the same address in every
    // run (the toolkit's own hash is seeded per process).
    quint32 hash = 2166136261u;
    for (const char byte : address.toUtf8()) {
        hash ^= quint8(byte);
        // The product wraps modulo 2^32, which is well defined for an unsigned type and part of
        // the hash. Changing the constants, or the order of xor and multiply, would give every
        // address a new key and lose the saved bookmarks.
        hash *= 16777619u;
    }
    // Clearing the top bit keeps the number within a signed 32-bit range. An empty address skips
    // the loop, so 2166136261 becomes 18652613 and the key is "pdf_bm_18652613".
    return QStringLiteral("pdf_bm_") + QString::number(hash & 0x7FFFFFFFu);
}

QString PDFViewerPage::copiesFolder()
{
    const QString folder = QDir(StandardFolders::cache()).filePath(QStringLiteral("pdf_viewer"));
    // mkpath also succeeds when the folder exists, so each caller gets a folder that is ready for
    // use unless the creation itself fails.
    QDir().mkpath(folder);
    return folder;
}

// Writes to a ".part" file and renames it only after the checks pass, so the final name never
// holds half a document. The coroutine can outlive the screen: it works on local copies and
// reaches members through self until the last check.
QCoro::Task<> PDFViewerPage::downloadFile()
{
    QPointer<PDFViewerPage> self(this);
    const QString address = url;
    const QString target = uniqueCopyPath();
    const QString part = target + QStringLiteral(".part");
    std::optional<QString> failure;
    bool format = false;
    // Failures take two ways out: a FormatFailure carries text meant for the student, while any
    // other exception is logged and replaced by one general message.
    try {
        if (!isFetchableAddress(address))
            throw FormatFailure { QStringLiteral("This PDF address is not valid.") };
        TemporaryFile::removeStaleParts(copiesFolder(), QStringLiteral("*.pdf.part"), runningParts(), kStalePartSeconds);
        // Created new: a link planted at the name is removed, never written through.
        auto file = std::make_shared<QFile>(part);
        QString why;
        if (!TemporaryFile::createExclusive(*file, QIODevice::WriteOnly, &why))
            throw std::runtime_error(why.toStdString());
        // Registered before the first wait, because another viewer may open during that wait and
        // sweep the same folder.
        runningParts().insert(QFileInfo(part).fileName());
        auto fetching = fetchFileInto(address, file, [self](qint64 received, qint64 expected) {
            // Without a known total the label stays as it is. With one, 300 of 1200 bytes gives
            // 0.25 and "25%"; the text is capped at 100% in case more arrives than was announced.
            if (self && expected > 0) {
                self->m_progress = double(received) / double(expected);
                if (self->m_percent)
                    self->m_percent->setText(QString::number(qRound(std::min(1.0, self->m_progress) * 100)) + "%");
            }
        });
        const FileFetchResult fetched = co_await std::move(fetching);
        file->close();
        // The order of the checks picks the message: an HTTP error status such as 404 gets its own
        // text first, a missing or broken transfer gets the general one, and only a complete
        // answer has its first bytes tested for being a PDF.
        if (fetched.status != 0 && (fetched.status < 200 || fetched.status > 299))
            throw FormatFailure { pdfResponseError(fetched.status, {}).value_or(QString()) };
        if (fetched.status == 0 || fetched.brokeOff || !fetched.writeError.isEmpty())
            throw std::runtime_error("transfer broke off");
        if (const std::optional<QString> error = pdfResponseError(fetched.status, fetched.head))
            throw FormatFailure { *error };
        std::error_code renameError;
        // The UTF-16 paths keep names with letters outside the system's code page intact, and the
        // error_code form reports a failure without throwing a filesystem exception.
        std::filesystem::rename(
            std::filesystem::path(part.toStdU16String()), std::filesystem::path(target.toStdU16String()), renameError);
        if (renameError)
            throw std::runtime_error(renameError.message());
    } catch (const FormatFailure &error) {
        failure = error.message;
        format = true;
    } catch (const std::exception &error) {
        qDebug().noquote() << "[PDFViewerPage] download failed:" << error.what();
        failure = QStringLiteral("Download failed. Check your connection and try again.");
    }
    // After a successful rename there is no part left and this does nothing; after a failure it
    // clears the unfinished file. The name leaves the set only afterwards.
    removeFile(part);
    runningParts().remove(QFileInfo(part).fileName());
    if (failure) {
        removeFile(target);
        if (self) {
            qDebug().noquote() << "[PDFViewerPage] download refused" << (format ? "(format)" : "(transfer)");
            self->_showErrorDialog(*failure);
            emit self->downloadEnded(false);
        }
        co_return;
    }
    if (!self) {
        // The screen closed meanwhile: nothing is kept.
        removeFile(target);
        co_return;
    }
    // No wait lies between the check of self and these lines, so members can be used directly. The
    // path is set first because _rebuildBody chooses its stage by it.
    m_localPath = target;
    _rebuildBody();
    emit downloadEnded(true);
}

void PDFViewerPage::_loadBookmark()
{
    // Pages count from 1, so 0 stands for no bookmark, and an address without a saved value gets
    // 0.
    m_bookmark = int(Preferences::instance().getInt(_bookmarkKey(url)).value_or(0));
    _rebuildBar();
    _rebuildBody();
}

void PDFViewerPage::_saveBookmark(int page)
{
    Preferences::instance().setInt(_bookmarkKey(url), page);
    m_bookmark = page;
    _rebuildBar();
    _rebuildBody();
}

void PDFViewerPage::_removeBookmark()
{
    // The key is removed, not stored as 0; the next opening then reads the same "no bookmark"
    // through the default.
    Preferences::instance().remove(_bookmarkKey(url));
    m_bookmark = 0;
    _rebuildBar();
    _rebuildBody();
}

void PDFViewerPage::_showErrorDialog(const QString &message)
{
    showLearnInfoDialog(
        QStringLiteral("Error"), message, KitIcon(IconName::errorOutline), PhonePalette::error, "OK");
}

void PDFViewerPage::jumpTo(int page)
{
    // Takes 5 and asks the view for index 4. A page outside the document, such as bookmark 40 in a
    // file of 12 pages, is ignored, and so is a call made before the pages exist.
    if (m_pages && page >= 1 && page <= m_pages->pageCount())
        m_pages->jumpToPage(page - 1);
}

// Builds a complete new bar from the current fields and puts it in the old one's place. With the
// bookmark on page 7 and page 3 showing, it offers a jump to 7 and a toggle that moves the
// bookmark to 3; on page 7 itself the jump is left out and the toggle removes the bookmark.
void PDFViewerPage::_rebuildBar()
{
    QList<QWidget *> actions;
    QPointer<PDFViewerPage> self(this);
    if (m_bookmark > 0 && m_bookmark != m_currentPage) {
        auto *jump = new LearnBarIcon(
            KitIcon(IconName::bookmark, true), QStringLiteral("Jump to page ") + QString::number(m_bookmark),
            [self] {
                if (self)
                    self->jumpTo(self->m_bookmark);
            },
            kHighlight, QString::number(m_bookmark));
        jump->setObjectName(QStringLiteral("pdfJump"));
        actions << jump;
    }
    const bool onBookmark = m_bookmark >= 1 && m_bookmark == m_currentPage;
    auto *toggle = onBookmark ? new LearnBarIcon(
                       KitIcon(IconName::bookmark, true), QStringLiteral("Remove bookmark"),
                       [self] {
                           if (self)
                               self->_removeBookmark();
                       },
                       kHighlight)
                              : new LearnBarIcon(KitIcon(IconName::bookmark, false),
                                  QStringLiteral("Bookmark page ") + QString::number(m_currentPage), [self] {
                                      if (self)
                                          self->_saveBookmark(self->m_currentPage);
                                  });
    toggle->setObjectName(QStringLiteral("pdfBookmarkToggle"));
    actions << toggle;
    // The download action captures copies of the two texts and so does not depend on the page. It
    // does nothing while no EbookController is registered.
    const QString address = url;
    const QString name = title;
    auto *download = new LearnBarIcon(KitIcon(IconName::download), QStringLiteral("Download"), [address, name] {
        ControllerRegistry &registry = ControllerRegistry::instance();
        if (registry.isRegistered<EbookController>())
            registry.find<EbookController>()->startDownload(address, name, name);
    });
    download->setObjectName(QStringLiteral("pdfDownload"));
    actions << download;
    auto *bar = new LearnAppBar(title, QStringLiteral("PDF"), actions);
    if (m_bar) {
        delete m_column->replaceWidget(m_bar, bar);
        // The old bar is deleted later, not here: the tap that led to this rebuild may come from
        // one of its own icons, whose handler is still running.
        m_bar->hide();
        m_bar->deleteLater();
    } else {
        m_column->insertWidget(0, bar);
    }
    m_bar = bar;
}

// Works in three stages chosen by the fields. Without a local copy it builds the waiting body once
// and then leaves it alone; with a copy but no pages it creates the page view and starts loading;
// after that it refreshes only the badge and the bottom bar.
void PDFViewerPage::_rebuildBody()
{
    if (!m_localPath) {
        if (m_body)
            return;
        auto *body = new QWidget;
        body->setObjectName(QStringLiteral("pdfPreparing"));
        auto *layout = new QVBoxLayout(body);
        layout->addStretch(1);
        layout->addWidget(new Spinner(LearnColors::navyAction, 4, 40), 0, Qt::AlignHCenter);
        auto *preparing
            = new KitLabel(QStringLiteral("Preparing PDF"), homeFont(600, AppColor::textPrimaryColor(), 15));
        preparing->setAlignment(Qt::AlignCenter);
        layout->addWidget(preparing);
        m_percent = new KitLabel(QStringLiteral("0%"), homeFont(500, AppColor::textSecondaryColor(), 13));
        m_percent->setObjectName(QStringLiteral("pdfPercent"));
        m_percent->setAlignment(Qt::AlignCenter);
        layout->addWidget(m_percent);
        layout->addStretch(1);
        m_column->addWidget(body, 1);
        m_body = body;
        return;
    }
    if (!m_pages) {
        if (m_body) {
            m_body->hide();
            m_body->deleteLater();
            // The label belongs to the old body and dies with it, so the pointer is cleared to
            // keep a progress report from writing to it.
            m_percent = nullptr;
        }
        auto *body = new QWidget;
        body->setObjectName(QStringLiteral("pdfBody"));
        auto *layout = new QVBoxLayout(body);
        layout->setContentsMargins(0, 0, 0, 0);
        m_column->addWidget(body, 1);
        m_body = body;
        QString error;
        m_pages = MediaModule::createPdfPages(body, &error);
        const auto failed = [this](const QString &error) {
            delete m_pages;
            m_pages = nullptr;
            const QString reason = error.isEmpty() ? QStringLiteral("the file is not a readable PDF") : error;
            _showErrorDialog(QStringLiteral("Error loading PDF: ") + reason);
        };
        if (!m_pages) {
            failed(error);
            return;
        }
        // The pages open on their worker; the view joins the screen once they have.
        connect(m_pages, &PdfPages::loaded, this, [this, body, layout, failed](PdfPages::Error loaded) {
            if (loaded != PdfPages::Error::None) {
                failed(QString());
                return;
            }
            m_pages->setPageMode(PdfPages::PageMode::MultiPage);
            m_pages->setPageSpacing(8);
            m_pages->view()->setObjectName(QStringLiteral("pdfViewerPages"));
            layout->addWidget(m_pages->view());
            connect(m_pages, &PdfPages::currentPageChanged, this, [this](int page) {
                // The view counts from 0 and the screen from 1, so index 4 is stored as page 5. A
                // repeated report of the same page returns here and spares both rebuilds.
                if (m_currentPage == page + 1)
                    return;
                m_currentPage = page + 1;
                _rebuildBar();
                _rebuildBody();
            });
            m_badge = new KitLabel(QString(), homeFont(600, Qt::white, 12), body);
            m_badge->setObjectName(QStringLiteral("pdfPageBadge"));
            // Touches pass through the badge to the pages beneath it.
            m_badge->setAttribute(Qt::WA_TransparentForMouseEvents);
            m_badge->setAutoFillBackground(false);
            m_badge->setStyleSheet(QStringLiteral("background: rgba(15,23,42,200); border-radius: 12px;"));
            m_badge->setAttribute(Qt::WA_StyledBackground);
            // The badge is in no layout, so the body's resize events are watched to keep it in
            // position.
            body->installEventFilter(this);
            m_badge->show();
            _onLoaded();
            // The badge and the bookmark bar now know the page count.
            _rebuildBody();
        });
        // Loading starts after the connection above is made, so its result cannot be missed.
        m_pages->load(*m_localPath);
        return;
    }
    if (m_badge) {
        // While the count is still 0 the total is left out: "Page 3" instead of "Page 3 of 12".
        m_badge->setText(m_pageCount < 1 ? QStringLiteral("Page %1").arg(m_currentPage)
                                         : QStringLiteral("Page %1 of %2").arg(m_currentPage).arg(m_pageCount));
        m_badge->setAlignment(Qt::AlignCenter);
        _placeBadge();
    }
    // The bottom bar names the page and the bookmark while there is one.
    if (m_bottom) {
        m_bottom->hide();
        m_bottom->deleteLater();
        m_bottom = nullptr;
    }
    if (m_bookmark > 0) {
        auto *bottom = new QWidget;
        bottom->setObjectName(QStringLiteral("pdfBottomBar"));
        bottom->setAutoFillBackground(true);
        QPalette palette = bottom->palette();
        palette.setColor(QPalette::Window, AppColor::surfaceColor());
        bottom->setPalette(palette);
        auto *row = new QHBoxLayout(bottom);
        row->setContentsMargins(16, 10, 16, 10);
        row->addWidget(LearnParts::glyph(IconName::description, 22, 20, LearnColors::navyAction));
        row->addWidget(new KitLabel(
            QStringLiteral("Page ") + QString::number(m_currentPage), homeFont(600, AppColor::textPrimaryColor(), 13)));
        row->addStretch(1);
        row->addWidget(new KitLabel(
            QStringLiteral("Bookmark: ") + QString::number(m_bookmark), homeFont(600, LearnColors::navyAction, 13)));
        m_column->addWidget(bottom);
        m_bottom = bottom;
    }
}

void PDFViewerPage::_onLoaded()
{
    m_pageCount = m_pages->pageCount();
    _rebuildBar();
    // Fit the page width to the screen.
    m_pages->view()->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_pages->setDocumentMargins(QMargins(6, 6, 6, 6));
    const qreal points = m_pages->pagePointSize(0).width();
    // The 12 is the left and right margin of 6 each; the scroll bar's width is kept free as well.
    // At 96 dpi, a screen 400 wide with a bar of 14 leaves 374, and a page of 595 points is about
    // 793 pixels wide, so the zoom is about 0.47.
    const int room = width() - 12 - m_pages->view()->verticalScrollBar()->sizeHint().width();
    if (points > 0 && room > 0)
        m_pages->setZoomFactor(room / (points * logicalDpiX() / 72.0));
    // Page 1 needs no jump, as a document opens there. The bookmark is read when the timer fires,
    // so one removed meanwhile is 0 and jumpTo ignores it.
    if (m_bookmark > 1) {
        QPointer<PDFViewerPage> self(this);
        callLater(std::chrono::milliseconds(jumpDelayMs), this, [self] {
            if (self)
                self->jumpTo(self->m_bookmark);
        });
    }
}

void PDFViewerPage::_placeBadge()
{
    if (!m_badge || !m_body)
        return;
    // Centres the badge 18 pixels above the body's lower edge. A text of 80 by 16 grows to 104 by
    // 26, which in a body of 400 by 600 puts the corner at 148, 556.
    const QSize hint = m_badge->sizeHint() + QSize(24, 10);
    m_badge->setGeometry(
        (m_body->width() - hint.width()) / 2, m_body->height() - 18 - hint.height(), hint.width(), hint.height());
    // Keeps the badge above the page view, its sibling in the same body.
    m_badge->raise();
}

bool PDFViewerPage::eventFilter(QObject *watched, QEvent *event)
{
    // The event is only observed and still passed on, so the body handles its own resize as usual.
    if (watched == m_body && event->type() == QEvent::Resize)
        _placeBadge();
    return QWidget::eventFilter(watched, event);
}
