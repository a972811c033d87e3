/*
 * Shows one backend page, such as the privacy policy or the terms, and supplies the HTML view,
 * spinner and loading step that the About page also uses. The constructor copies the page's fixed
 * texts, starts the load and listens to the shared CmsController; _rebuild then turns its flag,
 * error and text into a spinner, a retry notice, an empty card or the page. On the way to the
 * view, the HTML loses its inline colours in _htmlForTheme and gets the theme's through
 * infoHtmlStyle.
 */
#include "app/screen/cms/cms_pages.h"

#include "app/controller/cmscontroller.h"
#include "app/screen/cms/info_parts.h"
#include "app/screen/common/home_style.h"
#include "app/screen/common/phone_pages.h"
#include "app/screen/paid_courses/catalogue_frame.h"
#include "app/screen/paid_courses/learn_widgets.h"
#include "app/screen/profile/account_widgets.h"
#include "app/theme/app_color.h"
#include "app/widget/deferred_retry.h"
#include "app/widget/kit/kit_label.h"
#include "app/widget/kit/rich_text_view.h"
#include "app/widget/kit/spinner.h"
#include "app/widget/load_failed_state.h"
#include "platform/launcher/external_opener.h"
#include "platform/state/controller_registry.h"

#include <QRegularExpression>
#include <QVBoxLayout>

// The first field is the slug sent to the backend. The fourth, the heading, is used only when the
// backend's title is empty.
const CmsInfoPage::Page PrivacyPolicy::privacyPage { QStringLiteral("privacy-policy"), QStringLiteral("Privacy policy"),
    QStringLiteral("How we handle your data"), QStringLiteral("Privacy Policy"), IconName::privacyTip,
    QStringLiteral("The privacy policy has not been published yet.") };

const CmsInfoPage::Page TermsAndConditions::termsPage { QStringLiteral("terms-and-condition"),
    QStringLiteral("Terms & conditions"), QStringLiteral("Please read before you enrol"),
    QStringLiteral("Terms and Conditions"), IconName::gavel, QStringLiteral("The terms have not been published yet.") };

// The argument is copied into the const member, so _rebuild and a later retry can read the slug
// and texts at any time.
CmsInfoPage::CmsInfoPage(const Page &page, QWidget *parent)
    : CatalogueFrame(parent)
    , page(page)
{
    setObjectName(QStringLiteral("cmsInfoPage"));
    setAccessibleName(page.barTitle);
    setAppBar(new LearnAppBar(page.barTitle, page.barSubtitle));
    m_cms = startLoading(page.slug);
    if (m_cms)
        connect(m_cms, &Controller::changed, this, [this] { _rebuild(); });
    // The connection is made after startLoading, so a change signalled during that call is not
    // heard; this direct draw covers it.
    _rebuild();
}

CmsController *CmsInfoPage::startLoading(const QString &slug)
{
    ControllerRegistry &registry = ControllerRegistry::instance();
    // Without a registered controller the result is null, and callers show their empty card
    // instead of a spinner that would never end.
    if (!registry.isRegistered<CmsController>())
        return nullptr;
    CmsController *cms = registry.find<CmsController>();
    // The flag must go up before the request: a draw that follows would otherwise find the
    // previous page's title and text and show them under this page's bar.
    cms->isLoading = true;
    cms->cmsPage(slug);
    return cms;
}

QWidget *CmsInfoPage::loadingBody()
{
    auto *holder = new QWidget;
    auto *column = new QVBoxLayout(holder);
    auto *spinner = new Spinner(LearnColors::navyAction, 3, InfoParts::px(36));
    spinner->setObjectName(QStringLiteral("infoLoading"));
    column->addStretch();
    column->addWidget(spinner, 0, Qt::AlignHCenter);
    column->addStretch();
    return holder;
}

// Builds the style sheet from the same font and colours that the app's own labels use, so the HTML
// matches the text around it.
QString CmsInfoPage::infoHtmlStyle(const QWidget *context)
{
    const KitTextStyle body = homeFont(400, AppColor::textSecondaryColor(context), 13.5 * InfoParts::s(), 1.55);
    // The main family goes first and is usually in the second list too; removeDuplicates keeps the
    // first of each name, so the order of preference holds.
    QStringList families = QStringList { body.font().family() } + body.font().families();
    families.removeDuplicates();
    QStringList quoted;
    // The quotes keep a family name with spaces in one piece within the style sheet.
    for (const QString &family : families)
        quoted << QStringLiteral("'%1'").arg(family);
    const QString secondary = AppColor::textSecondaryColor(context).name();
    const QString primary = AppColor::textPrimaryColor(context).name();
    // The four strings go in with a single arg call, which fills all places in one pass, so a
    // percent sign in a font name is not taken for a place marker. The size is written with two
    // decimals, so 13.5 becomes "13.50px".
    return QStringLiteral("body { margin: 0; padding: 0; color: %1; font-size: %2px; line-height: 155%; "
                          "font-family: %3; font-weight: 400; font-style: normal; }"
                          "p, div, span, li { color: %1; }"
                          "strong, b { color: %4; font-weight: 700; }"
                          "h1, h2, h3 { color: %4; }")
        .arg(secondary, QString::number(body.size, 'f', 2), quoted.join(QStringLiteral(", ")), primary);
}

QTextBrowser *CmsInfoPage::infoHtmlView(const QString &html, const QWidget *context)
{
    auto *view = new KitRichTextView(infoHtmlStyle(context), [](const QUrl &url) { ExternalOpener::openUrl(url); },
        Qt::TextSelectableByMouse | Qt::LinksAccessibleByMouse);
    view->setObjectName(QStringLiteral("infoHtml"));
    view->setTextColor(AppColor::textSecondaryColor(context));
    // The theme's colours apply only if the HTML's inline ones are gone, since an inline
    // declaration outranks the style sheet.
    view->setHtml(PrivacyPolicy::_htmlForTheme(html));
    // This has to follow setHtml, because it reads the rendered text. The cut at 200 characters
    // keeps a long policy from becoming one huge accessible name.
    view->setAccessibleName(view->toPlainText().left(200));
    return view;
}

void CmsInfoPage::_rebuild()
{
    const double s = InfoParts::s();
    if (!m_cms) {
        _rebuildEmpty();
        return;
    }
    // The order of the tests matters: while loading, the error and text may still belong to an
    // earlier request, and an error must be tested before the empty text, or a failed load would
    // pass for an unpublished page.
    if (m_cms->isLoading) {
        setBody(loadingBody());
        return;
    }
    if (!m_cms->pageError().isEmpty()) {
        _rebuildFailed(m_cms->pageError());
        return;
    }
    if (m_cms->description.isEmpty()) {
        _rebuildEmpty();
        return;
    }
    auto *list = new RefreshList({});
    list->setMargins(InfoParts::px(16), InfoParts::px(16), InfoParts::px(16), InfoParts::px(24));
    auto *card = new LearnCardBox(16);
    auto *column = new QVBoxLayout(card);
    column->setContentsMargins(InfoParts::px(16), InfoParts::px(16), InfoParts::px(16), InfoParts::px(16));
    column->setSpacing(0);
    const QString heading = m_cms->title.isEmpty() ? page.heading : m_cms->title;
    auto *title = InfoParts::text(heading, homeFont(800, AppColor::textPrimaryColor(this), 18 * s), 3);
    title->setObjectName(QStringLiteral("infoHeading"));
    column->addWidget(title);
    column->addSpacing(InfoParts::px(10));
    column->addWidget(infoHtmlView(m_cms->description, this));
    list->addItem(card);
    list->addStretch();
    setBody(list);
}

// Serves two cases: no controller is registered, or the page has loaded without an error and has
// no text.
void CmsInfoPage::_rebuildEmpty()
{
    auto *holder = new QWidget;
    auto *column = new QVBoxLayout(holder);
    column->setContentsMargins(InfoParts::px(16), InfoParts::px(16), InfoParts::px(16), InfoParts::px(16));
    auto *empty = new LearnEmptyCard(page.emptyIcon, QStringLiteral("Nothing to show"), page.emptyMessage);
    empty->setObjectName(QStringLiteral("infoEmpty"));
    column->addWidget(empty);
    column->addStretch();
    setBody(holder);
}

// A page that could not be loaded says so and offers another try; "not published" would be untrue.
void CmsInfoPage::_rebuildFailed(const QString &reason)
{
    // The retry replaces the body that holds its own button and goes through afterClick instead of
    // being handed over as a bare lambda. startLoading raises the flag again, so the _rebuild
    // after it swaps the notice for the spinner.
    setBody(LoadFailedState::asBody(QStringLiteral("Could not load"), reason, afterClick(this, [this] {
        m_cms = startLoading(page.slug);
        _rebuild();
    })));
}

// Copies the HTML piece by piece and edits only the quoted style values. For example,
// style="color: red; margin: 0" becomes style=" margin: 0", while "color: red" in the visible text
// is left as it is.
QString PrivacyPolicy::_htmlForTheme(const QString &html)
{
    // A value ends at a semicolon or a quote, and the semicolon is optional so that the last
    // declaration in an attribute matches as well.
    static const QRegularExpression colour(
        QStringLiteral("color\\s*:\\s*[^;\"']+;?"), QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression background(
        QStringLiteral("background(?:-color)?\\s*:\\s*[^;\"']+;?"), QRegularExpression::CaseInsensitiveOption);
    // The style attribute's value, in double or single quotes.
    static const QRegularExpression style(
        QStringLiteral("(\\bstyle\\s*=\\s*)(\"[^\"]*\"|'[^']*')"), QRegularExpression::CaseInsensitiveOption);
    QString out;
    out.reserve(html.size());
    qsizetype last = 0;
    auto it = style.globalMatch(html);
    while (it.hasNext()) {
        const QRegularExpressionMatch match = it.next();
        QString value = match.captured(2);
        // The quotes are part of the capture. They are taken off before the edit and the same kind
        // is put back, so a double quote inside a single-quoted value does not end it early.
        const QChar quote = value.front();
        value = value.mid(1, value.size() - 2);
        value.replace(colour, QString());
        value.replace(background, QString());
        // Copies everything since the previous value, including the attribute's name and equals
        // sign; last then moves past the closing quote.
        out += html.mid(last, match.capturedStart(2) - last);
        out += quote + value + quote;
        last = match.capturedEnd(2);
    }
    // Adds the rest after the last match. With no style attribute, last is still 0 and the whole
    // input comes back unchanged.
    out += html.mid(last);
    return out;
}

PrivacyPolicy::PrivacyPolicy(QWidget *parent)
    : CmsInfoPage(privacyPage, parent)
{ }

TermsAndConditions::TermsAndConditions(QWidget *parent)
    : CmsInfoPage(termsPage, parent)
{ }
