#pragma once

#include "app/screen/paid_courses/catalogue_frame.h"
#include "app/widget/kit/kit_icon.h"

#include <QColor>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <functional>

class CmsController;
class QTextBrowser;

// One information page of the backend's content management (privacy policy, terms) in the app's
// own colours. The page's text and loading flag live in the shared CmsController.
class CmsInfoPage : public CatalogueFrame
{
    Q_OBJECT
public:
    struct Page {
        QString slug;
        QString barTitle;
        QString barSubtitle;
        QString heading; // shown when the page has no title
        IconName emptyIcon;
        QString emptyMessage;
    };

    explicit CmsInfoPage(const Page &page, QWidget *parent = nullptr);
    const Page page;

    // The style every information page renders its HTML with, in the theme of `context`.
    static QString infoHtmlStyle(const QWidget *context);
    // Backend HTML in a read-only view: nothing fetched, only web links leave, through the opener.
    static QTextBrowser *infoHtmlView(const QString &html, const QWidget *context);
    // Raises the shared loading flag before anything is drawn (an earlier page must not flash) and
    // starts loading the page.
    static CmsController *startLoading(const QString &slug);
    // The body while a page loads: a centred navy spinner.
    static QWidget *loadingBody();

private:
    void _rebuild();
    void _rebuildEmpty();
    void _rebuildFailed(const QString &reason);
    QPointer<CmsController> m_cms;
};

class PrivacyPolicy : public CmsInfoPage
{
    Q_OBJECT
public:
    explicit PrivacyPolicy(QWidget *parent = nullptr);
    static const Page privacyPage;

    // The HTML without inline colour and background declarations, so the theme's colours apply.
    // Only style attributes are touched: the visible text stays whole.
    static QString _htmlForTheme(const QString &html);
};

class TermsAndConditions : public CmsInfoPage
{
    Q_OBJECT
public:
    explicit TermsAndConditions(QWidget *parent = nullptr);
    static const Page termsPage;
};

// The academy's "about-us" page under a brand header, with its video and image-sharing channels.
class About : public CatalogueFrame
{
    Q_OBJECT
public:
    explicit About(QWidget *parent = nullptr);

private:
    void _rebuild();
    QPointer<CmsController> m_cms;
};

// The video and image-sharing channel links of the app settings, as chips.
class _SocialChannelsSection
{
public:
    // The links of a settings value split at newlines, commas and bars, trimmed, blanks dropped.
    static QStringList _splitLinks(const QString &text);
    // The chip labels of a group: "Open" for a single link, else the label and the position.
    static QStringList chipLabels(int count, const QString &chipLabel);
    // The section, or none when the settings hold no links.
    static QWidget *build(CmsController *cms);
};

// Branches, support actions and the academy's social links.
class ContactUs : public CatalogueFrame
{
    Q_OBJECT
public:
    explicit ContactUs(CmsController *cmsController, QWidget *parent = nullptr);
    const QPointer<CmsController> cmsController;

    struct Branch {
        QString name;
        QString kind;
        QString address;
        QStringList phones;
        QString mapLink;
        QColor accent;
    };

    static void _launchUri(const QUrl &uri);
    static void _launchPhone(const QString &number);
    static void _openMap(const Branch &branch);
    void _copyAddress(const Branch &branch);

private:
    void _rebuild();
    QWidget *_buildSupportHeader();
    QWidget *_buildHeaderAction(const KitIcon &icon, const QString &label, std::function<void()> action);
    QWidget *_buildBranchCard(const Branch &branch);
    QWidget *_buildBranchAction(const QColor &accent, const KitIcon &icon, const QString &label,
        std::function<void()> action, bool filled = false);
    QWidget *_buildPhoneChip(const QString &number, const QColor &accent);
    QWidget *_buildDigitalSupportCard();
    QWidget *_buildSocialSection();
    QString _supportEmail() const;
};
