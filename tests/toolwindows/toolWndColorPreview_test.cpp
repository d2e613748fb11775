/*
 * Tests the colour chip palette: the swatch layout, texture recolouring, how codes and colours are
 * shown with the out-of-gamut warning, and the texture menu. ColorPreviewTest creates the window
 * over a temporary data folder. withIndustries writes Industries.cds there and builds a TdmMain
 * over it. LoadTextures then reads that module together with any texture cache written by
 * writeTextureCache at CacheFileName(). The recorder collects messages, so the error paths are
 * checked without dialogs.
 */
#include "toolWndColorPreview.h"

#include "ColorManager.h"
#include "MaterialFixture.h"
#include "QORComboBoxEx.h"
#include "RGBModel.h"
#include "StringTable.h"
#include "TempHomeTest.h"
#include "TexturePreview.h"
#include "TiledImage.h"
#include "UserInterfaceRecorder.h"
#include "dmMain.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QToolButton>

#include <memory>
#include <optional>

using namespace tw::test;

namespace {

// A saturated chart colour outside the screen's gamut.
QString outOfGamutCode()
{
    QString code;
    // LuvtoQOR writes the code into the referenced string.
    TColorManager::LuvtoQOR(60, -150, 90, code);
    return code;
}

QString codeOf(TColor color)
{
    QString code;
    TColorManager::TColortoQOR(color, code, true);
    return code;
}

class ColorPreviewTest : public TempHomeTest
{
protected:
    void SetUp() override
    {
        TempHomeTest::SetUp();
        // The trailing slash lets file names be appended directly, as withIndustries does.
        dataPath = tempPath(QStringLiteral("data")) + QLatin1Char('/');
        QDir().mkpath(dataPath);
        owner = std::make_unique<QWidget>();
        window = new TtoolWndColorPreview(owner.get(), dataPath);
    }
    void TearDown() override
    {
        // The window goes first, then the data module and the owner.
        delete window;
        module.reset();
        owner.reset();
        TempHomeTest::TearDown();
    }
    void withIndustries(const std::vector<IndustryRow> &industries)
    {
        // The cache is written before the module is built, so the module reads these rows.
        writeIndustriesCache(dataPath + QStringLiteral("Industries.cds"), industries);
        module = std::make_unique<TdmMain>(dataPath);
    }
    QStringList menuTexts() const
    {
        QStringList texts;
        // Separators appear as "-" so menu layouts compare as plain lists.
        for (QAction *action : window->ppmTextures->actions())
            texts << (action->isSeparator() ? QStringLiteral("-") : action->text());
        return texts;
    }

    ScopedUserInterfaceRecorder recorder;
    QString dataPath;
    std::unique_ptr<QWidget> owner;
    std::unique_ptr<TdmMain> module;
    TtoolWndColorPreview *window = nullptr;
};

} // namespace

TEST(PreviewLayoutTest, CentresTheSwatchInTheWholePanel)
{
    struct Row
    {
        QSize panel;
        QRect swatch;
        int shape;
    };
    // The swatch is centred in the whole panel. For 170x100, (170-100)/2=35 and (100-80)/2=10. For
    // 255x205, (255-150)/2 and (205-164)/2 round down to 52 and 20. A 0x0 or 1x1 panel gives an
    // empty swatch and a shape height of 0.
    for (const Row &row : {Row{{170, 100}, {35, 10, 100, 80}, 50}, Row{{255, 205}, {52, 20, 150, 164}, 102},
                           Row{{0, 0}, {0, 0, 0, 0}, 0}, Row{{1, 1}, {0, 0, 0, 0}, 0}}) {
        const TPreviewLayout layout = PreviewLayout(row.panel);
        EXPECT_EQ(layout.swatch, row.swatch) << row.panel.width() << "x" << row.panel.height();
        EXPECT_EQ(layout.shapeHeight, row.shape);
    }
}

TEST(TexturePreviewTest, RecoloursTheWholeTextureLessItsLastColumnAndRow)
{
    const TColor color(0x00336699);
    struct Row
    {
        QImage texture;
        QRgb top, bottom;
    };
    // The top 24 rows are grey 101 and the bottom 24 rows grey 202.
    QImage halves = filled(64, 48, qRgb(101, 101, 101));
    for (int y = 24; y < 48; ++y) {
        for (int x = 0; x < 64; ++x)
            halves.setPixel(x, y, qRgb(202, 202, 202));
    }
    // A uniform grey texture becomes the colour itself everywhere. In halves, the darker top gives
    // about half of each channel, (76,51,25) against (153,102,51).
    for (const Row &row : {Row{filled(64, 48, qRgb(101, 101, 101)), qRgb(153, 102, 51), qRgb(153, 102, 51)},
                           Row{halves, qRgb(76, 51, 25), qRgb(153, 102, 51)}}) {
        TTexturePreview preview;
        preview.SetTexture(row.texture);
        const QImage result = preview.Recolor(color);
        // The last column and row are dropped, so 64x48 becomes 63x47.
        ASSERT_EQ(result.size(), QSize(63, 47));
        EXPECT_EQ(result.pixel(0, 0), row.top);
        // (62,22) is the last kept column in the top half; row 46 is the last kept row in the
        // bottom half.
        EXPECT_EQ(result.pixel(62, 22), row.top);
        EXPECT_EQ(result.pixel(0, 46), row.bottom);
        EXPECT_EQ(result.pixel(62, 46), row.bottom);
        // The engine in its own order gives the same picture, colour after colour.
        EXPECT_EQ(result, TTexturePreview::RecolorOnce(row.texture, color));
        const TColor other = TColor::fromRgb(10, 200, 90);
        EXPECT_EQ(preview.Recolor(other), TTexturePreview::RecolorOnce(row.texture, other));
    }
    // Without a texture, or when dropping a column leaves a 1-wide texture with no width, Recolor
    // returns a null image.
    TTexturePreview none;
    EXPECT_TRUE(none.Recolor(color).isNull());
    none.SetTexture(filled(1, 40, qRgb(9, 9, 9)));
    EXPECT_TRUE(none.Recolor(color).isNull());
}

TEST_F(ColorPreviewTest, IsTheOneColourChip)
{
    // The global toolWndColorPreview points at the window just created.
    EXPECT_EQ(toolWndColorPreview, window);
    EXPECT_EQ(window->objectName(), QStringLiteral("toolWndColorPreview"));
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Color Chip"));
    EXPECT_EQ(window->HelpContext(), 1195);
    // Above the program's windows only, as every palette: not above other programs'.
    EXPECT_FALSE(window->windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_TRUE(window->NoColorYet());
    EXPECT_TRUE(window->Notexture1->isChecked());
}

TEST_F(ColorPreviewTest, ACodeShowsItsColourAndTheWarningWhenOutOfGamut)
{
    const QString inside = codeOf(TColor::fromRgb(200, 100, 50));
    window->SetPreviewCode(inside);
    EXPECT_FALSE(window->pnlWarning->isVisibleTo(window));
    EXPECT_EQ(window->lblQOR->text(), inside);
    EXPECT_EQ(window->CurrentCode(), inside);
    // A code inside the gamut paints its exact RGB.
    EXPECT_EQ(window->pnlPreview->palette().color(QPalette::Window), QColor(200, 100, 50));

    const QString outside = outOfGamutCode();
    window->SetPreviewCode(outside);
    EXPECT_TRUE(window->pnlWarning->isVisibleTo(window));
    double R = 0, G = 0, B = 0;
    TColorManager::QORtoRGB(outside, R, G, B, true);
    // A code outside the gamut paints the in-gamut RGB that FindInGamutRGB finds from the code's
    // RGB.
    EXPECT_EQ(window->pnlPreview->palette().color(QPalette::Window).rgb(),
              TRGBModel::FindInGamutRGB(R, G, B).toQRgb());
    // A colour without a code hides the warning and shows its derived code.
    window->SetPreviewColor(TColor::fromRgb(1, 2, 3));
    EXPECT_FALSE(window->pnlWarning->isVisibleTo(window));
    // CurrentCode is empty while the label shows the code derived from the colour.
    EXPECT_TRUE(window->CurrentCode().isEmpty());
    EXPECT_EQ(window->lblQOR->text(), codeOf(TColor::fromRgb(1, 2, 3)));
}

TEST_F(ColorPreviewTest, WithoutACacheTheMenuOffersNoTexture)
{
    withIndustries({{7, QStringLiteral("Brick"), {}}});
    window->LoadTextures();
    // Without a texture cache, the menu holds only the update entry, a separator and No texture;
    // the combo lists the one industry.
    EXPECT_EQ(menuTexts(), (QStringList{"&Update textures...", "-", "No texture"}));
    EXPECT_EQ(window->cbExMaterials->count(), 1);
    EXPECT_FALSE(QFile::exists(window->CacheFileName()));
}

TEST_F(ColorPreviewTest, AnUpdateThatCannotReachTheDatabaseWritesNoCache)
{
    withIndustries({{7, QStringLiteral("Brick"), {}}});
    window->LoadTextures();
    ASSERT_TRUE(window->Updatetextures1->isEnabled());
    // No database is reachable, so the update shows one error, writes no cache and leaves the menu
    // as it was.
    window->Updatetextures1->trigger();
    ASSERT_EQ(recorder->messages.size(), 1u);
    EXPECT_EQ(recorder->messages[0].type, TMsgDlgType::mtError);
    EXPECT_FALSE(QFile::exists(window->CacheFileName()));
    EXPECT_EQ(menuTexts(), (QStringList{"&Update textures...", "-", "No texture"}));
}

TEST_F(ColorPreviewTest, TexturesOfTheChosenIndustryRecolourWithTheColourShown)
{
    // Stucco holds the only default material, so it is the industry chosen on load.
    withIndustries({{7, QStringLiteral("Brick"), {{70, QStringLiteral("Red brick"), false, false, {}}}},
                    {8, QStringLiteral("Stucco"), {{80, QStringLiteral("Smooth"), false, true, {}}}}});
    QImage corner = filled(64, 48, qRgb(101, 101, 101));
    corner.setPixel(0, 0, qRgb(1, 2, 3));
    // Texture 1 belongs to industry 7 and textures 2 to 4 to industry 8. Broken has no bitmap, and
    // Garbled has bytes that do not decode.
    writeTextureCache(window->CacheFileName(), {{1, 7, QStringLiteral("Wire cut"), filled(20, 20, qRgb(50, 50, 50)), {}},
                                                {2, 8, QStringLiteral("Sand"), filled(64, 48, qRgb(101, 101, 101)), {}},
                                                {3, 8, QStringLiteral("Broken"), {}, {}},
                                                {4, 8, QStringLiteral("Garbled"), {}, QByteArray("not a picture")}});
    window->LoadTextures();
    // The industry with a default material is chosen.
    EXPECT_EQ(window->cbExMaterials->currentText(), QStringLiteral("Stucco"));
    // Only industry 8's textures are listed, in cache order.
    EXPECT_EQ(menuTexts(), (QStringList{"&Update textures...", "-", "No texture", "Sand", "Broken", "Garbled"}));
    const QList<QAction *> textures = window->TextureItems();
    ASSERT_EQ(textures.size(), 3);
    // Sand has a decodable picture and gets an icon; Broken has none.
    EXPECT_FALSE(textures[0]->icon().isNull());
    EXPECT_TRUE(textures[1]->icon().isNull());

    // A code shown before any texture is applied to the first texture chosen.
    const QString code = codeOf(TColor(0x00336699));
    window->SetPreviewCode(code);
    textures[0]->trigger();
    ASSERT_TRUE(window->TextureShown());
    EXPECT_FALSE(window->pnlPreview->isVisibleTo(window));
    const QImage shown = window->fcImgTexture->Picture();
    // The 64x48 texture comes out at 63x47.
    ASSERT_EQ(shown.size(), QSize(63, 47));
    // Sand is uniform grey 101, so the recoloured pixel equals the swatch colour.
    EXPECT_EQ(shown.pixel(10, 10), window->pnlPreview->palette().color(QPalette::Window).rgb());
    EXPECT_EQ(window->CurrentCode(), code);

    // Textures without a picture, or with one that does not decode, leave the shown one.
    textures[1]->trigger();
    textures[2]->trigger();
    // Each failed texture shows the same message once, while Sand stays checked and its picture
    // unchanged.
    ASSERT_EQ(recorder->messages.size(), 2u);
    EXPECT_EQ(recorder->messages[0].text, LoadStr(1039));
    EXPECT_EQ(recorder->messages[1].text, LoadStr(1039));
    EXPECT_TRUE(textures[0]->isChecked());
    EXPECT_EQ(window->fcImgTexture->Picture(), shown);

    // A texture missing from the cache.
    QAction stray(QStringLiteral("Stray"));
    // No texture row has id 99.
    stray.setData(99);
    EXPECT_THROW(window->TextureClick(&stray), Exception);
    // The second call catches the exception to check its message.
    try {
        window->TextureClick(&stray);
    } catch (const Exception &e) {
        EXPECT_EQ(e.message(), LoadStr(1040));
    }

    // "No texture" brings the swatch back.
    window->Notexture1->trigger();
    EXPECT_FALSE(window->TextureShown());
    EXPECT_TRUE(window->pnlPreview->isVisibleTo(window));
    EXPECT_TRUE(window->fcImgTexture->Picture().isNull());

    // Another industry lists its own textures.
    window->cbExMaterials->setCurrentIndex(0);
    window->cbExMaterialsClick();
    EXPECT_EQ(menuTexts(), (QStringList{"&Update textures...", "-", "No texture", "Wire cut"}));
}

TEST_F(ColorPreviewTest, TheWarningStaysWhenATextureIsChosen)
{
    const QString outside = outOfGamutCode();
    withIndustries({{8, QStringLiteral("Stucco"), {}}});
    writeTextureCache(window->CacheFileName(), {{2, 8, QStringLiteral("Sand"), filled(16, 16, qRgb(90, 90, 90)), {}}});
    window->LoadTextures();
    window->SetPreviewCode(outside);
    ASSERT_TRUE(window->pnlWarning->isVisibleTo(window));
    window->TextureItems().at(0)->trigger();
    EXPECT_TRUE(window->pnlWarning->isVisibleTo(window));
    EXPECT_EQ(window->CurrentCode(), outside);
}

TEST_F(ColorPreviewTest, ADamagedCacheIsReportedByNameAndTreatedAsMissing)
{
    withIndustries({{8, QStringLiteral("Stucco"), {}}});
    // Writes bytes that are not a data packet at the cache path.
    QFile file(window->CacheFileName());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("damaged");
    file.close();
    window->LoadTextures();
    ASSERT_EQ(recorder->messages.size(), 1u);
    EXPECT_TRUE(recorder->messages[0].text.contains(QStringLiteral("texturedata.cds")));
    // The dataset stays active, though empty, so the menu still builds with no textures.
    EXPECT_TRUE(window->cdsTextures.Active());
    EXPECT_EQ(menuTexts(), (QStringList{"&Update textures...", "-", "No texture"}));
}

TEST_F(ColorPreviewTest, ATextureChosenBeforeAnyColourShowsAsItIs)
{
    withIndustries({{7, QStringLiteral("Brick"), {}}});
    QImage texture = filled(24, 24, qRgb(120, 60, 30));
    // A green column at x=5 makes the tiling visible.
    for (int y = 0; y < 24; ++y)
        texture.setPixel(5, y, qRgb(20, 200, 40));
    writeTextureCache(window->CacheFileName(), {{1, 7, QStringLiteral("Wire cut"), texture, {}}});
    window->show();
    window->LoadTextures();
    ASSERT_TRUE(window->NoColorYet());
    window->TextureItems().at(0)->trigger();
    ASSERT_TRUE(window->TextureShown());

    // What the chip paints is the texture, tiled from the image's corner.
    const QImage shown = window->grab().toImage().convertToFormat(QImage::Format_RGB32);
    // The texture widget's origin in the window's coordinates, used to sample the grab.
    const QPoint origin = window->fcImgTexture->mapTo(window, QPoint(0, 0));
    ASSERT_GE(window->fcImgTexture->width(), 30);
    ASSERT_GE(window->fcImgTexture->height(), 30);
    // Points past 24 wrap. (29,5) reads texture (5,5) and (29,26) reads (5,2), both on the green
    // column.
    for (const QPoint p : {QPoint(0, 0), QPoint(5, 3), QPoint(10, 20), QPoint(29, 5), QPoint(24 + 5, 24 + 2)})
        EXPECT_EQ(shown.pixel(origin + p), texture.pixel(p.x() % 24, p.y() % 24)) << p.x() << "," << p.y();

    // The first colour then recolours it.
    window->SetPreviewColor(TColor::fromRgb(40, 90, 160));
    // Recolouring drops the last column and row, so 24x24 becomes 23x23.
    EXPECT_EQ(window->fcImgTexture->Picture().size(), QSize(23, 23));
    EXPECT_NE(window->fcImgTexture->Picture().pixel(0, 0), texture.pixel(0, 0));
}
