#pragma once

#include "app/screen/paid_courses/catalogue_frame.h"
#include "app/screen/paid_courses/details_courses.h"

// The details of one free video package: an Overview (header, short description, the description's
// list items as bullets) and the Content (its active subjects).
class FreeDetailsCourses : public CatalogueFrame
{
    Q_OBJECT
public:
    explicit FreeDetailsCourses(const PackageDetailsInputs &inputs, QWidget *parent = nullptr);

    // Plain text of an HTML fragment: tags removed, "&amp;" and "&nbsp;" decoded, trimmed.
    static QString cleanHtmlText(const std::optional<QString> &text);
    // The texts of the exact "<li>" items, cleaned, empty ones dropped.
    static QStringList parseHtmlBullets(const QString &html);

    bool overviewShown() const { return m_overview; }
    void setOverviewShown(bool shown);

private:
    void _render();
    QWidget *_buildToggleButtons();
    QWidget *_buildDetailsView();
    QWidget *_buildContentView();

    PackageDetailsInputs m_inputs;
    GetVideoCoursesController *m_controller;
    bool m_overview = true;
};
