#include "DocumentFixture.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QMimeDatabase>
#include <QProcess>
#include <QStandardPaths>

// The type is found by a real shared-mime-info cache built in the test's own XDG data
// folder, as a desktop would find it after installation.
TEST(MimeType, DocumentsAreDetectedByNameAndByHeader)
{
    const QString dataHome = QString::fromLocal8Bit(qgetenv("XDG_DATA_HOME"));
    ASSERT_FALSE(dataHome.isEmpty());
    const QString packages = dataHome + QStringLiteral("/mime/packages");
    ASSERT_TRUE(QDir().mkpath(packages));
    QFile::remove(packages + QStringLiteral("/qor-image.xml"));
    ASSERT_TRUE(QFile::copy(QStringLiteral(TW_MIME_PACKAGE), packages + QStringLiteral("/qor-image.xml")));
    ASSERT_EQ(QProcess::execute(QStringLiteral("update-mime-database"), {dataHome + QStringLiteral("/mime")}), 0);

    tw::test::Fixture f;
    f.jpeg = tw::test::fixtureJpeg(8, 8);
    const QByteArray document = buildDocument(f);
    const QString named = dataHome + QStringLiteral("/house.qor");
    const QString unnamed = dataHome + QStringLiteral("/house.bin");
    for (const QString &path : {named, unnamed}) {
        QFile out(path);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(document);
    }

    const QMimeDatabase db;
    const QString type = QStringLiteral("application/x-qor-image");
    EXPECT_EQ(db.mimeTypeForName(type).comment(), QStringLiteral("QOR image document"));
    EXPECT_EQ(db.mimeTypeForFile(named).name(), type);
    EXPECT_EQ(db.mimeTypeForFile(unnamed, QMimeDatabase::MatchContent).name(), type);
    EXPECT_EQ(db.mimeTypeForData(document).name(), type);
    // The header text without its NUL is not the magic.
    EXPECT_NE(db.mimeTypeForData(QByteArray("QOR Systems Image!") + QByteArray(400, 'x')).name(), type);
    EXPECT_EQ(db.mimeTypeForFile(QStringLiteral("elsewhere.qor"), QMimeDatabase::MatchExtension).name(), type);
}
