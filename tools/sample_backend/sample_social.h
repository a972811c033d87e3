#pragma once

// The outside sites the social hub reads, played on loopback: the video site's channel feeds, a channel
// page, thumbnails and the image-sharing site's post pages, plus the backend's list of posts.
// scripts/run points the app at them with KESTOVAR_SOCIAL_VIDEO_BASE, KESTOVAR_SOCIAL_THUMBNAIL_BASE and
// KESTOVAR_SOCIAL_IMAGE_BASE (the bases below, on the sample backend's address).

#include "route_server.h"

namespace SampleSocial {

inline constexpr const char videoPrefix[] = "/social-video";
inline constexpr const char thumbnailPrefix[] = "/social-thumbs";
inline constexpr const char imagePrefix[] = "/social-image";

// origin: "http://127.0.0.1:<port>" without a trailing slash.
void install(RouteServer &server, const QString &origin);

} // namespace SampleSocial
