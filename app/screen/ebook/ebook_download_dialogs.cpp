#include "app/screen/ebook/ebook_download_dialogs.h"

#include "platform/launcher/external_opener.h"
#include "platform/state/navigator.h"
#include "platform/state/scaffold_messenger.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

QWidget *card(const QString &objectName)
{
    auto *widget = new QWidget;
    widget->setObjectName(objectName);
    widget->setAttribute(Qt::WA_StyledBackground);
    widget->setStyleSheet(QStringLiteral("#%1 { background: white; border-radius: 16px; }").arg(objectName));
    return widget;
}

QLabel *label(const QString &text, const QString &style)
{
    auto *result = new QLabel(text);
    result->setWordWrap(true);
    result->setAlignment(Qt::AlignCenter);
    result->setStyleSheet(style);
    result->setAccessibleName(text);
    return result;
}

// The dialogs of the root view; without a root view (no navigator) nothing is shown.
class EbookDownloadDialogs : public EbookDownloadPresenter
{
public:
    void showProgress() override
    {
        Navigator *navigator = Navigator::instance();
        if (!navigator)
            return;
        QWidget *dialog = card(QStringLiteral("ebookDownloadProgress"));
        auto *column = new QVBoxLayout(dialog);
        column->setContentsMargins(24, 24, 24, 24);
        auto *spinner = new QProgressBar;
        spinner->setRange(0, 0);
        spinner->setTextVisible(false);
        spinner->setAccessibleName(QStringLiteral("Downloading"));
        column->addWidget(spinner);
        column->addSpacing(16);
        column->addWidget(label(QStringLiteral("Downloading PDF..."), QStringLiteral("font-size: 15px;")));
        DialogOptions options;
        options.barrierDismissible = false;
        options.blocksBack = true;
        navigator->openDialog(dialog, options, QStringLiteral("EbookDownloadProgress"));
        m_progress = dialog;
    }

    void closeProgress() override
    {
        if (Navigator *navigator = Navigator::instance(); navigator && m_progress)
            navigator->closeDialog(m_progress);
        m_progress.clear();
    }

    void showSuccess(const QString &savedPath) override
    {
        Navigator *navigator = Navigator::instance();
        if (!navigator)
            return;
        QWidget *dialog = card(QStringLiteral("ebookDownloadSuccess"));
        auto *column = new QVBoxLayout(dialog);
        column->setContentsMargins(24, 24, 24, 24);
        column->addWidget(label(QStringLiteral("✔"), QStringLiteral("color: #16A34A; font-size: 48px;")));
        column->addWidget(
            label(QStringLiteral("Download Success!"), QStringLiteral("font-size: 18px; font-weight: 700;")));
        column->addSpacing(8);
        column->addWidget(label(QStringLiteral("PDF downloaded inside App successfully."), QString()));
        column->addSpacing(16);
        auto *row = new QHBoxLayout;
        auto *done = new QPushButton(QStringLiteral("Done"));
        done->setAccessibleName(QStringLiteral("Done"));
        auto *open = new QPushButton(QStringLiteral("Open"));
        open->setAccessibleName(QStringLiteral("Open"));
        row->addWidget(done);
        row->addWidget(open);
        column->addLayout(row);
        QPointer<QWidget> guard(dialog);
        QObject::connect(done, &QPushButton::clicked, dialog, [guard] {
            if (Navigator *current = Navigator::instance(); current && guard)
                current->closeDialog(guard);
        });
        QObject::connect(open, &QPushButton::clicked, dialog, [guard, savedPath] {
            if (Navigator *current = Navigator::instance(); current && guard)
                current->closeDialog(guard);
            ExternalOpener::openLocalFile(savedPath);
        });
        navigator->openDialog(dialog, {}, QStringLiteral("EbookDownloadSuccess"));
    }

    void showFailure(const QString &description) override
    {
        ScaffoldMessenger *messenger = scaffoldMessengerKey.currentState();
        if (!messenger)
            return;
        SnackBarSpec details;
        details.text = QStringLiteral("Download Failed\n") + description;
        details.background = QColor(0xFFD32F2F);
        details.textColor = Qt::white;
        messenger->hideCurrentSnackBar();
        messenger->showSnackBar(details);
    }

private:
    QPointer<QWidget> m_progress;
};

} // namespace

std::shared_ptr<EbookDownloadPresenter> makeEbookDownloadDialogs()
{
    return std::make_shared<EbookDownloadDialogs>();
}
