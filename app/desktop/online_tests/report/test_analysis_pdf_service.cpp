/*
 * Builds the PDF analysis of a test attempt and returns the path of the written file. generate
 * checks the fonts, collects the questions and the attempt's figures in one ReportInputs, and
 * downloads the pictures the questions refer to. A worker then decodes them, turns Tamil texts
 * into images, renders the document and writes it to the temporary folder. The small static
 * functions hold the rules for language choice, answer status, time, score and naming. Missing
 * fonts, a missing folder or a failed write end in an exception, while a picture that cannot be
 * fetched or decoded is left out.
 */
#include "test_analysis_pdf_service.h"

#include "app/desktop/online_tests/desktop_test_texts.h"
#include "app/desktop/online_tests/report/report_canvas.h"
#include "app/restapi/application_network.h"
#include "app/restapi/http_exchange.h"
#include "app/theme/app_fonts.h"
#include "platform/async/clock.h"
#include "platform/async/off_thread.h"
#include "platform/storage/atomic_file.h"
#include "platform/storage/standard_folders.h"

#include <QBuffer>
#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QFontDatabase>
#include <QImageReader>
#include <QNetworkAccessManager>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QPointer>
#include <QTextLayout>
#include <QUrl>


#include <cmath>
#include <stdexcept>

namespace {

// Images are drawn 200 points wide; three pixels a point keeps them sharp in print.
constexpr int kImagePixelWidth = 600;

// The QPointer becomes null by itself if the manager is destroyed, so the static never keeps a
// dangling address.
QNetworkAccessManager &imageNetwork()
{
    static QPointer<QNetworkAccessManager> manager;
    return applicationNetwork(manager);
}

// Gives answers one form for comparing: " B " and "b" are equal, and a missing value becomes empty
// text.
QString trimmedLower(const std::optional<QString> &value)
{
    return value.value_or(QString()).trimmed().toLower();
}

// Decodes a downloaded body no wider than the width it is drawn at; null when it is no image.
QImage decodeImage(const QByteArray &bytes)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setAutoTransform(true);
    const QSize size = reader.size();
    // Scaling during the read avoids holding the full-size picture: 1200 by 800 is read as 600 by
    // 400. A very flat one, 3000 by 2, would come to height 0 in integer division, hence the
    // minimum of 1.
    if (size.isValid() && size.width() > kImagePixelWidth)
        reader.setScaledSize(QSize(kImagePixelWidth, qMax(1, size.height() * kImagePixelWidth / size.width())));
    QImage image = reader.read();
    if (image.isNull())
        return {};
    // Still needed when the format could not tell its size beforehand, or when the automatic
    // rotation swapped width and height after the scaled read.
    if (image.width() > kImagePixelWidth)
        image = image.scaledToWidth(kImagePixelWidth, Qt::SmoothTransformation);
    return image;
}

const char *const kFontFiles[] = { "assets/fonts/Inter_400Regular.ttf", "assets/fonts/Inter_700Bold.ttf",
    "assets/fonts/NotoSansTamil_400Regular.ttf", "assets/fonts/NotoSansTamil_700Bold.ttf" };

// The four report fonts must be there; the app's font loader registers them.
void ensureFonts()
{
    AppFonts::load();
    for (const char *file : kFontFiles) {
        const QString path = assetPath(QString::fromLatin1(file));
        if (!QFileInfo(path).isReadable())
            throw std::runtime_error(QStringLiteral("The report font %1 could not be loaded.")
                                         .arg(QFileInfo(path).fileName())
                                         .toStdString());
    }
    // A readable file can still fail to register, so the family names are checked too. The
    // database lists application fonts only once they are loaded, which is why AppFonts::load
    // comes first.
    const QStringList families = QFontDatabase::families();
    for (const QString &family : { QStringLiteral("Inter"), QStringLiteral("Noto Sans Tamil") }) {
        if (!families.contains(family))
            throw std::runtime_error(
                QStringLiteral("The report font %1 could not be loaded.").arg(family).toStdString());
    }
}

// The Tamil question and option texts, drawn into images before layout, one after another.
void rasterizeTamil(ReportInputs &inputs)
{
    // In the order of the option arrays below. The letters are also the keys of optionImages and
    // must stay lower case to match what trimmedLower returns.
    static const QString letters[]
        = { QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c"), QStringLiteral("d") };
    for (int i = 0; i < inputs.questions.size(); ++i) {
        const AllQuestionList &q = inputs.questions.at(i);
        const QString question = TestAnalysisPdfService::_stripHtml(
            TestAnalysisPdfService::_pickLang(q.question_english, q.question_hindi, inputs.language));
        if (TestAnalysisPdfService::containsTamil(question)) {
            const QImage image = TestAnalysisPdfService::_rasterizeText(question, true, QColor(0x0F172A), 10, 513);
            // Keyed by the question's index, so the list must not be reordered between here and
            // the rendering.
            if (!image.isNull())
                inputs.questionImages.insert(i, image);
        }
        const QString correct = trimmedLower(q.hindi_ans);
        const QString chosen = trimmedLower(q.user_selected_ans);
        const std::optional<QString> english[]
            = { q.option_english_a, q.option_english_b, q.option_english_c, q.option_english_d };
        const std::optional<QString> tamil[]
            = { q.option_hindi_a, q.option_hindi_b, q.option_hindi_c, q.option_hindi_d };
        QMap<QString, QImage> options;
        for (int o = 0; o < 4; ++o) {
            const QString text = TestAnalysisPdfService::_stripHtml(
                TestAnalysisPdfService::_pickLang(english[o], tamil[o], inputs.language));
            if (!TestAnalysisPdfService::containsTamil(text))
                continue;
            QString suffix;
            QColor color(0x475569);
            bool bold = false;
            // The correct option is tested first, so a right choice by the student is marked as
            // the correct answer and not also as theirs.
            if (letters[o] == correct) {
                suffix = QStringLiteral("  (correct answer)");
                color = QColor(0x15803D);
                bold = true;
            } else if (letters[o] == chosen) {
                suffix = QStringLiteral("  (your answer)");
                color = QColor(0xB91C1C);
                bold = true;
            }
            const QImage image = TestAnalysisPdfService::_rasterizeText(text + suffix, bold, color, 9, 480);
            if (!image.isNull())
                options.insert(letters[o], image);
        }
        // Questions without a Tamil option get no entry at all.
        if (!options.isEmpty())
            inputs.optionImages.insert(i, options);
    }
}

} // namespace

// Nothing is added between rows, so any gap has to be part of a row's own height.
qreal ReportBlock::height() const
{
    qreal sum = padTop + padBottom;
    for (const Row &row : rows)
        sum += row.height;
    return sum;
}

// A blank primary counts as missing. The fallback is returned as it is, even when blank.
QString TestAnalysisPdfService::_pick(const std::optional<QString> &primary, const std::optional<QString> &fallback)
{
    if (primary && !primary->trimmed().isEmpty())
        return *primary;
    if (fallback)
        return *fallback;
    return {};
}

// Exactly "tamil" puts the Tamil text first; any other value puts English first. Either way the
// other language fills in for a blank text.
QString TestAnalysisPdfService::_pickLang(
    const std::optional<QString> &english, const std::optional<QString> &tamil, const QString &language)
{
    if (language == QLatin1String("tamil"))
        return _pick(tamil, english);
    return _pick(english, tamil);
}

// Tags go before entities are decoded. The other way round, "x &lt; 5 and y &gt; 3" would become
// "x < 5 and y > 3", and everything between the signs would be removed as a tag. Each tag leaves a
// space so that "a<br>b" reads "a b", and the last step merges the runs of spaces.
QString TestAnalysisPdfService::_stripHtml(const QString &text)
{
    static const QRegularExpression tags(QStringLiteral("<[^>]*>"));
    static const QRegularExpression spaces(QStringLiteral("\\s+"));
    QString out = text;
    out.replace(tags, QStringLiteral(" "));
    // The same entities, escaped up to three times, as the attempt and solution texts decode.
    out = DesktopTestTexts::decodeInstructionHtml(out);
    out.replace(spaces, QStringLiteral(" "));
    return out.trimmed();
}

// The first capture group holds the address from src, in single or double quotes.
const QRegularExpression &TestAnalysisPdfService::_imgRegex()
{
    static const QRegularExpression pattern(
        QStringLiteral("<img[^>]+src\\s*=\\s*['\"]([^'\"]+)['\"]"), QRegularExpression::CaseInsensitiveOption);
    return pattern;
}

// The range is the Tamil block of Unicode; a single character from it is enough for containsTamil.
const QRegularExpression &TestAnalysisPdfService::_tamilRegex()
{
    static const QRegularExpression pattern(QStringLiteral("[\\x{0B80}-\\x{0BFF}]"));
    return pattern;
}

bool TestAnalysisPdfService::containsTamil(const QString &text)
{
    return _tamilRegex().match(text).hasMatch();
}

QStringList TestAnalysisPdfService::_extractImageUrls(
    const std::optional<QString> &english, const std::optional<QString> &tamil)
{
    QStringList urls;
    for (const std::optional<QString> &text : { english, tamil }) {
        if (!text || text->isEmpty())
            continue;
        auto matches = _imgRegex().globalMatch(*text);
        while (matches.hasNext()) {
            const QString url = matches.next().captured(1);
            // Relative paths and embedded data are dropped here. This is just a prefix test;
            // _downloadImages checks the scheme and host properly.
            if (url.startsWith(QLatin1String("http")))
                urls.append(url);
        }
    }
    return urls;
}

// The set is passed by value because the coroutine still needs it after suspending. The result
// holds successful downloads only, so callers must expect addresses to be absent.
QCoro::Task<QHash<QString, QByteArray>> TestAnalysisPdfService::_downloadImages(QSet<QString> urls)
{
    QHash<QString, QByteArray> bodies;
    // Every fetch starts now with the same limit, so the whole phase ends by the one deadline.
    std::vector<std::pair<QString, QCoro::Task<HttpResult>>> running;
    for (const QString &address : urls) {
        const QUrl url(address, QUrl::StrictMode);
        const QString scheme = url.scheme().toLower();
        if (!url.isValid() || url.host().isEmpty()
            || (scheme != QLatin1String("http") && scheme != QLatin1String("https")))
            continue;
        QNetworkRequest request(url);
        // Follows redirects, but not from https down to http.
        request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
        running.emplace_back(address, sendHttp(imageNetwork(), request, "GET", {}, kImageDeadline, kMaxImageBytes));
    }
    // Waiting in turn does not make the downloads sequential, as they are already running. Bodies
    // are stored under the address exactly as it stood in the question, which is the key later
    // used for urlImages.
    for (auto &[address, task] : running) {
        const HttpResult result = co_await std::move(task);
        if (result.arrived && result.status == 200 && !result.bodyTooLarge && !result.body.isEmpty())
            bodies.insert(address, result.body);
    }
    co_return bodies;
}

// Draws wrapped text on white at three pixels a point; size and width are in points. A size of 9
// gives a 27-pixel font and a width of 480 gives 1440 pixels. It paints on a QImage, which Qt
// allows outside the GUI thread, where generate runs it. Blank text gives a null image.
QImage TestAnalysisPdfService::_rasterizeText(
    const QString &text, bool bold, const QColor &color, qreal size, qreal width)
{
    if (text.trimmed().isEmpty())
        return {};
    QFont font;
    font.setFamilies({ QStringLiteral("Poppins"), QStringLiteral("Noto Sans Tamil") });
    font.setPixelSize(qMax(1, qRound(3 * size)));
    font.setWeight(bold ? QFont::Bold : QFont::Normal);
    const qreal lineHeight = 1.35 * 3 * size;
    const qreal maxWidth = 3 * width;
    // Serves only as a device to measure against: the real image cannot be made before the layout
    // has given its height.
    QImage probe(1, 1, QImage::Format_RGB32);
    QTextLayout layout(text, font, &probe);
    QTextOption option(Qt::AlignLeft);
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    qreal y = 0;
    while (true) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(maxWidth);
        // Every line gets a slot of the same height and is centred in it, so lines with different
        // fonts stay evenly spaced. At size 9 the slot is 36.45 pixels.
        line.setPosition(QPointF(0, y + (lineHeight - line.height()) / 2));
        y += lineHeight;
    }
    layout.endLayout();
    const int w = int(std::ceil(maxWidth));
    const int h = int(std::ceil(y));
    if (w <= 0 || h <= 0)
        return {};
    QImage image(w, h, QImage::Format_RGB32);
    if (image.isNull())
        return {};
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setPen(QColor(color.red(), color.green(), color.blue()));
    layout.draw(&painter, QPointF(0, 0));
    painter.end();
    return image;
}

// Halves move away from zero: 2.5 gives 3 and -2.5 gives -3.
int TestAnalysisPdfService::roundHalfAway(double value)
{
    return int(std::round(value));
}

// Rounds to whole seconds before splitting, so the seconds part cannot show 60: 119.6 becomes 120
// and gives 2:00. Minutes are not padded.
QString TestAnalysisPdfService::_fmtTime(double seconds)
{
    const qint64 whole = qint64(std::round(seconds));
    const qint64 minutes = whole / 60;
    const qint64 rest = std::abs(whole % 60);
    return QStringLiteral("%1:%2").arg(minutes).arg(rest, 2, 10, QLatin1Char('0'));
}

// An answer counts only when the question is marked attended and a choice is present. A question
// whose correct answer is missing can therefore come out as wrong but not as correct.
QString TestAnalysisPdfService::statusOf(const AllQuestionList &question)
{
    const QString chosen = trimmedLower(question.user_selected_ans);
    if (question.attend != true || chosen.isEmpty())
        return QStringLiteral("skipped");
    return chosen == trimmedLower(question.hindi_ans) ? QStringLiteral("correct") : QStringLiteral("wrong");
}

double TestAnalysisPdfService::timeOf(const AllQuestionList &question)
{
    bool ok = false;
    const double value = question.time_taken.value_or(QStringLiteral("0")).trimmed().toDouble(&ok);
    return ok && std::isfinite(value) ? value : 0;
}

// Questions with a missing or blank subject are grouped together under one name.
QString TestAnalysisPdfService::sectionOf(const AllQuestionList &question)
{
    const QString name = question.subject_name.value_or(QString()).trimmed();
    return name.isEmpty() ? QStringLiteral("Other") : name;
}

// Marks less the penalty: "40" and "2.5" give 37.5. Without details or readable marks the number
// of correct answers stands in, and an unreadable penalty counts as 0.
double TestAnalysisPdfService::scoreOf(const std::optional<MyDetail> &myDetail, int correct)
{
    if (!myDetail)
        return correct;
    bool ok = false;
    const double marks = myDetail->marks.trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(marks))
        return correct;
    bool negativeOk = false;
    const double negative = myDetail->negative_mark.trimmed().toDouble(&negativeOk);
    return marks - (negativeOk && std::isfinite(negative) ? negative : 0);
}

// 38 gives "38" and 37.5 gives "37.50".
QString TestAnalysisPdfService::scoreText(double score)
{
    if (score == std::floor(score))
        return QString::number(qint64(score));
    return QString::number(score, 'f', 2);
}

// The month names are fixed in English, whatever the system's locale. The moment must be valid,
// because the month is used as an index.
QString TestAnalysisPdfService::dateText(const QDateTime &moment)
{
    static const char *const months[]
        = { "Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec" };
    const QDate date = moment.date();
    return QStringLiteral("%1 %2 %3")
        .arg(date.day())
        .arg(QString::fromLatin1(months[date.month() - 1]))
        .arg(date.year(), 4, 10, QLatin1Char('0'));
}

// Each run of characters other than ASCII letters and digits becomes one hyphen, and hyphens at
// the ends go: "Unit Test #3 (A)" gives "Unit-Test-3-A". The milliseconds keep reports of the same
// test apart.
QString TestAnalysisPdfService::fileName(const QString &title, qint64 testId, qint64 msSinceEpoch)
{
    static const QRegularExpression other(QStringLiteral("[^A-Za-z0-9]+"));
    static const QRegularExpression edges(QStringLiteral("^-+|-+$"));
    QString slug = title;
    slug.replace(other, QStringLiteral("-"));
    slug.remove(edges);
    // A title wholly in Tamil leaves nothing after the cleaning, so the test's id takes its place.
    if (slug.isEmpty())
        slug = QString::number(testId);
    return QStringLiteral("test-analysis-%1-%2.pdf").arg(slug).arg(msSinceEpoch);
}

// The limits belong to the higher level: 70 is Strong, 69.9 is Average and 40 is still Average.
QString TestAnalysisPdfService::levelOf(double percent)
{
    if (percent >= 70)
        return QStringLiteral("Strong");
    if (percent >= 40)
        return QStringLiteral("Average");
    return QStringLiteral("Weak");
}

// All arguments are values because the coroutine suspends during the download and the worker's
// run. Errors thrown in here reach the caller when it awaits the task.
QCoro::Task<QString> TestAnalysisPdfService::generate(QString language, SolutionModel solution, QString student,
    qint64 testId, QString title, std::optional<QString> totalMarks, std::optional<MyDetail> myDetail,
    std::optional<qint64> totalParticipants)
{
    ensureFonts();
    // Shared between this coroutine and the worker's lambda, so the data lives as long as either
    // needs it. It is completely filled before the worker starts and not touched here afterwards.
    auto inputs = std::make_shared<ReportInputs>();
    inputs->language = language;
    if (solution.data && solution.data->all_question_list)
        inputs->questions = *solution.data->all_question_list;
    inputs->student = student;
    inputs->testId = testId;
    inputs->title = title;
    inputs->totalMarks = totalMarks;
    inputs->myDetail = myDetail;
    inputs->totalParticipants = totalParticipants;

    // Member pointers pair the two languages of each option, so one loop can cover all four.
    static const std::optional<QString> AllQuestionList::*const optionPairs[][2] = {
        { &AllQuestionList::option_english_a, &AllQuestionList::option_hindi_a },
        { &AllQuestionList::option_english_b, &AllQuestionList::option_hindi_b },
        { &AllQuestionList::option_english_c, &AllQuestionList::option_hindi_c },
        { &AllQuestionList::option_english_d, &AllQuestionList::option_hindi_d },
    };
    // A set, so a picture used in several questions or in both languages is downloaded once.
    QSet<QString> urls;
    for (const AllQuestionList &q : std::as_const(inputs->questions)) {
        for (const QString &url : _extractImageUrls(q.question_english, q.question_hindi))
            urls.insert(url);
        for (const auto &pair : optionPairs) {
            for (const QString &url : _extractImageUrls(q.*pair[0], q.*pair[1]))
                urls.insert(url);
        }
    }
    QHash<QString, QByteArray> bodies;
    if (!urls.isEmpty()) {
        auto downloadImagesTask = _downloadImages(urls);
        bodies = co_await std::move(downloadImagesTask);
    }

    const QString folder = StandardFolders::temporary();
    // Checked before the worker is started, so no rendering is done for a file that has nowhere to
    // go.
    if (folder.isEmpty() || !QDir(folder).exists())
        throw std::runtime_error("The temporary folder could not be found.");

    // One reading of the clock names the file and dates the pages.
    inputs->moment = Clock::instance().now();
    // Decoding, the Tamil texts, layout and the file all happen on a worker: the window stays live.
    auto work = runOffThread([inputs, bodies = std::move(bodies), folder]() -> QString {
        // A body that is no picture is skipped and the report goes on without it.
        for (auto it = bodies.cbegin(); it != bodies.cend(); ++it) {
            const QImage image = decodeImage(it.value());
            if (!image.isNull())
                inputs->urlImages.insert(it.key(), image);
        }
        // Must come before renderDocument, which receives the finished images through the same
        // inputs.
        rasterizeTamil(*inputs);
        inputs->logo = QImage(assetPath(QStringLiteral("assets/images/logo.png")));
        const QByteArray pdf = renderDocument(*inputs);
        const QString path
            = QDir(folder).filePath(fileName(inputs->title, inputs->testId, inputs->moment.toMSecsSinceEpoch()));
        QString error;
        // The worker returns a single string, so a leading exclamation mark tells an error message
        // from a path.
        if (!writeFileAtomically(path, pdf, &error))
            return QStringLiteral("!") + error;
        return path;
    });
    const QString result = co_await std::move(work);
    // Turns the marked message back into an exception on the awaiting side, with the mark cut off.
    if (result.startsWith(QLatin1Char('!')))
        throw std::runtime_error(
            QStringLiteral("The report could not be written: %1").arg(result.mid(1)).toStdString());
    qDebug().noquote() << "[TestAnalysisPdf] written" << QFileInfo(result).fileName();
    co_return result;
}
