#pragma once

#include "app/desktop/kit/desktop_paint.h"

#include <QIcon>

// Line glyphs of the shell, the sign-in screen and the small screens pushed over the shell, drawn
// as vectors on a 24 px grid (the kit tints them with the colour they are painted in). A filled
// form exists for the navigation tiles' active state.
enum class ShellGlyph {
    dashboard,
    playList,
    videoCollection,
    checkList,
    leaderboard,
    download,
    openBook,
    heart,
    supportAgent,
    forum,
    person,
    bell,
    search,
    logout,
    close,
    eye,
    eyeOff,
    phone,
    message,
    lock,
    lockReset,
    arrowForward,
    arrowBack,
    video,
    timer,
    trophy,
    bolt,
    image,
    shield,
    inbox,
    openInNew,
    expandMore,
    refresh,
    gift,
    lockOpen,
    password,
    layers,
    pdf,
    play,
    school,
    camera,
    edit,
    calendar,
    location,
    chevronRight,
    gavel,
    receipt,
    privacy,
    star,
    taskDone,
    tests,
    book,
};

// The glyph as a kit icon (outlined, or filled where the glyph has a filled form).
DesktopIcon shellIcon(ShellGlyph glyph, bool filled = false);
// The glyph as a Qt icon in one colour, for tool buttons and push buttons.
QIcon shellQIcon(ShellGlyph glyph, const QColor &color, int size = 20, bool filled = false);
