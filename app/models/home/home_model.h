/*
 * Declares the records behind the home feed: tiles, banners, a pop-up, announcements, reviews, and
 * showcases that own their lists of package cards. An optional field keeps "not sent" apart from
 * an empty or zero value, while the plain integers and the restriction flag fall back to 0 or
 * false. The records hold values only, so copies are independent. Reviews, cards and showcases can
 * be read but not written back.
 */
#pragma once

#include "platform/json/json_fwd.h"

#include <QList>
#include <QString>

#include <optional>

// A category tile of the home feed.
struct HomePageCategory {
    std::optional<qint64> id;
    std::optional<QString> slug;
    std::optional<QString> title;
    std::optional<QString> icon;
    std::optional<qint64> sequence;
    std::optional<QString> status;
    std::optional<QString> redirectUrl;

    static HomePageCategory fromJson(const Json &json);
    Json toJson() const;
    // Compares member by member; two absent values are equal, but an absent text differs from an
    // empty one.
    bool operator==(const HomePageCategory &) const = default;
};

// A banner image with an optional link, given by type, id and URL; fromJson converts loosely typed
// values.
struct Banner {
    std::optional<qint64> id;
    std::optional<QString> image;
    std::optional<QString> linkType;
    std::optional<qint64> linkId;
    std::optional<QString> linkUrl;

    static Banner fromJson(const Json &json);
    Json toJson() const;
    bool operator==(const Banner &) const = default;
};

// A pop-up image with the same link fields as Banner. It has no id of its own, so displayKey
// derives one from the content.
struct HomePopup {
    std::optional<QString> image;
    std::optional<QString> linkType;
    std::optional<qint64> linkId;
    std::optional<QString> linkUrl;

    static HomePopup fromJson(const Json &json);
    Json toJson() const;

    // False for an absent image and also for one made only of white space.
    bool hasImage() const;
    // Tells pop-ups apart so that one is shown only once per screen.
    QString displayKey() const;
};

// A named announcement; its time stamps are unparsed text.
struct Announcement {
    std::optional<qint64> id;
    std::optional<QString> slug;
    std::optional<QString> name;
    std::optional<QString> status;
    std::optional<QString> createdAt;
    std::optional<QString> updatedAt;

    static Announcement fromJson(const Json &json);
    Json toJson() const;
    bool operator==(const Announcement &) const = default;
};

// A student's review of a course. Its texts accept other JSON types, which are turned into their
// text form.
struct StudentReview {
    std::optional<QString> studentName;
    std::optional<QString> studentPhoto;
    std::optional<QString> courseTitle;
    // 0 also stands for a rating that was absent or could not be read, so it does not prove a
    // rating of zero.
    qint64 rating = 0;
    std::optional<QString> review;
    std::optional<QString> verifiedLabel;

    static StudentReview fromJson(const Json &json);
    bool operator==(const StudentReview &) const = default;
};

// A video package card of a showcase or of a test-batch group.
struct VideoPackageList {
    std::optional<qint64> id;
    std::optional<qint64> sequence;
    std::optional<QString> title;
    std::optional<QString> shortDesc;
    std::optional<QString> desc;
    std::optional<QString> image;
    std::optional<QString> price;
    std::optional<QString> offerPrice;
    std::optional<QString> paymentStatus;
    std::optional<qint64> showPrice;
    std::optional<QString> categoryName;
    std::optional<qint64> totalAssignVideo;
    // Never absent: 0 covers both "no PDFs" and a count that could not be read.
    qint64 totalPdf = 0;
    // Text, although it is a rating: it may be sent as a number or as text, and calculating with
    // it needs parsing first.
    std::optional<QString> avgRating;
    qint64 totalReview = 0;
    std::optional<bool> purchaseOrNot;
    // False when the key is absent, so a card is unrestricted unless the reply says otherwise.
    bool purchaseRestricted = false;
    std::optional<QString> purchaseRestrictionMessage;

    static VideoPackageList fromJson(const Json &json);
    bool operator==(const VideoPackageList &) const = default;
};

// A test package card of a test showcase.
struct TestPackageList {
    std::optional<qint64> id;
    std::optional<qint64> sequence;
    std::optional<QString> title;
    std::optional<QString> image;
    std::optional<QString> price;
    std::optional<QString> offerPrice;
    std::optional<qint64> showPrice;
    std::optional<QString> categoryName;
    std::optional<qint64> totalAssignTest;
    qint64 totalPdf = 0;
    std::optional<QString> avgRating;
    qint64 totalReview = 0;
    std::optional<bool> purchaseOrNot;
    // This card does not keep the message that goes with a restriction; only the video card does.
    bool purchaseRestricted = false;

    static TestPackageList fromJson(const Json &json);
    bool operator==(const TestPackageList &) const = default;
};

namespace home_model {

// A video showcase of the home feed, or one test-batch group.
struct VideoPackage {
    std::optional<QString> showCase;
    // None when the reply has no card list at all.
    std::optional<QList<VideoPackageList>> videoPackage;
    // 0 when absent, so showcases without a sequence cannot be told from those sent with 0.
    qint64 sequence = 0;

    static VideoPackage fromJson(const Json &json);
    bool operator==(const VideoPackage &) const = default;
};

} // namespace home_model

// A test showcase of the home feed.
struct TestPackage {
    std::optional<QString> showCase;
    // None when the list is absent, so check it before going through the cards.
    std::optional<QList<TestPackageList>> testPackage;
    qint64 sequence = 0;

    static TestPackage fromJson(const Json &json);
    bool operator==(const TestPackage &) const = default;
};
