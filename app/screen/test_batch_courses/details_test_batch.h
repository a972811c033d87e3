#pragma once

#include "app/screen/paid_courses/catalogue_frame.h"
#include "app/screen/paid_courses/details_courses.h"

class TestDetailsController;
struct PackageDetail;

// The details of one test batch: built like the course details, with the batch's own detail record
// preferred over the values it was opened with.
class DetailsTestBatch : public CatalogueFrame
{
    Q_OBJECT
public:
    explicit DetailsTestBatch(const PackageDetailsInputs &inputs, QWidget *parent = nullptr);
    ~DetailsTestBatch() override;

    // The detail's text when it holds one (not "null"), else the input's ("null" reads empty).
    static QString _fromApiOrWidget(const std::optional<QString> &detail, const std::optional<QString> &input);

    QString _packageTitle() const;
    QString _packageImage() const;
    QString _packagePrice() const;
    QString _packageOfferPrice() const;
    QString _packageDescription() const;
    QString _packageShortDesc() const;
    qint64 _packageContentCount() const;
    qint64 _packageShowPrice() const;
    bool _isPurchased() const;
    bool _purchaseRestricted() const;
    QString _purchaseRestrictionMessage() const;
    bool _hasPurchasablePrice() const;
    QStringList _courseUpdateMessages() const;

    int selectedTab() const { return m_selectedTab; }
    void selectTab(int index);
    TestDetailsController *details() const { return m_details; }

private:
    const PackageDetail *_detail() const;
    void _render();
    QWidget *_overview();
    QWidget *_content();
    QWidget *_reviews();
    QWidget *_purchaseBar();
    void _navigateToBuyPage();
    QCoro::Task<> _rate();
    QString _key() const;

    PackageDetailsInputs m_inputs;
    GetVideoCoursesController *m_controller;
    TestDetailsController *m_details;
    int m_selectedTab = 0;
    PinnedTabsPage *m_page = nullptr;
};
