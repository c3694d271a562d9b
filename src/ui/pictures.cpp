/*
 * Draws the program's pictures in code with QPainter: the faces in message boxes, the menu icons,
 * and the program icon rendered from one SVG resource at several sizes. BoxPicturePixmap paints on
 * a transparent kBoxPictureSize square with fixed coordinates, not scaled to that size, laid out
 * for a face whose head circle runs from 4 to 60. MenuIcon paints on a 32-pixel square scaled by
 * two, so its shapes are laid out in 16 units. The helpers in the anonymous namespace change the
 * pen and brush of the painter they are given, so each caller sets its own again before drawing
 * further.
 */
#include "ui/pictures.h"

#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QSvgRenderer>

namespace twinfold::ui {

namespace {

void DrawHead(QPainter& p, const QColor& light, const QColor& dark) {
    // The gradient centre sits up and to the left of the head's centre (32, 32), with light at the
    // centre and dark toward the edge, so the head looks lit from the top left.
    QRadialGradient fill(QPointF(26, 22), 40);
    fill.setColorAt(0, light);
    fill.setColorAt(1, dark);
    // The outline is a darker shade of the edge colour, darker(140) giving 140 percent darkness.
    p.setPen(QPen(dark.darker(140), 1.6));
    p.setBrush(fill);
    p.drawEllipse(QRectF(4, 4, 56, 56));
}

void DrawOpenEye(QPainter& p, QPointF centre, qreal rx, qreal ry) {
    p.setPen(QPen(QColor("#3a2a10"), 1.2));
    p.setBrush(Qt::white);
    p.drawEllipse(centre, rx, ry);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor("#2b2b2b"));
    // The pupil has half the eye's horizontal radius and sits a quarter of the vertical radius
    // lower; with rx 5 and ry 6 that is a radius of 2.5, 1.5 below the centre.
    p.drawEllipse(centre + QPointF(0, ry * 0.25), rx * 0.5, rx * 0.5);
}

}  // namespace

QPixmap BoxPicturePixmap(BoxPicture picture) {
    QPixmap pixmap(kBoxPictureSize, kBoxPictureSize);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    // One round-capped pen is shared by the brows and mouths of all three faces.
    const QPen feature(QColor("#3a2a10"), 3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    switch (picture) {
        case BoxPicture::Neutral: {
            DrawHead(p, QColor("#fff3b0"), QColor("#f2c232"));
            DrawOpenEye(p, QPointF(23, 27), 5, 6);
            DrawOpenEye(p, QPointF(41, 27), 5, 6);
            p.setPen(feature);
            p.setBrush(Qt::NoBrush);
            QPainterPath mouth(QPointF(22, 44));
            // With y growing downward, the control point at 47 lies below the ends at 44, so the
            // curve dips in the middle as a slight smile.
            mouth.quadTo(QPointF(32, 47), QPointF(42, 44));
            p.drawPath(mouth);
            break;
        }
        case BoxPicture::Alarmed: {
            DrawHead(p, QColor("#ffd9b0"), QColor("#f08a3c"));
            p.setPen(feature);
            p.drawLine(QPointF(15, 16), QPointF(26, 19));  // raised brows
            p.drawLine(QPointF(49, 16), QPointF(38, 19));
            DrawOpenEye(p, QPointF(22, 28), 6, 7);
            DrawOpenEye(p, QPointF(42, 28), 6, 7);
            // The open mouth takes a thinner pen than the shared feature pen, and a filled dark
            // red.
            p.setPen(QPen(QColor("#3a2a10"), 2));
            p.setBrush(QColor("#7a2318"));
            p.drawEllipse(QRectF(26, 40, 12, 13));  // open mouth
            p.setPen(Qt::NoPen);
            p.setBrush(QColor("#7fc4f5"));  // a drop of sweat
            // The drop runs from its tip at (54, 20) down to (54, 30) along two curves that bulge
            // out to x 58 and x 50.
            QPainterPath drop(QPointF(54, 20));
            drop.quadTo(QPointF(58, 28), QPointF(54, 30));
            drop.quadTo(QPointF(50, 28), QPointF(54, 20));
            p.drawPath(drop);
            break;
        }
        case BoxPicture::Laughing: {
            DrawHead(p, QColor("#fff6b8"), QColor("#f5b82e"));
            p.setPen(feature);
            p.setBrush(Qt::NoBrush);
            QPainterPath left(QPointF(17, 28));
            // Control points above the ends make the eyes arch upward, drawn as closed lines
            // rather than open eyes.
            left.quadTo(QPointF(23, 20), QPointF(29, 28));
            QPainterPath right(QPointF(35, 28));
            right.quadTo(QPointF(41, 20), QPointF(47, 28));
            p.drawPath(left);
            p.drawPath(right);
            QPainterPath mouth(QPointF(16, 36));
            // A straight top edge at y 36, then two curves meeting at the bottom at y 54, make a
            // D-shaped open mouth.
            mouth.lineTo(QPointF(48, 36));
            mouth.quadTo(QPointF(47, 54), QPointF(32, 54));
            mouth.quadTo(QPointF(17, 54), QPointF(16, 36));
            p.setPen(QPen(QColor("#3a2a10"), 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
            p.setBrush(QColor("#8b2a1c"));
            p.drawPath(mouth);
            p.setPen(Qt::NoPen);
            p.setBrush(Qt::white);
            // The teeth are drawn after the mouth's fill, as a band just under its top edge.
            p.drawRect(QRectF(19, 37, 26, 4));  // teeth
            p.setBrush(QColor("#e8647a"));
            p.drawEllipse(QRectF(25, 46, 14, 7));  // tongue
            break;
        }
    }
    return pixmap;
}

namespace {

// Every size comes from the one scalable drawing that the installed icon theme also holds.
QPixmap ProgramIconPixmap(QSvgRenderer& renderer, int size) {
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    // render without a target rectangle fills the whole pixmap, so each size gets the complete
    // drawing scaled to fit.
    renderer.render(&p);
    return pixmap;
}

}  // namespace

QIcon ProgramIcon() {
    QSvgRenderer renderer(QStringLiteral(":/icons/velmor-twinfold.svg"));
    QIcon icon;
    // Eight sizes, one pixmap each; QIcon picks among them by the size asked for.
    for (int size : {16, 22, 24, 32, 48, 64, 128, 256}) {
        icon.addPixmap(ProgramIconPixmap(renderer, size));
    }
    return icon;
}

QIcon MenuIcon(MenuPicture picture, const QColor& accent) {
    QPixmap pixmap(32, 32);  // drawn at twice the size so it stays sharp on dense screens
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    // From here on a unit is two pixels, so every shape below is laid out in a 16 by 16 square.
    p.scale(2, 2);
    // Only Open, Help and Web are outlines in the accent pen; the others are filled with fixed
    // colours, and Skin uses the accent only for its third dot.
    const QPen line(accent, 1.8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    switch (picture) {
        case MenuPicture::Open:
            p.setPen(line);
            p.setBrush(Qt::NoBrush);
            p.drawRoundedRect(QRectF(2, 3, 12, 10), 1.5, 1.5);
            p.drawLine(QPointF(2, 6), QPointF(14, 6));
            break;
        case MenuPicture::RunAll: {
            p.setPen(Qt::NoPen);
            p.setBrush(QColor("#2e9d4f"));
            QPolygonF play;
            play << QPointF(4, 2.5) << QPointF(13.5, 8) << QPointF(4, 13.5);
            p.drawPolygon(play);
            break;
        }
        case MenuPicture::Pause:
            p.setPen(Qt::NoPen);
            p.setBrush(QColor("#d08a00"));
            p.drawRoundedRect(QRectF(3.5, 2.5, 3.5, 11), 1, 1);
            p.drawRoundedRect(QRectF(9, 2.5, 3.5, 11), 1, 1);
            break;
        case MenuPicture::Resume: {
            p.setPen(Qt::NoPen);
            p.setBrush(QColor("#d08a00"));
            p.drawRoundedRect(QRectF(2.5, 2.5, 3, 11), 1, 1);
            QPolygonF play;
            play << QPointF(7.5, 2.5) << QPointF(14, 8) << QPointF(7.5, 13.5);
            p.drawPolygon(play);
            break;
        }
        case MenuPicture::Abort:
            p.setPen(Qt::NoPen);
            p.setBrush(QColor("#d13438"));
            p.drawRoundedRect(QRectF(3, 3, 10, 10), 2, 2);
            break;
        case MenuPicture::Exit:
            p.setPen(QPen(QColor("#d13438"), 1.8, Qt::SolidLine, Qt::RoundCap));
            p.setBrush(Qt::NoBrush);
            // Angles count in sixteenths of a degree: the arc starts at 120 degrees and spans 300,
            // leaving a 60-degree gap at the top, where the line below stands at the arc's centre
            // x 8.
            p.drawArc(QRectF(2.5, 3, 11, 11), 120 * 16, 300 * 16);
            p.drawLine(QPointF(8, 1.5), QPointF(8, 8));
            break;
        case MenuPicture::Help:
            p.setPen(line);
            p.setBrush(Qt::NoBrush);
            p.drawEllipse(QRectF(1.5, 1.5, 13, 13));
            // If this font is not installed, Qt substitutes another.
            p.setFont(QFont("DejaVu Sans", 8, QFont::Bold));
            p.drawText(QRectF(1.5, 1.5, 13, 13), Qt::AlignCenter, "?");
            break;
        case MenuPicture::Skin:
            p.setPen(Qt::NoPen);
            p.setBrush(QColor("#e04f5f"));
            p.drawEllipse(QRectF(2, 2, 7, 7));
            p.setBrush(QColor("#2e9d4f"));
            p.drawEllipse(QRectF(7, 2, 7, 7));
            p.setBrush(accent);
            p.drawEllipse(QRectF(4.5, 7, 7, 7));
            break;
        case MenuPicture::Web:
            p.setPen(line);
            p.setBrush(Qt::NoBrush);
            p.drawEllipse(QRectF(1.5, 1.5, 13, 13));
            // A narrow ellipse centred on x 8 serves as the meridian and the horizontal line as
            // the equator inside the outer circle.
            p.drawEllipse(QRectF(5, 1.5, 6, 13));
            p.drawLine(QPointF(1.5, 8), QPointF(14.5, 8));
            break;
    }
    // The icon holds this single 32-pixel pixmap and Qt scales it for smaller menu sizes.
    return QIcon(pixmap);
}

}  // namespace twinfold::ui
