#include "app/screen/ebook/ebook_download_dialogs.h"

#include "app/screen/common/phone_pages.h"
#include "app/screen/paid_courses/learn_widgets.h"
#include "app/theme/phone_palette.h"
#include "app/widget/notices.h"
#include "app/widget/progress_text.h"
#include "platform/navigation/navigator.h"

#include <utility>

namespace {

// The dialogs of the root view, drawn with the phone kit like the lesson PDF save; without a root
// view (no navigator) nothing is shown.
class EbookDownloadDialogs : public EbookDownloadPresenter
{
public:
    void showProgress() override
    {
        if (!Navigator::instance())
            return;
        ::showProgress(QStringLiteral("Downloading PDF..."));
        m_progressOpen = true;
    }

    void closeProgress() override
    {
        if (std::exchange(m_progressOpen, false))
            ::closeProgress();
    }

    void showSuccess(const QString &savedPath) override { showPdfSavedDialog(savedPath); }

    void showFailure(const QString &description) override
    {
        phoneSnack(QStringLiteral("Download Failed\n") + description,
            { .background = PhonePalette::failure, .textColor = Qt::white });
    }

private:
    bool m_progressOpen = false;
};

} // namespace

std::shared_ptr<EbookDownloadPresenter> makeEbookDownloadDialogs()
{
    return std::make_shared<EbookDownloadDialogs>();
}
