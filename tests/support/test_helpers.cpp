/*
 * Reads widgets, pictures and files back so that tests can check them. Both text searches take a
 * widget's text from widgetText() and walk the descendants of the root, not the root itself. The
 * picture helpers encode images as PNG or look for dark pixels in a grab, and PlantedLink makes a
 * link into its own temporary folder and later checks that folder.
 */
#include "test_helpers.h"

#include <algorithm>
#include <cmath>

#include <QAbstractButton>
#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QLinearGradient>
#include <QPainter>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextEdit>
#include <QTextLayout>
#include <QAbstractTextDocumentLayout>

namespace {

QString widgetText(const QWidget *widget)
{
    if (auto *label = qobject_cast<const QLabel *>(widget))
        return label->text();
    if (auto *button = qobject_cast<const QAbstractButton *>(widget))
        return button->text();
    if (auto *edit = qobject_cast<const QLineEdit *>(widget))
        return edit->text();
    // Other widgets, a QTextEdit among them, answer with their accessible name, so their content
    // is not found by the searches.
    return widget->accessibleName();
}

} // namespace

QStringList visibleTexts(const QWidget *root)
{
    QStringList texts;
    if (!root)
        return texts;
    const auto children = root->findChildren<QWidget *>();
    for (const QWidget *child : children) {
        // Visibility is judged relative to root, so a page that has not been shown itself can
        // still be searched.
        if (!child->isVisibleTo(root))
            continue;
        const QString text = widgetText(child);
        if (!text.isEmpty())
            texts << text;
    }
    return texts;
}

QWidget *findByText(const QWidget *root, const QString &text)
{
    if (!root)
        return nullptr;
    const auto children = root->findChildren<QWidget *>();
    for (QWidget *child : children) {
        // A button reading "OK" with the accessible name "Confirm" is found by either, while
        // visibleTexts() lists just "OK".
        if (child->isVisibleTo(root) && (widgetText(child) == text || child->accessibleName() == text))
            return child;
    }
    return nullptr;
}

QString grabFolder()
{
    const QString folder = qEnvironmentVariable("KESTOVAR_GRAB_DIR");
    if (!folder.isEmpty())
        QDir().mkpath(folder);
    return folder;
}

QByteArray gradientPng(const QSize &size, const QColor &from, const QColor &to)
{
    QImage image(size, QImage::Format_RGB32);
    QPainter painter(&image);
    QLinearGradient gradient(0, 0, size.width(), size.height());
    gradient.setColorAt(0, from);
    gradient.setColorAt(1, to);
    painter.fillRect(image.rect(), gradient);
    painter.end();
    return pngBytes(image);
}

QByteArray pngBytes(const QImage &image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

namespace {
const QByteArray kOutsideBytes("outside the folder");
} // namespace

PlantedLink::PlantedLink(const QString &at, bool dangling)
    : m_target(m_outside.filePath(QStringLiteral("target")))
    , m_dangling(dangling)
{
    // A target that cannot be written in full leaves m_planted false, so check isPlanted() before
    // relying on the link.
    if (!dangling) {
        QFile target(m_target);
        if (!target.open(QIODevice::WriteOnly) || target.write(kOutsideBytes) != kOutsideBytes.size())
            return;
    }
    QDir().mkpath(QFileInfo(at).absolutePath());
    m_planted = QFile::link(m_target, at);
}

bool PlantedLink::outsideUnchanged() const
{
    // A write through the dangling link would create the target, so here its mere existence means
    // a change.
    if (m_dangling)
        return !QFileInfo::exists(m_target) && QDir(m_outside.path()).isEmpty();
    QFile target(m_target);
    // The count of one is the target itself; a file left beside it fails the check even when the
    // target's bytes are the same.
    return target.open(QIODevice::ReadOnly) && target.readAll() == kOutsideBytes
        && QDir(m_outside.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden).size() == 1;
}

int linesWithoutInk(QTextEdit *view)
{
    // From the window, so the parents' backgrounds and clipping count as they do on screen.
    QWidget *window = view->window();
    const QImage image = window->grab(QRect(view->mapTo(window, QPoint(0, 0)), view->size())).toImage();
    QTextDocument *document = view->document();
    const int scrolled = view->verticalScrollBar()->value();
    int missing = 0;
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
        QTextLayout *layout = block.layout();
        // Line rectangles are relative to their block, so the block's origin moves them into
        // document coordinates.
        const QPointF origin = document->documentLayout()->blockBoundingRect(block).topLeft();
        for (int i = 0; i < layout->lineCount(); ++i) {
            const QRectF line = layout->lineAt(i).rect().translated(origin);
            if (line.width() <= 0 || layout->lineAt(i).textLength() == 0)
                continue;
            // Document to view: a line at 500 with the view scrolled by 480 lies at 20 in the
            // viewport, plus the viewport's own offset inside the view.
            const QPoint top = view->viewport()->mapTo(view, QPoint(0, int(line.top()) - scrolled));
            // Rows are clamped to the grab, so a line scrolled wholly out of view has none left to
            // scan and counts as missing.
            const int from = std::max(0, top.y());
            const int to = std::min(image.height(), top.y() + int(std::ceil(line.height())));
            bool inked = false;
            for (int y = from; y < to && !inked; ++y) {
                // One pixel darker than mid-grey anywhere across the width is enough, which suits
                // dark text on a light ground.
                for (int x = 0; x < image.width() && !inked; ++x)
                    inked = qGray(image.pixel(x, y)) < 128;
            }
            missing += inked ? 0 : 1;
        }
    }
    return missing;
}
