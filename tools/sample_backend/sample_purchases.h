#pragma once

// The sample student's recent purchases, dated from the server's today so their validity reads the
// same on any day: one expired yesterday, one ends today, one tomorrow, some within a month, one with
// an end date the client cannot read, e-books with and without a single PDF, and progress of every
// kind. They join the purchase history (so it runs to three pages) and the bought e-books join the
// purchased e-books list with their files.

#include "platform/json/json.h"

#include <QDate>
#include <QHash>
#include <QString>

class SamplePurchases
{
public:
    // The recent purchases, newest first.
    static Json history(const QDate &today);
    // The purchased e-books of those purchases, with their files.
    static Json shelf();
    // Puts both in front of the fixtures' "purchases" and "ebooks"/"purchased".
    static void addTo(QHash<QString, Json> &fixtures, const QDate &today);
};
