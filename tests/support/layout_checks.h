#pragma once

#include "app/widget/kit/rich_text_view.h"

#include <QImage>
#include <QList>
#include <QSize>
#include <QStringList>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextFragment>
#include <QTextImageFormat>
#include <QUrl>

#include <functional>

class QWidget;

// Checks of a window as a student sees it at a size: texts cut with an ellipsis, parts reaching past
// the box they stand in, buttons a screen reader announces without a name. Each finding is one line
// that names the widget, so a failure says what to look at.
namespace LayoutChecks {

// The window sizes of the desktop layout: its least, the one it opens at, and a large screen.
QList<QSize> desktopWindowSizes();
// "1024x640".
QString sizeName(const QSize &size);
// Runs the event loop until no shown widget below root moves or resizes between two passes (a new
// window size reaches nested layouts over several passes); false when it is still moving after
// timeoutMs.
bool settle(const QWidget *root, int timeoutMs = 5000);
// For a picture: settle, then until every animation below root that comes to an end (a page fading
// in, a button easing to its new look) has ended, then settle again. Endless ones (spinners) go on.
bool settleForPicture(const QWidget *root, int timeoutMs = 5000);
// For a picture of something that arrives (a list loaded, pictures in): settles for a picture until
// arrived() holds on the settled window, since a page put in place shows a turn later, and only then
// shows its spinner. False when that does not come within timeoutMs.
bool settleForPictureOnceArrived(const QWidget *root, const std::function<bool()> &arrived, int timeoutMs = 5000);
// Every web picture that a shown rich-text view of type View below root names has arrived in its
// document (until then the view answers a 1 x 1 stand-in). A picture that fails never arrives: for
// views that fetch web pictures, on pages whose pictures are all served.
template <typename View>
bool webPicturesShown(const QWidget *root)
{
    for (const View *view : root->template findChildren<View *>()) {
        if (!view->isVisible())
            continue;
        const QTextDocument *document = view->document();
        for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
            for (auto it = block.begin(); !it.atEnd(); ++it) {
                const QTextCharFormat format = it.fragment().charFormat();
                const QUrl name(format.isImageFormat() ? format.toImageFormat().name() : QString());
                if (KitRichTextView::isWebAddress(name)
                    && document->resource(QTextDocument::ImageResource, name).value<QImage>().width() <= 1)
                    return false;
            }
        }
    }
    return true;
}
// A spinner is shown below root: a list or page is still loading.
bool spinnerShown(const QWidget *root);

// Shown texts below root (kit labels and figure lines) that end in an ellipsis; texts in mayBeCut are
// ones the design cuts on purpose.
QStringList cutTexts(const QWidget *root, const QStringList &mayBeCut = {});
// Shown parts whose rectangle does not lie inside box's.
QStringList partsOutside(const QWidget *box, const QList<QWidget *> &parts);
// Shown texts below root that a part laid out beside them covers (a label over its icon), one line per
// pair.
QStringList overlappingTexts(const QWidget *root);
// Shown texts, buttons and fields below root that reach past root's left or right side, apart from
// those in strips that scroll sideways.
QStringList partsPastSides(const QWidget *root);
// Shown buttons below root (enabled or not) whose accessible name is empty.
QStringList unnamedButtons(const QWidget *root);

} // namespace LayoutChecks
