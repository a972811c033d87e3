#pragma once

#include "app/models/other/profilemodel.h"

#include <QDateTime>
#include <QPixmap>
#include <QPoint>
#include <QWidget>

#include <functional>

#include <optional>

class QVariantAnimation;

// One of the eight places of the watermark: offsets in logical pixels from a horizontal and a
// vertical edge of the player body.
struct WatermarkPosition {
    bool fromRight = false;
    int horizontal = 0;
    bool fromBottom = false;
    int vertical = 0;

    static constexpr int slotCount = 8;
    // The place of a slot (taken modulo 8, never negative).
    static WatermarkPosition ofSlot(int slot);
    // Top-left corner of a label of that size inside a body of that size.
    QPoint topLeft(const QSize &body, const QSize &label) const;

    // The slot a watermark moves to next: random, or from the source a test set (empty: random again),
    // so pictures of a moved watermark are the same each run.
    static int nextSlot();
    static void setSlotSource(std::function<int()> source);
};

// The student's identity over the picture: a translucent pill with name, contact, id and time that
// the hosting player moves to another slot every few seconds. Lies above every other layer of the
// player body and lets every click and drag through.
class MovingWatermark : public QWidget
{
    Q_OBJECT
public:
    static constexpr int moveDurationMs = 650;
    static constexpr int maxLabelWidth = 420;

    explicit MovingWatermark(QWidget *body);

    // The label's text: name / contact / "ID: …" / date and time.
    static QString _watermarkText(const std::optional<Profile> &profile, const QDateTime &time);
    static QString _two(int value);

    void setProfile(const std::optional<Profile> &profile);
    // A new slot moves the label there over 650 ms; the time changes the label's clock.
    void setSlotAndTime(int slot, const QDateTime &time);

    int slot() const { return m_slot; }
    QString text() const { return m_text; }
    // The label's box in body coordinates, where it stands now.
    QRect labelRect() const { return QRect(m_at, m_label.deviceIndependentSize().toSize()); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void _rebuildLabel();
    void _placeNow();
    QPoint _target() const;

    std::optional<Profile> m_profile;
    QDateTime m_time;
    int m_slot = 0;
    QString m_text;
    QPixmap m_label;
    QPoint m_at;
    QVariantAnimation *m_move;
};
