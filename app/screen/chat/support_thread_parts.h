#pragma once

#include "app/theme/phone_palette.h"

#include <QAbstractButton>
#include <QColor>
#include <QString>
#include <QWidget>

#include <functional>

// The red of the support and doubt threads' error bars.
inline const QColor kThreadErrorRed = PhonePalette::failure;

class HomeImage;
class QScrollArea;

// A tappable box around an attachment that opens its address in the browser.
class AttachmentBox : public QAbstractButton
{
    Q_OBJECT
public:
    AttachmentBox(QWidget *content, const QString &url, QWidget *parent = nullptr);
    QString url() const { return m_url; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_url;
};

// An image icon and a label: white on a translucent box in own bubbles, navy on the muted surface in
// the academy's.
QWidget *attachmentLabel(const QString &label, bool mine);

// A picture from an address, 210 wide, covering a box with corners rounded by 10; the fallback
// (made on demand) shows when it cannot be loaded.
QWidget *attachmentPicture(const QString &url, const std::function<QWidget *(const QString &)> &fallback);

// What one message of a thread shows: its text (links tappable) and, 8 below, its attachment: a
// picture when the kind or the address says so, else the fallback ("Attachment"; "Image" for a picture
// that cannot be loaded). Null when neither shows.
// Placeholder texts ("image", "[image]", "attachment") are hidden under an attachment.
QWidget *threadMessageContent(const QString &text, const QString &mediaUrl, const QString &kind, bool mine,
    const std::function<QWidget *(const QString &)> &fallback);

// A spinner in the brand navy in the middle of the free space.
QWidget *centredSpinner();

// A frameless vertical list of a thread's messages over the screen's own background.
QScrollArea *threadScrollArea(const QString &objectName, QWidget *content);
