#pragma once

#include "app/models/allfreetestmodel/freetestdetailsmodel.h"

#include <QCoroTask>
#include <QWidget>

class QVBoxLayout;

// A package's tests as a plain list, each opening through the access-form gate, the password gate
// and the page before the test: the road to the attempt until the full series screen is built.
class TestSeriesRoad : public QWidget
{
    Q_OBJECT
public:
    explicit TestSeriesRoad(qint64 packageId, QWidget *parent = nullptr);
    const qint64 packageId;

    // The page before the test, with the fields the opening screens pass (defaults for what is missing).
    static QWidget *prestartPage(const TestSeries &test, qint64 packageId, const QString &packageTitle);
    QCoro::Task<> _open(TestSeries test);

private:
    void _rebuild();

    QVBoxLayout *_list;
};
