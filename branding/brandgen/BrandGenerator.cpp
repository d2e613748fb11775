// Writes the project's default brand: strings, pictures and the resource list
// that rcc packs into the brand bundle. Run by the build.

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QTextStream>

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace {

// One brand string: its resource number and the text written, with no line end, as its file.
struct BrandString
{
    int id;
    const char *text;
};

// Entries 8003 and 8004 hold caption;url, the form TBranding splits at the semicolon.
constexpr BrandString Strings[] = {
    {8000, "1"},
    {8001, "QOR Huevant"},
    {8003, "Tintwise home page;https://www.tintwise.com/"},
    // The maker's online colour-chart service.
    {8004, "Online Color Charts;https://www.tintwise.com/colorcharts/"},
};

// A band of hues across the bottom of a picture: the product in one glance.
void drawHueBand(QPainter &p, const QRect &band)
{
    const int steps = 24;
    for (int i = 0; i < steps; ++i) {
        // Integer division makes each step start where the last one ended, so the band has no
        // gaps. Width 510 gives steps from 0 to 21, then 21 to 42, and so on, with the hue rising
        // 15 degrees each step.
        const int x0 = band.left() + band.width() * i / steps;
        const int x1 = band.left() + band.width() * (i + 1) / steps;
        p.fillRect(QRect(x0, band.top(), x1 - x0, band.height()),
                   QColor::fromHsv(i * 360 / steps, 150, 230));
    }
}

QImage picture(QSize size, const QString &title, const QString &subtitle)
{
    QImage image(size, QImage::Format_RGB32);
    QPainter p(&image);
    QLinearGradient g(0, 0, 0, size.height());
    g.setColorAt(0, QColor(0xFE, 0xFB, 0xE8));
    g.setColorAt(1, QColor(0xE8, 0xDF, 0xC8));
    p.fillRect(image.rect(), g);
    // For a 510 by 352 picture the band is 44 pixels, the title 50 and the subtitle 22; the maxima
    // set floors of 4, 8 and 6 pixels.
    const int band = std::max(4, size.height() / 8);
    drawHueBand(p, QRect(0, size.height() - band, size.width(), band));
    p.setPen(QColor(0x40, 0x30, 0x28));
    QFont f(QStringLiteral("DejaVu Sans"));
    f.setPixelSize(std::max(8, size.height() / 7));
    f.setBold(true);
    p.setFont(f);
    const QRect text(0, 0, size.width(), size.height() - band);
    // The title is centred in the area above the band less its bottom quarter, and the subtitle in
    // that area less its top third.
    p.drawText(text.adjusted(0, 0, 0, -text.height() / 4), Qt::AlignCenter, title);
    f.setPixelSize(std::max(6, size.height() / 16));
    f.setBold(false);
    p.setFont(f);
    p.drawText(text.adjusted(0, text.height() / 3, 0, 0), Qt::AlignCenter, subtitle);
    return image;
}

QImage icon()
{
    QImage image(64, 64, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    for (int i = 0; i < 6; ++i) {
        p.setBrush(QColor::fromHsv(i * 60, 190, 235));
        p.setPen(Qt::NoPen);
        // Qt angles are in sixteenths of a degree, so each of the six slices spans 60 degrees.
        p.drawPie(QRect(4, 4, 56, 56), i * 60 * 16, 60 * 16);
    }
    // The pen is still NoPen, so the centre disc is drawn without an outline.
    p.setBrush(Qt::white);
    p.drawEllipse(QRect(22, 22, 20, 20));
    return image;
}

bool save(const QImage &image, const QString &path, const char *format)
{
    // A failed write is reported and returns false; callers go on with the other files.
    if (image.save(path, format, 90))
        return true;
    std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
    return false;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUTPUT_DIR\n", argv[0]);
        return 2;
    }
    // Set before QGuiApplication is made, so the generator paints without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QDir out(QString::fromLocal8Bit(argv[1]));
    for (const char *sub : {"string", "jpeg", "bitmap", "icon"})
        out.mkpath(QString::fromLatin1(sub));

    // The list names files relative to itself, so it must sit in the output folder beside them.
    QFile qrc(out.filePath(QStringLiteral("hallmarq.qrc")));
    if (!qrc.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return 1;
    // Declared after qrc, the stream is destroyed first and so flushes into the still-open file on
    // every return.
    QTextStream list(&qrc);
    list << "<RCC><qresource prefix=\"/\">\n";
    for (const BrandString &s : Strings) {
        QFile f(out.filePath(QStringLiteral("string/%1").arg(s.id)));
        // A failed string write stops the run at once. Picture failures below only clear ok, so
        // the remaining pictures still get written.
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(s.text) < 0)
            return 1;
        list << "<file>string/" << s.id << "</file>\n";
    }
    const struct
    {
        int id;
        QSize size;
        const char *subtitle;
    } jpegs[] = {
        {8503, {510, 352}, "Colour your world"},
        {8504, {480, 360}, nullptr}, // the welcome dialog writes its own text over it
        {8506, {700, 90}, "Colour scheme"},
        {8507, {300, 200}, "Where to buy"},
        {8508, {300, 200}, "Formulation is not installed"},
        {8509, {700, 90}, "Colour chips"},
    };
    bool ok = true;
    for (const auto &j : jpegs) {
        // Entry 8504 gets neither title nor subtitle, leaving only the gradient and hue band;
        // fromLatin1 of a null pointer gives an empty string.
        const QString title = j.subtitle ? QStringLiteral("QOR Huevant") : QString();
        ok &= save(picture(j.size, title, QString::fromLatin1(j.subtitle)),
                   out.filePath(QStringLiteral("jpeg/%1").arg(j.id)), "JPEG");
        list << "<file>jpeg/" << j.id << "</file>\n";
    }
    ok &= save(picture({240, 120}, QStringLiteral("QOR"), QStringLiteral("Huevant")),
               out.filePath(QStringLiteral("bitmap/8505")), "BMP");
    list << "<file>bitmap/8505</file>\n";
    ok &= save(icon(), out.filePath(QStringLiteral("icon/9000")), "PNG");
    list << "<file>icon/9000</file>\n";
    list << "</qresource></RCC>\n";
    return ok ? 0 : 1;
}
