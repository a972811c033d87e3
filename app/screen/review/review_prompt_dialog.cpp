#include "app/screen/review/review_prompt_dialog.h"

#include "app/screen/review/write_review_screen.h"
#include "platform/async/timeout.h"
#include "platform/navigation/navigator.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <chrono>
#include <memory>

namespace {

// A question nobody answers for a day is given up (the prompt was already counted).
constexpr std::chrono::hours kDialogWaitLimit { 24 };

} // namespace

QString ReviewPromptDialog::displayName(const QString &type, const QString &title)
{
    const QString name = title.trimmed();
    if (!name.isEmpty())
        return name;
    const bool videoCourse = type.toLower().contains(QLatin1String("video"));
    return QStringLiteral("this ") + (videoCourse ? QStringLiteral("course") : QStringLiteral("test series"));
}

ReviewPromptDialog::ReviewPromptDialog(const QString &type, const QString &title, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("reviewPromptDialog"));
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral("#reviewPromptDialog { background: white; border-radius: 22px; }"));
    setMaximumWidth(480);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(22, 22, 22, 22);
    column->setSpacing(0);

    auto *top = new QHBoxLayout;
    auto *star = new QLabel(QStringLiteral("★"));
    star->setTextFormat(Qt::PlainText);
    star->setFixedSize(48, 48);
    star->setAlignment(Qt::AlignCenter);
    star->setStyleSheet(QStringLiteral("background: #FFF6C7; border-radius: 16px; color: #F59E0B; font-size: 30px;"));
    star->setAccessibleName(QStringLiteral("Star"));
    top->addWidget(star);
    top->addSpacing(14);
    const QString heading = QStringLiteral("How was ") + displayName(type, title) + QLatin1Char('?');
    auto *headingLabel = new QLabel(heading);
    // The title is the backend's text: shown as written, never as rich text that could name a file.
    headingLabel->setTextFormat(Qt::PlainText);
    headingLabel->setWordWrap(true);
    headingLabel->setStyleSheet(QStringLiteral("color: #111827; font-size: 18px; font-weight: 800;"));
    headingLabel->setAccessibleName(heading);
    top->addWidget(headingLabel, 1);
    column->addLayout(top);
    column->addSpacing(14);

    const QString body = QStringLiteral(
        "Your feedback helps other students choose better and helps us improve the learning experience.");
    auto *bodyLabel = new QLabel(body);
    bodyLabel->setTextFormat(Qt::PlainText);
    bodyLabel->setWordWrap(true);
    bodyLabel->setStyleSheet(QStringLiteral("color: #546E7A; font-size: 13.5px; font-weight: 500;"));
    bodyLabel->setAccessibleName(body);
    column->addWidget(bodyLabel);
    column->addSpacing(20);

    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(12);
    auto *later = new QPushButton(QStringLiteral("Later"));
    later->setMinimumHeight(46);
    later->setStyleSheet(
        QStringLiteral("QPushButton { border: 1px solid #E0E0E0; border-radius: 13px; background: white; }"));
    later->setAccessibleName(QStringLiteral("Later"));
    auto *write = new QPushButton(QStringLiteral("Write Review"));
    write->setMinimumHeight(46);
    write->setStyleSheet(QStringLiteral(
        "QPushButton { background: #F8D82F; color: black; font-weight: 800; border: none; border-radius: 13px; }"));
    write->setAccessibleName(QStringLiteral("Write Review"));
    buttons->addWidget(later, 1);
    buttons->addWidget(write, 1);
    column->addLayout(buttons);

    connect(later, &QPushButton::clicked, this, [this] { emit finished(false); });
    connect(write, &QPushButton::clicked, this, [this] { emit finished(true); });
}

QCoro::Task<std::optional<bool>> runReviewPromptDialog(QString type, QString title)
{
    Navigator *navigator = Navigator::instance();
    if (!navigator)
        co_return std::nullopt;
    QPointer<ReviewPromptDialog> dialog = new ReviewPromptDialog(type, title);
    DialogOptions options;
    options.barrierDismissible = true;
    options.barrierColor = QColor(0, 0, 0, 148); // black at 58 %
    // The answer, or none when the dialog went away another way (a click outside).
    auto answer = std::make_shared<std::optional<bool>>();
    QObject::connect(dialog, &ReviewPromptDialog::finished, dialog, [answer, dialog](bool writeReview) {
        *answer = writeReview;
        if (Navigator *current = Navigator::instance())
            current->closeDialog(dialog);
    });
    const int route = navigator->openDialog(dialog, options, QStringLiteral("ReviewPromptDialog"));
    // Ends when the dialog's route goes: by a button, a click outside or a change of the whole stack.
    // The route's own result is awaited, not the navigator's signal: a stack replaced at once reports
    // several routes in a row, and a signal wait given up after the first still hears the next.
    auto closing = navigator->result(route);
    auto limited = withTimeout(std::move(closing), kDialogWaitLimit);
    co_await std::move(limited);
    co_return *answer;
}

void openWriteReviewScreen(qint64 refId, QString type)
{
    if (Navigator *navigator = Navigator::instance())
        navigator->push(new WriteReviewScreen(refId, type), QStringLiteral("WriteReviewScreen"));
}
