#pragma once

#include "app/widget/kit/rich_text_view.h"

#include <QImage>
#include <QList>
#include <QPointer>
#include <QSizeF>
#include <QString>

// Solution HTML as the author wrote it: cleaned, colours and backgrounds kept, pictures drawn in their
// place inside the one view. Pictures come only from http and https addresses, fitted into a box;
// a tap on one, or on the zoom chip under it, opens the preview while `owner` is shown. No scripts;
// taps on the text go through to the widget below (an option tile).
class SolutionHtmlView : public KitRichTextView
{
    Q_OBJECT
public:
    enum class ImageState { loading, shown, failed };

    // box: the largest picture, in design units (scaled here); muted: the explanation's quieter style.
    SolutionHtmlView(const QString &html, QSizeF box, bool muted, QWidget *owner, QWidget *parent = nullptr);

    // The markup the document was given: each picture's address replaced by a local name.
    static QString _withImages(const QString &cleanHtml, QStringList *addresses, bool compact);
    QStringList imageAddresses() const { return m_addresses; }
    ImageState imageState(int index) const { return m_states.value(index, ImageState::failed); }
    // What a tap on a link of the view does: a picture's preview, or a web link handed on.
    void _activate(const QUrl &url);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;

private:
    void _load(int index);
    void _place(int index, const QImage &image, ImageState state);
    QImage _placeholder(bool failed) const;
    QImage _zoomChip(bool compact) const;

    QSizeF m_box;
    QPointer<QWidget> m_owner;
    QStringList m_addresses;
    QList<ImageState> m_states;
};
