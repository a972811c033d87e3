#include "platform/media/qtmedia/qt_media_playback.h"
#include "platform/media/qtmedia/qt_pdf_pages.h"

// The module's exported symbols: the loader resolves them by name.
extern "C" __attribute__((visibility("default"))) MediaPlayback *kestovar_media_create_playback(QObject *parent)
{
    return new QtMediaPlayback(parent);
}

extern "C" __attribute__((visibility("default"))) PdfPages *kestovar_media_create_pdf_pages(QWidget *parentWidget)
{
    return new QtPdfPages(parentWidget);
}
