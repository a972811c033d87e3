#pragma once

// The contents of every course of the sample academy: topics, sub-topics, lessons paged twelve at a
// time (MP4, HLS, hosted, PDF, link and video with notes), and the course reviews. Built from
// data/courses.json; lesson media are the files the server serves itself.

#include "route_server.h"

class SampleAcademy;

class SampleCourses
{
public:
    // Adds the course routes to the academy's server.
    static void addRoutes(SampleAcademy &academy);

    // The lessons of one sub-topic of a package (every lesson, unpaged).
    static Json lessonsOf(const Json &courses, qint64 packageId, qint64 subTopicId);
    // Sub-topic ids are topic id × 100 + n; topic ids package id × 100 + n.
    static Json topicsOf(const Json &courses, qint64 packageId);
    static Json subTopicsOf(const Json &courses, qint64 topicId);
};
