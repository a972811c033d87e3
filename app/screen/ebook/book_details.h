#pragma once

#include "app/screen/paid_courses/catalogue_frame.h"

#include <QCoroTask>
#include <QString>
#include <QVariantMap>

class EbookController;
class HomeImage;

// One book of the e-book shop: cover, title, price or ownership and its description, over a bar that
// sells the book or, once it is owned, opens its files.
class BookDetails : public CatalogueFrame
{
    Q_OBJECT
public:
    struct Book {
        qint64 id = 0;
        QString title;
        QString description; // HTML
        QString image;
        QString price;
        QString offerPrice;
        bool owned = false;
        // Route keys: "id", "title", "desc", "image", "price", "offerPrice", "purchased".
        static Book fromArguments(const QVariantMap &arguments);
    };

    explicit BookDetails(const Book &book, QWidget *parent = nullptr);

    const Book book;

    // The description as rendered: the book's HTML, or a line saying there is none.
    static QString htmlOf(const QString &description);
    // The cover: an SVG picture, a network picture or an app asset, fitted inside; the logo when a
    // picture or asset cannot be shown.
    static HomeImage *imageShow(const QString &image);

    // "Read now": fetches the purchased books again and opens this one's files when it is there.
    QCoro::Task<> _viewBook();

private:
    QWidget *_body();

    EbookController *m_controller;
};
