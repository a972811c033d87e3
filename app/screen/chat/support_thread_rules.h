#pragma once

#include "app/widget/kit/kit_icon.h"

#include <QColor>
#include <QDateTime>
#include <QHash>
#include <QString>
#include <QStringList>

#include <optional>

struct ChatListModel;

// The rules of the support-thread list and of one thread that depend on nothing but their inputs:
// how a thread is titled and labelled, where its remembered title is kept, and how times show.
namespace SupportThreadRules {

// A thread's kind by its type text, trimmed and lower-cased.
enum class ThreadKind { videoCourse, testSeries, other };
ThreadKind kindOf(const QString &type);

struct KindLook {
    KitIcon icon;
    QColor accent;
    QColor tile;
};
// The row icon reads the type lower-cased without trimming.
KindLook lookOf(const QString &type);

// "Video course", "Test series", or the type unchanged.
QString _typeLabel(const QString &type);
// "Video Course Doubt", "Test Series Doubt", or empty.
QString _typeTitleFallback(const QString &type);
// The subtitle of an open thread: "Video course doubt", "Test series doubt", or the type unchanged.
QString threadSubtitle(const QString &type);

// The type lower-cased, each run outside a-z and 0-9 replaced by one "_" (no trimming).
QString _normalizeCacheType(const QString &type);
// The preference keys that may hold a row's remembered title, in the order they are tried.
QStringList _candidateContextKeys(const ChatListModel &row);
// normalised type + "_" + ref id (0 when none): where the screen keeps a row's remembered title.
QString _cacheMapKey(const ChatListModel &row);
bool _isGenericTitle(const QString &title, const QString &type);
// The first title that is not generic: the backend's context title, the remembered one, the name,
// the kind's fallback, else "Admin".
QString _displayTitle(const ChatListModel &row, const QHash<QString, QString> &rememberedTitles);

// The list's time: the clock today, "Yesterday", "5 Mar" this year, else "5 Mar 2024".
QString listTime(const QString &text, const QDateTime &now);
// A thread's time: the clock today, "5 Mar, 2:07 PM" this year, else "5 Mar 2024, 2:07 PM".
QString threadTime(const QString &text, const QDateTime &now);

// Placeholder texts hidden under a picture or a file ("image", "[image]", "attachment").
bool isPlaceholderText(const QString &text);
// An attachment is a picture by its kind ("image" in it) or by its address's extension.
bool isPictureAttachment(const QString &kind, const QString &url);

} // namespace SupportThreadRules
