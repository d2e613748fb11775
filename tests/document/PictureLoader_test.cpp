#include "PictureLoader.h"

#include "DocumentError.h"
#include "DocumentFixture.h"
#include "TestFiles.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QDir>
#include <QImageWriter>
#include <QTemporaryDir>

namespace {

using tw::document::loadPicture;
using tw::document::loadPictureScaled;

class PictureLoaderTest : public ::testing::Test
{
protected:
    QString write(const QString &name, const QByteArray &bytes)
    {
        const QString path = dir.filePath(name);
        tw::test::writeFile(path, bytes);
        return path;
    }
    QTemporaryDir dir;
};

QByteArray png(const QImage &image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter(&buffer, "png").write(image);
    return bytes;
}

TEST_F(PictureLoaderTest, EachKindWholeAndSmall)
{
    const QByteArray jpeg = tw::test::fixtureJpeg(800, 600);
    tw::test::Fixture document;
    document.jpeg = jpeg;
    const QString paths[] = {write(QStringLiteral("a.JPG"), jpeg), write(QStringLiteral("b.qor"), tw::test::buildDocument(document)),
                             write(QStringLiteral("c.png"), png(tw::test::gradientPicture(800, 600)))};
    for (const QString &path : paths) {
        SCOPED_TRACE(path.toStdString());
        const tw::document::TLoadedPicture whole = loadPicture(path);
        EXPECT_EQ(whole.bitmap.size(), QSize(800, 600));
        EXPECT_EQ(whole.bitmap.format(), QImage::Format_RGB32);
        EXPECT_EQ(whole.document != nullptr, path.endsWith(QLatin1String(".qor")));

        const tw::document::TScaledPicture small = loadPictureScaled(path, QSize(116, 116));
        EXPECT_EQ(small.fullSize, QSize(800, 600));
        EXPECT_GE(small.image.width(), 116);
        EXPECT_GE(small.image.height(), 116);
        EXPECT_LE(small.image.height(), 200); // decoded small, not whole
        EXPECT_EQ(small.image.format(), QImage::Format_RGB32);
    }
}

TEST_F(PictureLoaderTest, UnreadableAndTooLargeAreRefusedWithTheirOwnErrors)
{
    const QString text = write(QStringLiteral("text.png"), "not a picture");
    const QString cut = write(QStringLiteral("cut.jpg"), tw::test::fixtureJpeg(64, 64).left(20));
    for (const QString &path : {text, cut}) {
        EXPECT_THROW(loadPicture(path), EPictureUnreadableError) << path.toStdString();
        EXPECT_THROW(loadPictureScaled(path, QSize(116, 116)), EPictureUnreadableError) << path.toStdString();
    }
    const QString big = write(QStringLiteral("big.png"), png(tw::test::gradientPicture(300, 200)));
    EXPECT_THROW(loadPicture(big, 300 * 200 - 1), EPictureTooLargeError);
    EXPECT_THROW(loadPictureScaled(big, QSize(116, 116), 300 * 200 - 1), EPictureTooLargeError);
    EXPECT_THROW(loadPicture(dir.path()), EQORImageError);
}

} // namespace
