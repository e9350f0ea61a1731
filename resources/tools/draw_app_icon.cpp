// Draws the program's icon, as SVG and as PNGs in the sizes desktops look
// for, from one list of shapes (run from the repository root):
//   g++ -std=c++20 -fPIC resources/tools/draw_app_icon.cpp -o /tmp/draw_app_icon \
//       $(pkg-config --cflags --libs Qt6Gui) && /tmp/draw_app_icon
// The icon is a panel controller: a red reading over a green set value and
// three keys below.
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QTextStream>
#include <cstdio>
#include <vector>

namespace {

struct Shape {
    enum Kind { Rect, Circle } kind;
    double x, y, w, h; // Circle: centre x, y and radius w
    double radius;     // corners of a Rect
    const char* fill;  // empty: none
    const char* stroke;
    double strokeWidth;
};

// Segments a..g of a seven-segment digit as bits 0..6.
int SegmentsOf(int digit) {
    static const int s[10] = {0x3F, 0x06, 0x5B, 0x4F, 0x66, 0x6D, 0x7D, 0x07, 0x7F, 0x6F};
    return s[digit];
}

// A digit in the box (x, y, w, h) of segments t thick; the segments overlap
// at the corners, so the digit stays whole at 16 pixels.
void Digit(std::vector<Shape>& out, int digit, double x, double y, double w, double h, double t,
           const char* colour) {
    const double upper = (h + t) / 2; // height of a vertical segment
    const double middle = (h - t) / 2;
    const struct {
        double x, y, w, h;
    } seg[7] = {
        {x, y, w, t},                      // a
        {x + w - t, y, t, upper},          // b
        {x + w - t, y + middle, t, upper}, // c
        {x, y + h - t, w, t},              // d
        {x, y + middle, t, upper},         // e
        {x, y, t, upper},                  // f
        {x, y + middle, w, t},             // g
    };
    const int on = SegmentsOf(digit);
    for (int i = 0; i < 7; ++i)
        if (on & (1 << i))
            out.push_back({Shape::Rect, seg[i].x, seg[i].y, seg[i].w, seg[i].h, 0, colour, "", 0});
}

std::vector<Shape> Icon() {
    std::vector<Shape> s;
    // case and the two windows of the front
    s.push_back({Shape::Rect, 16, 12, 224, 232, 30, "#3d5a73", "#1f2933", 8});
    s.push_back({Shape::Rect, 34, 32, 188, 96, 10, "#0d1117", "", 0});
    s.push_back({Shape::Rect, 34, 140, 188, 50, 8, "#0d1117", "", 0});
    // the reading, 25.0 in red, over the set value, 300 in green
    Digit(s, 2, 48, 48, 40, 64, 11, "#ff3b30");
    Digit(s, 5, 98, 48, 40, 64, 11, "#ff3b30");
    s.push_back({Shape::Rect, 143, 101, 11, 11, 0, "#ff3b30", "", 0});
    Digit(s, 0, 160, 48, 40, 64, 11, "#ff3b30");
    Digit(s, 3, 120, 150, 20, 30, 6, "#34c759");
    Digit(s, 0, 148, 150, 20, 30, 6, "#34c759");
    Digit(s, 0, 176, 150, 20, 30, 6, "#34c759");
    // keys
    for (int i = 0; i < 3; ++i)
        s.push_back({Shape::Circle, 76 + 52.0 * i, 216, 13, 0, 0, "#c9d6e2", "#1f2933", 4});
    return s;
}

QString Svg(const std::vector<Shape>& shapes) {
    QString out;
    QTextStream t(&out);
    t << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"256\" height=\"256\" "
         "viewBox=\"0 0 256 256\">\n";
    for (const Shape& s : shapes) {
        const QString fill = *s.fill ? QString::fromLatin1(s.fill) : QStringLiteral("none");
        const QString stroke = *s.stroke ? QStringLiteral(" stroke=\"%1\" stroke-width=\"%2\"")
                                               .arg(QLatin1String(s.stroke))
                                               .arg(s.strokeWidth)
                                         : QString();
        if (s.kind == Shape::Rect)
            t << QStringLiteral("  <rect x=\"%1\" y=\"%2\" width=\"%3\" height=\"%4\" rx=\"%5\" "
                                "fill=\"%6\"%7/>\n")
                     .arg(s.x)
                     .arg(s.y)
                     .arg(s.w)
                     .arg(s.h)
                     .arg(s.radius)
                     .arg(fill, stroke);
        else
            t << QStringLiteral("  <circle cx=\"%1\" cy=\"%2\" r=\"%3\" fill=\"%4\"%5/>\n")
                     .arg(s.x)
                     .arg(s.y)
                     .arg(s.w)
                     .arg(fill, stroke);
    }
    t << "</svg>\n";
    t.flush();
    return out;
}

QImage Png(const std::vector<Shape>& shapes, int size) {
    QImage img(size, size, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(size / 256.0, size / 256.0);
    for (const Shape& s : shapes) {
        p.setBrush(*s.fill ? QBrush(QColor(s.fill)) : QBrush(Qt::NoBrush));
        p.setPen(*s.stroke ? QPen(QColor(s.stroke), s.strokeWidth) : QPen(Qt::NoPen));
        if (s.kind == Shape::Rect)
            p.drawRoundedRect(QRectF(s.x, s.y, s.w, s.h), s.radius, s.radius);
        else
            p.drawEllipse(QPointF(s.x, s.y), s.w, s.w);
    }
    return img;
}

} // namespace

int main() {
    const std::vector<Shape> shapes = Icon();
    QFile svg(QStringLiteral("resources/icons/zucomm.svg"));
    if (!svg.open(QIODevice::WriteOnly) || svg.write(Svg(shapes).toUtf8()) < 0) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(svg.fileName()));
        return 1;
    }
    for (int size : {16, 22, 24, 32, 48, 64, 128, 256}) {
        const QString path = QStringLiteral("resources/icons/hicolor/%1/zucomm.png").arg(size);
        if (!Png(shapes, size).save(path)) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
            return 1;
        }
    }
    return 0;
}
