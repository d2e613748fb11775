/*
 * Checks the payload used to drag colours. Its drag image has one row per colour, each with a
 * black-framed swatch and the colour code in text. An empty payload gives no image and no colours,
 * and a bad code throws Exception when the image is drawn. Colours read back from the payload
 * object and from its private MIME format must match. colorsFrom accepts either the payload itself
 * or a foreign QMimeData, and gives a value only when the private format parses as a non-empty
 * array whose entries have a name, a string code that decodes, and a material.
 */
#include "ColorManager.h"
#include "DragColorObject.h"
#include "Exception.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFontMetrics>

#include <memory>

namespace {

// Turns an RGB colour into the program's colour code through TColortoQOR.
QString codeOf(int r, int g, int b)
{
    QString code;
    TColorManager::TColortoQOR(TColor::fromRgb(r, g, b), code, true);
    return code;
}

// What another process hands over: a plain QMimeData holding the private format.
std::unique_ptr<QMimeData> foreign(const QByteArray &bytes)
{
    // A plain QMimeData is not a TDragColorObject, so colorsFrom has to parse the bytes of the
    // private format.
    auto data = std::make_unique<QMimeData>();
    data->setData(TDragColorObject::kMimeType, bytes);
    return data;
}

} // namespace

TEST(DragColorObject, DragImageHasOneRowWithSwatchAndCodePerColour)
{
    TDragColorObject payload;
    const QRgb colours[] = {qRgb(200, 30, 40), qRgb(20, 160, 90), qRgb(250, 250, 250)};
    for (const QRgb c : colours)
        payload.AddColor(QStringLiteral("name"), codeOf(qRed(c), qGreen(c), qBlue(c)), QString());

    const QFont font = QApplication::font();
    const QImage image = payload.GetDragImages(font);
    QFont aliased(font);
    aliased.setStyleStrategy(QFont::NoAntialias);
    // Three rows of 18 pixels each give a height of 54.
    EXPECT_EQ(image.height(), 54);
    // The width is the advance of the widest code text in a non-antialiased font, plus 42 for the
    // swatch and margins.
    EXPECT_EQ(image.width(), QFontMetrics(aliased).horizontalAdvance(QStringLiteral("WWWW-WWWW-WWWW")) + 42);
    // Row k starts at y = 1 + 18k. The frame is at x 20 and 35 and at y and y+15, the fill covers
    // x 21 to 34 and y+1 to y+14, and y+16 is a transparent gap. For k = 1: frame rows 19 and 34,
    // gap at 35.
    for (int k = 0; k < 3; ++k) {
        const int y = 1 + 18 * k;
        EXPECT_EQ(image.pixel(28, y + 8), colours[k]) << k;
        EXPECT_EQ(image.pixel(21, y + 1), colours[k]) << k;
        EXPECT_EQ(image.pixel(34, y + 14), colours[k]) << k;
        EXPECT_EQ(image.pixel(20, y + 8), qRgb(0, 0, 0)) << k;
        EXPECT_EQ(image.pixel(35, y + 8), qRgb(0, 0, 0)) << k;
        EXPECT_EQ(image.pixel(28, y), qRgb(0, 0, 0)) << k;
        EXPECT_EQ(image.pixel(28, y + 15), qRgb(0, 0, 0)) << k;
        EXPECT_EQ(qAlpha(image.pixel(28, y + 16)), 0) << k; // the olive gap is transparent
        EXPECT_EQ(qAlpha(image.pixel(10, y + 8)), 0) << k;
    }
    // The codes are written to the right of the swatches.
    bool text = false;
    // Any fully opaque pixel right of x = 40 counts as code text.
    for (int y = 0; y < image.height() && !text; ++y)
        for (int x = 40; x < image.width() && !text; ++x)
            text = qAlpha(image.pixel(x, y)) == 255;
    EXPECT_TRUE(text);
}

TEST(DragColorObject, NoColoursNoDragImage)
{
    TDragColorObject payload;
    EXPECT_TRUE(payload.GetDragImages(QApplication::font()).isNull());
    EXPECT_FALSE(TDragColorObject::colorsFrom(&payload).has_value());
}

TEST(DragColorObject, BadCodeRaisesFromTheDragImage)
{
    TDragColorObject payload;
    payload.AddColor(QStringLiteral("x"), QStringLiteral("NOT-A-CODE"), QString());
    EXPECT_THROW(payload.GetDragImages(QApplication::font()), Exception);
}

TEST(DragColorObject, OwnPayloadAndItsPrivateFormatCarryTheSameColours)
{
    TDragColorObject payload;
    const QString a = codeOf(10, 20, 30), b = codeOf(200, 100, 0);
    payload.AddColor(QStringLiteral("Sand"), a, QString());
    // Quotes in the name and a non-empty material check that both survive encoding.
    payload.AddColor(QStringLiteral("Rust \"red\""), b, b);
    // The payload offers only its private format.
    ASSERT_EQ(payload.formats(), QStringList{TDragColorObject::kMimeType});

    const auto own = TDragColorObject::colorsFrom(&payload);
    ASSERT_TRUE(own.has_value());
    ASSERT_EQ(own->size(), 2u);

    const auto other = foreign(payload.data(TDragColorObject::kMimeType));
    const auto decoded = TDragColorObject::colorsFrom(other.get());
    ASSERT_TRUE(decoded.has_value());
    ASSERT_EQ(decoded->size(), 2u);
    for (std::size_t k = 0; k < 2; ++k) {
        EXPECT_EQ((*decoded)[k].Name, (*own)[k].Name);
        EXPECT_EQ((*decoded)[k].Code, (*own)[k].Code);
        EXPECT_EQ((*decoded)[k].MaterialName, (*own)[k].MaterialName);
    }
}

TEST(DragColorObject, ForeignPayloadIsAcceptedOnlyWhenEveryCodeDecodes)
{
    const QString good = codeOf(1, 2, 3);
    // Cases: empty bytes, text that is not JSON, an object, an empty array, one bad code next to a
    // good one, a numeric code, a missing material, an array of strings, and 2 << 20 (2,097,152)
    // open brackets of nesting. Each must give no colours.
    const QByteArray cases[] = {
        "",
        "not json",
        "{}",
        "[]",
        "[{\"name\":\"a\",\"code\":\"" + good.toLatin1() + "\",\"material\":\"\"},"
        "{\"name\":\"b\",\"code\":\"ZZZZ-ZZZZ-ZZZ\",\"material\":\"\"}]",
        "[{\"name\":\"a\",\"code\":7,\"material\":\"\"}]",
        "[{\"name\":\"a\",\"code\":\"" + good.toLatin1() + "\"}]",
        "[\"" + good.toLatin1() + "\"]",
        QByteArray(2 << 20, '['),
    };
    for (const QByteArray &bytes : cases) {
        const auto data = foreign(bytes);
        EXPECT_FALSE(TDragColorObject::colorsFrom(data.get()).has_value()) << bytes.left(80).toStdString();
    }
    const auto ok = foreign("[{\"name\":\"a\",\"code\":\"" + good.toLatin1() + "\",\"material\":\"\"}]");
    EXPECT_TRUE(TDragColorObject::colorsFrom(ok.get()).has_value());
    // A valid code sent as plain text is not accepted; only the private format counts.
    QMimeData text;
    text.setText(good);
    EXPECT_FALSE(TDragColorObject::colorsFrom(&text).has_value());
}
