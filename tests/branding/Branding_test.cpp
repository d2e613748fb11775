/*
 * Tests loading of brand bundles. A fixture helper writes string and picture files, lists them in
 * a resource collection file and compiles that with the resource compiler into hallmarq.rcc. The
 * tests then check the bundle shipped with the build, how product ids and link strings are parsed,
 * the cutting of long strings, and the errors raised for a missing, malformed or incomplete
 * bundle.
 */
#include "Branding.h"

#include "Exception.h"
#include "TempHomeTest.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>

#include <map>

namespace {

using Strings = std::map<int, QByteArray>;

class BrandingTest : public tw::test::TempHomeTest
{
protected:
    // Packs a brand bundle into tempPath(folder) with the given strings and,
    // unless left out, every picture.
    QString makeBundle(const QString &folder, const Strings &strings, int leaveOut = 0)
    {
        // The compiled bundle goes to tempPath(folder), and the raw files go to a sibling folder
        // ending in -src.
        const QDir dir(tempPath(folder));
        const QDir src(tempPath(folder + QStringLiteral("-src")));
        for (const char *sub : {"string", "jpeg", "bitmap", "icon"})
            src.mkpath(QString::fromLatin1(sub));
        dir.mkpath(QStringLiteral("."));
        // Each file is listed under its path relative to the -src folder, for example string/8001,
        // so that path becomes its resource name.
        QByteArray qrc = "<RCC><qresource prefix=\"/\">";
        // EXPECT rather than ASSERT is used throughout the helper, because the ASSERT macros
        // return void and makeBundle returns a QString.
        auto add = [&](const QString &name, const QByteArray &data) {
            QFile f(src.filePath(name));
            EXPECT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(data);
            qrc += "<file>" + name.toUtf8() + "</file>";
        };
        for (const auto &[id, text] : strings)
            add(QStringLiteral("string/%1").arg(id), text);
        // An 8 by 6 red image encoded in the given format; only its being a decodable picture
        // matters.
        auto picture = [](const char *format) {
            QImage image(8, 6, QImage::Format_RGB32);
            image.fill(Qt::red);
            QByteArray bytes;
            QBuffer buffer(&bytes);
            buffer.open(QIODevice::WriteOnly);
            image.save(&buffer, format);
            return bytes;
        };
        // leaveOut drops the one picture with that id; the default 0 matches none, so every
        // picture is written. For example, leaveOut 8505 skips only the bitmap.
        for (int id : {8503, 8504, 8506, 8507, 8508, 8509})
            if (id != leaveOut)
                add(QStringLiteral("jpeg/%1").arg(id), picture("JPEG"));
        if (leaveOut != 8505)
            add(QStringLiteral("bitmap/8505"), picture("BMP"));
        if (leaveOut != 9000)
            add(QStringLiteral("icon/9000"), picture("PNG"));
        qrc += "</qresource></RCC>";
        QFile list(src.filePath(QStringLiteral("b.qrc")));
        EXPECT_TRUE(list.open(QIODevice::WriteOnly));
        list.write(qrc);
        list.close();
        // --binary produces a standalone resource file that can be loaded at run time, rather than
        // C++ source.
        const int rc = QProcess::execute(QStringLiteral(TW_RCC),
                                         {QStringLiteral("--binary"), QStringLiteral("-o"),
                                          dir.filePath(QStringLiteral("hallmarq.rcc")), list.fileName()});
        EXPECT_EQ(rc, 0);
        // The returned folder is what TBranding expects, since it looks for hallmarq.rcc inside
        // it.
        return dir.path();
    }
};

TEST_F(BrandingTest, DefaultBrandOfTheBuildLoads)
{
    // TW_BIN_DIR holds the bundle built with the program, so these values are the default brand.
    const TBranding brand(QStringLiteral(TW_BIN_DIR));
    EXPECT_EQ(brand.GetProductID(), 1);
    EXPECT_EQ(brand.GetApplicationTitle(), QStringLiteral("QOR Huevant"));
    EXPECT_EQ(brand.GetLink1URL(), QStringLiteral("https://www.tintwise.com/"));
    EXPECT_EQ(brand.GetLink2Caption(), QStringLiteral("Online Color Charts"));
    EXPECT_EQ(brand.GetLink2URL(), QStringLiteral("https://www.tintwise.com/colorcharts/"));
    EXPECT_EQ(brand.splashPicture().size(), QSize(510, 352));
    for (const QImage *p : {&brand.mainPicture(), &brand.welcomePicture(), &brand.reportPicture(),
                            &brand.purchasePicture(), &brand.noMixwellPicture(), &brand.chipReportPicture()})
        EXPECT_FALSE(p->isNull());
    EXPECT_FALSE(brand.icon().isNull());
}

TEST_F(BrandingTest, StringRules)
{
    struct Case
    {
        QByteArray productId;
        int expectedId;
        QByteArray link1;
        QString caption;
        QString url;
    };
    const QString folder = tempPath(QStringLiteral("b"));
    // A non-numeric or empty product id gives -1. The link string splits at its first ';' into
    // caption and URL, and with no ';' everything is caption. <ProgramDir> is matched in any case
    // and only its first occurrence is replaced by the bundle folder, so
    // "<programdir>/x;<PROGRAMDIR>/y" becomes the folder followed by "/x;<PROGRAMDIR>/y".
    const Case cases[] = {
        {"42", 42, "Home;https://example.com/", QStringLiteral("Home"), QStringLiteral("https://example.com/")},
        {"abc", -1, "Only a caption", QStringLiteral("Only a caption"), QString()},
        {"", -1, ";", QString(), QString()},
        {"7", 7, "Tutor;<ProgramDir>/Tutorials/a.html", QStringLiteral("Tutor"), folder + QStringLiteral("/Tutorials/a.html")},
        {"7", 7, "Two;<programdir>/x;<PROGRAMDIR>/y", QStringLiteral("Two"), folder + QStringLiteral("/x;<PROGRAMDIR>/y")},
        {"8", 8, "A;b;c", QStringLiteral("A"), QStringLiteral("b;c")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.link1.constData());
        // Each case writes into the same folder, so the previous bundle is removed first.
        QDir(folder).removeRecursively();
        // Only strings 8000, 8001 and 8003 are packed; the link-2 URL check below relies on 8004
        // being absent.
        makeBundle(QStringLiteral("b"), {{8000, c.productId}, {8001, "T"}, {8003, c.link1}});
        const TBranding brand(folder);
        EXPECT_EQ(brand.GetProductID(), c.expectedId);
        EXPECT_EQ(brand.GetLink1Caption(), c.caption);
        EXPECT_EQ(brand.GetLink1URL(), c.url);
        EXPECT_EQ(brand.GetLink2URL(), QString()); // string 8004 missing
    }
}

TEST_F(BrandingTest, StringsAreCutToTheStringBuffer)
{
    const QByteArray longTitle(400, 'x');
    const TBranding brand(makeBundle(QStringLiteral("b"), {{8001, longTitle}}));
    // A 400-character title comes back cut to 254 characters.
    EXPECT_EQ(brand.GetApplicationTitle(), QString(254, QLatin1Char('x')));
}

TEST_F(BrandingTest, MissingBundleNamesTheFile)
{
    const QString folder = tempPath(QStringLiteral("empty"));
    QDir().mkpath(folder);
    // try and catch are used instead of EXPECT_THROW so the message text can be compared.
    try {
        TBranding brand(folder);
        FAIL() << "no exception";
    } catch (const Exception &e) {
        EXPECT_EQ(e.message(), QStringLiteral("The brand bundle \"%1/hallmarq.rcc\" cannot be loaded: the file does not exist.")
                                   .arg(folder));
    }
}

TEST_F(BrandingTest, BundleThatIsNotAResourceFileIsRefused)
{
    const QString folder = tempPath(QStringLiteral("bad"));
    QDir().mkpath(folder);
    QFile f(folder + QStringLiteral("/hallmarq.rcc"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // These bytes are not a resource file, so the bundle must fail to load and the constructor
    // must throw.
    f.write("MZ this is not a bundle");
    f.close();
    EXPECT_THROW(TBranding{folder}, Exception);
}

TEST_F(BrandingTest, MissingPictureIsAnError)
{
    // One case for each kind of picture: two of the JPEG ids, the bitmap and the icon.
    for (int id : {8503, 8509, 8505, 9000}) {
        SCOPED_TRACE(id);
        // Each case gets its own folder, m followed by the id, so no bundle overwrites another.
        const QString name = QStringLiteral("m%1").arg(id);
        const QString folder = makeBundle(name, {{8000, "1"}}, id);
        try {
            TBranding brand(folder);
            FAIL() << "no exception";
        } catch (const Exception &e) {
            // The error must name both the missing picture's id and the bundle folder.
            EXPECT_TRUE(e.message().contains(QString::number(id))) << e.what();
            EXPECT_TRUE(e.message().contains(folder)) << e.what();
        }
    }
}

} // namespace
