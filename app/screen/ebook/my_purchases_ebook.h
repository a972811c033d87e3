#pragma once

#include "app/models/ebook/ebookpurchasesmodel.h"
#include "app/screen/common/phone_pages.h"

#include <QList>
#include <QPointer>
#include <QVariantMap>
#include <QWidget>

#include <optional>

class EbookController;
class QVBoxLayout;
class RefreshList;

// "My books": the e-books the student bought, each card leading to the book's files. The list is
// fetched afresh on every visit and is complete after its one page.
class MyPurchasesEbook : public QWidget
{
    Q_OBJECT
public:
    explicit MyPurchasesEbook(QWidget *parent = nullptr);

    // "1 file", "3 files"; empty for none.
    static QString filesLine(int count);

    RefreshList *list() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void _rebuild();
    QWidget *_subjectListItem(const EbookPurchasesModel &book);

    QPointer<EbookController> m_ebooks;
    QVBoxLayout *m_column;
    QPointer<QWidget> m_bar;
    QPointer<QWidget> m_body;
    QPointer<RefreshList> m_list;
};
