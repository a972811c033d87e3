#include "app/screen/freevideocourses/free_details_courses.h"

#include "app/controller/allcoursesvideocontroller/getvideocoursescontroller.h"
#include "app/screen/common/phone_pages.h"
#include "app/screen/freevideocourses/free_subject_data.h"
#include "app/screen/common/home_style.h"
#include "app/screen/paid_courses/catalogue_frame.h"
#include "app/screen/paid_courses/learn_widgets.h"
#include "app/screen/paid_courses/learn_widgets_catalogue.h"
#include "app/screen/paid_courses/learn_widgets_tap.h"
#include "app/theme/app_color.h"
#include "app/theme/phone_palette.h"
#include "app/widget/curriculum_notice.h"
#include "app/widget/kit/label.h"
#include "app/widget/lazy_column.h"
#include "app/widget/load_failed_state.h"
#include "platform/state/controller_registry.h"

#include <QHBoxLayout>
#include <QPointer>
#include <QRegularExpression>
#include <QVBoxLayout>

#include <cmath>

namespace {

int sc(double value)
{
    return int(std::lround(value * learnScale()));
}

KitLabel *wrapped(const QString &text, const KitTextStyle &style)
{
    auto *label = new KitLabel(text, style);
    label->setMaxLines(100);
    label->setAccessibleName(text);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    label->setSizePolicy(policy);
    return label;
}

} // namespace

FreeDetailsCourses::FreeDetailsCourses(const PackageDetailsInputs &inputs, QWidget *parent)
    : CatalogueFrame(parent)
    , m_inputs(inputs)
    , m_controller(ControllerRegistry::instance().find<GetVideoCoursesController>())
{
    setAccessibleName(QStringLiteral("Course details"));
    setAppBar(new LearnAppBar(QStringLiteral("Course details")));
    connect(m_controller, &Controller::changed, this, &FreeDetailsCourses::_render);
    m_controller->fetchVideoCategoryList(inputs.id);
    _render();
}

QString FreeDetailsCourses::cleanHtmlText(const std::optional<QString> &text)
{
    if (!text)
        return QString();
    static const QRegularExpression tag(QStringLiteral("<[^>]*>"));
    QString out = *text;
    out.remove(tag);
    out.replace(QStringLiteral("&amp;"), QStringLiteral("&"));
    out.remove(QStringLiteral("\r\n\t"));
    out.replace(QStringLiteral("&nbsp;"), QStringLiteral(" "));
    return out.trimmed();
}

QStringList FreeDetailsCourses::parseHtmlBullets(const QString &html)
{
    static const QRegularExpression item(
        QStringLiteral("<li>(.*?)</li>"), QRegularExpression::DotMatchesEverythingOption);
    QStringList bullets;
    auto it = item.globalMatch(html);
    while (it.hasNext()) {
        const QString text = cleanHtmlText(it.next().captured(1));
        if (!text.isEmpty())
            bullets.append(text);
    }
    return bullets;
}

void FreeDetailsCourses::setOverviewShown(bool shown)
{
    m_overview = shown;
    _render();
}

void FreeDetailsCourses::_render()
{
    if (m_controller->isLoading) {
        setBody(CatalogueParts::centredSpinner());
        return;
    }
    const QString key = QStringLiteral("video:%1").arg(m_inputs.id);
    const bool ours = m_controller->paidSubjectsOf == key;
    // A failed load is said as such, never as "No Courses Data Found".
    if (m_controller->paidSubjectsFailure && m_controller->paidSubjectsFailureOf == key) {
        QPointer<FreeDetailsCourses> self(this);
        setBody(LoadFailedState::asBody(QStringLiteral("Could not load the course"), *m_controller->paidSubjectsFailure,
            afterClick(this, [self] {
                if (self)
                    self->m_controller->fetchVideoCategoryList(self->m_inputs.id);
            })));
        return;
    }
    if (!ours || m_controller->paidSubjects.isEmpty()) {
        setBody(CatalogueParts::centredText(QStringLiteral("No Courses Data Found"), PhonePalette::messageGrey));
        return;
    }
    auto *body = new QWidget;
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(0, sc(12), 0, 0);
    column->setSpacing(sc(12));
    auto *toggle = new QWidget;
    auto *toggleRow = new QHBoxLayout(toggle);
    toggleRow->setContentsMargins(sc(14), 0, sc(14), 0);
    toggleRow->addWidget(_buildToggleButtons());
    column->addWidget(toggle);
    column->addWidget(m_overview ? _buildDetailsView() : _buildContentView(), 1);
    setBody(body);
}

QWidget *FreeDetailsCourses::_buildToggleButtons()
{
    return new LearnSegment({ QStringLiteral("Overview"), QStringLiteral("Content") }, m_overview ? 0 : 1,
        [this](int index) { setOverviewShown(index == 0); });
}

QWidget *FreeDetailsCourses::_buildDetailsView()
{
    auto *page = new RefreshList({});
    page->setObjectName(QStringLiteral("freeOverview"));
    page->setMargins(0, 0, 0, sc(24));
    page->setSpacing(sc(10));
    LearnCourseHeader::Inputs header;
    header.image = m_inputs.image.value_or(QString());
    header.title = m_inputs.title.value_or(QString());
    header.kindLabel = QStringLiteral("Free course");
    header.chips = { learnCountChip(LearnCount::videos, int(m_inputs.videoCount.value_or(0))) };
    page->addItem(DetailsParts::column({ new LearnCourseHeader(header) }, 0, QMargins(sc(14), 0, sc(14), 0)));
    auto *about = new QWidget;
    auto *aboutColumn = new QVBoxLayout(about);
    aboutColumn->setContentsMargins(sc(14), 0, sc(14), 0);
    aboutColumn->setSpacing(sc(8));
    aboutColumn->addWidget(wrapped(QStringLiteral("About this course"),
        homeFont(800, AppColor::textPrimaryColor(), 15 * learnScale())));
    if (!m_inputs.shortDesc.value_or(QString()).trimmed().isEmpty())
        aboutColumn->addWidget(wrapped(cleanHtmlText(m_inputs.shortDesc),
            homeFont(400, AppColor::textSecondaryColor(), 13 * learnScale(), 1.6)));
    const QStringList bullets = parseHtmlBullets(m_inputs.desc.value_or(QString()));
    if (!bullets.isEmpty()) {
        aboutColumn->addSpacing(sc(6));
        aboutColumn->addWidget(wrapped(QStringLiteral("What you will get"),
            homeFont(700, AppColor::textPrimaryColor(), 13.5 * learnScale())));
        QColor ink = AppColor::textPrimaryColor();
        ink.setAlphaF(0.72);
        for (const QString &bullet : bullets) {
            auto *row = new QWidget;
            auto *line = new QHBoxLayout(row);
            line->setContentsMargins(0, 0, 0, 0);
            line->setSpacing(sc(8));
            line->addWidget(LearnParts::glyph(IconName::checkCircle, sc(18), sc(16), LearnColors::green), 0, Qt::AlignTop);
            line->addWidget(wrapped(bullet, homeFont(400, ink, 13 * learnScale(), 1.5)), 1);
            aboutColumn->addWidget(row);
        }
    }
    page->addItem(about);
    page->addStretch();
    return page;
}

QWidget *FreeDetailsCourses::_buildContentView()
{
    auto *page = new RefreshList({});
    page->setObjectName(QStringLiteral("freeContent"));
    page->setMargins(sc(14), 0, sc(14), sc(24));
    page->setSpacing(sc(9));
    // Only the cards near the view are made: a course can hold hundreds of subjects.
    QList<CategoryWiseData> active;
    for (const CategoryWiseData &subject : m_controller->paidSubjects) {
        if (subject.status == QLatin1String("active"))
            active.append(subject);
    }
    const qint64 packageId = m_inputs.id;
    const QString packageTitle = m_inputs.title.value_or(QString());
    auto *cards = new LazyColumn(
        [active, packageId, packageTitle](int index) -> QWidget * {
            if (index >= active.size())
                return nullptr;
            const CategoryWiseData &subject = active.at(index);
            LearnSubjectCard::Inputs card;
            card.index = index;
            card.title = subject.title.value_or(QString());
            card.videoCount = int(subject.total_video.value_or(0));
            card.pdfCount = int(subject.total_pdf.value_or(0));
            card.free = true;
            if (!subject.notice.value_or(QString()).trimmed().isEmpty())
                card.notice = new CurriculumNotice(*subject.notice, subject.notice_color.value_or(QString()));
            const qint64 topicId = subject.id.value_or(0);
            const QString title = subject.title.value_or(QString());
            card.onTap = [topicId, title, packageId, packageTitle] {
                PhonePages::push(
                    new FreeSubjectData(topicId, packageId, title, packageTitle), QStringLiteral("FreeSubjectData"));
            };
            return new LearnSubjectCard(card);
        },
        sc(9), sc(96));
    cards->setObjectName(QStringLiteral("freeSubjectCards"));
    cards->reset(int(active.size()));
    page->addItem(cards);
    page->addStretch();
    return page;
}
