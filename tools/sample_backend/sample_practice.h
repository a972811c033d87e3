#pragma once

// Practice rounds of the sample academy's tests: they are counted and answered, never recorded as the
// test's attempt, so the first result and rank stay as they were. After the allowed number of whole
// practices (3, or KESTOVAR_SAMPLE_PRACTICE_LIMIT) a further one is refused with status_code 403 and a
// message naming the maximum, inside an HTTP 200 reply. Also: the extras of a rank reply.

#include "route_server.h"

#include <QHash>

class SamplePractice
{
public:
    SamplePractice();

    // The reply to a practice submission of a test.
    RouteResponse submit(qint64 testId, const Json &body);
    int limit() const { return m_limit; }

    // Pictures for the first rows and the student's own row, and one participant without a rank.
    static void decorateRanks(Json &rows, qint64 studentId);

private:
    int m_limit = 3;
    QHash<qint64, int> m_fullPractices;
};
