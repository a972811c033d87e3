#pragma once

#include <QString>

class MediaPlayback;
class PdfPages;
class QObject;
class QWidget;

// Loads the media module (data/media.so beside the program) the first time a player or a PDF is
// opened, so start-up and screens without them never load the media and PDF engines.
class MediaModule
{
public:
    // Loads the module once, from any thread; later calls answer the first outcome.
    static bool load(QString *error = nullptr);
    // Starts loading it on a worker thread, once, so that the first player or PDF opens without
    // waiting for it on the window's thread.
    static void preload();
    // Chooses QtMultimedia's GStreamer back end for the process unless the user chose one: it plays
    // MP4 and HLS here with their length known, where this Qt version's FFmpeg back end is a preview
    // that reports no length for HLS. It writes the environment, which other threads read without a
    // lock (a media back end reads dozens of variables as it starts): call it once at start, on the
    // window's thread, before any player or thumbnail is made.
    static void chooseBackend();

    // A new player owned by parent (loads the module first). When the module cannot be loaded, a
    // player that reports the reason as its error once given a source.
    static MediaPlayback *createPlayback(QObject *parent);
    // A new document view whose view widget has parentWidget; null when the module cannot be loaded.
    static PdfPages *createPdfPages(QWidget *parentWidget, QString *error = nullptr);

    static QString modulePath();
    static void setModulePath(const QString &path);
};

// The module's entry points, resolved by MediaModule.
using MediaPlaybackCreateFunction = MediaPlayback *(*)(QObject *parent);
using PdfPagesCreateFunction = PdfPages *(*)(QWidget *parentWidget);
inline constexpr const char *kMediaPlaybackCreateEntry = "kestovar_media_create_playback";
inline constexpr const char *kPdfPagesCreateEntry = "kestovar_media_create_pdf_pages";
