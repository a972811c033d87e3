#pragma once

// One community post in full and the comments the student writes: GET /api/community/posts/<id> gives
// the feed's post (data/community.json) with its body, attachment and approved comments
// (data/community_posts.json); POST /api/community/comments takes a comment for the academy to approve,
// so it does not show in the post until then. State lives in memory.

#include "route_server.h"

class SampleAcademy;

class SampleCommunityPosts
{
public:
    static void install(SampleAcademy &academy, const Json &feed, const Json &details);
};
