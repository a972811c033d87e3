#pragma once

#include "app/widget/kit/rich_text_view.h"

#include <functional>

// Backend HTML (questions, options, instructions) as rich text: no scripts, nothing fetched but
// pictures over http or https through the kit's image loader, links handed on only when they are
// http or https. The view grows to its content's height.
class DesktopHtmlView : public KitRichTextView
{
    Q_OBJECT
public:
    // css: the default style sheet of the document; onLink: where permitted links go (the external
    // opener when empty).
    explicit DesktopHtmlView(const QString &html, const QString &css, std::function<void(const QUrl &)> onLink = {},
        QWidget *parent = nullptr);
};
