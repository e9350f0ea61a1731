/*
 * Paints a panel filled with its brush colour and outlined a darker shade, as a plain or rounded
 * rectangle. An optional caption is drawn in the strip the left contents margin leaves free. Each
 * setter repaints the panel.
 */
#include "monitor/widgets/monitor_controls.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

namespace zu {

ShapePanel::ShapePanel(Shape shape, const QColor& brush, QWidget* parent)
    : QWidget(parent), shape_(shape), brush_(brush) {}

void ShapePanel::setBrushColor(const QColor& c) {
    if (c == brush_)
        return;
    brush_ = c;
    update();
}

void ShapePanel::setCaption(const QString& caption) {
    caption_ = caption;
    update();
}

void ShapePanel::setCaptionColour(const QColor& c) {
    captionColour_ = c;
    update();
}

void ShapePanel::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(brush_.darker(160), 1));
    p.setBrush(brush_);
    const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    if (shape_ == Shape::RoundRect) {
        // The radius grows with the shorter side: a 120 x 48 panel gets 48 / 12 + 3 = 7 pixels.
        const qreal radius = qMin(width(), height()) / 12.0 + 3;
        p.drawRoundedRect(r, radius, radius);
    } else {
        p.drawRect(r);
    }
    if (caption_.isEmpty())
        return;
    p.setPen(captionColour_);
    p.setFont(font());
    const int left = contentsMargins().left();
    // The caption box runs from x = 2 to the left margin, so without a left contents margin no
    // caption shows.
    p.drawText(QRect(2, 0, left - 2, height()), Qt::AlignVCenter | Qt::AlignLeft, caption_);
}

} // namespace zu
