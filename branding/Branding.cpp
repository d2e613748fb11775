/*
 * Loads a brand from a Qt resource bundle in the data folder and serves its strings, pictures and
 * icon. The constructor first registers the bundle under a root of its own, then loads the icon
 * and every picture from paths built by resourcePath. Any missing file throws Exception out of the
 * constructor. Strings are read again on each call rather than kept. Each link getter splits one
 * string of the form caption;url.
 */
#include "Branding.h"

#include "Exception.h"

#include <QAtomicInt>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QResource>

TBranding *Branding = nullptr;

namespace {

constexpr int ProductIdString = 8000;
constexpr int TitleString = 8001;
constexpr int Link1String = 8003;
constexpr int Link2String = 8004;
constexpr int IconId = 9000;
constexpr int MainBitmap = 8505;
// The brand strings were read into a buffer of 255 characters, terminator included.
constexpr int StringBufferChars = 255;

// Counts registrations so each bundle gets a distinct root: the first is /hallmarq-0, the next
// /hallmarq-1.
QAtomicInt bundleCount;

} // namespace

TBranding::TBranding(const QString &dataFolder)
    : m_dataFolder(QDir::cleanPath(dataFolder))
{
    LoadResourceLibrary();
    LoadBrandJPEG(FSplashPicture, 8503);
    LoadBrandJPEG(FWelcomePicture, 8504);
    LoadBrandJPEG(FReportPicture, 8506);
    LoadBrandJPEG(FPurchasePicture, 8507);
    LoadBrandJPEG(FNoMixwellPicture, 8508);
    LoadBrandJPEG(FChipReportPicture, 8509);
    LoadBrandBitmap(FMainPicture, MainBitmap);
    LoadAppIcon();
}

// The bundle stays registered until the process ends, as a loaded library would.
TBranding::~TBranding() = default;

void TBranding::LoadResourceLibrary()
{
    // Drops any bundle registered before, so a repeated load does not leave two roots behind.
    FreeResourceLibrary();
    m_bundlePath = QDir(m_dataFolder).absoluteFilePath(QString::fromLatin1(BundleFileName));
    const QFileInfo info(m_bundlePath);
    if (!info.isFile())
        throw Exception(QStringLiteral("The brand bundle \"%1\" cannot be loaded: the file does not exist.")
                            .arg(QDir::toNativeSeparators(m_bundlePath)));
    // Each bundle gets its own root so that two brands never shadow each other.
    m_mapRoot = QStringLiteral("/hallmarq-%1").arg(bundleCount.fetchAndAddRelaxed(1));
    if (!QResource::registerResource(m_bundlePath, m_mapRoot))
        throw Exception(QStringLiteral("The brand bundle \"%1\" cannot be loaded: it is not a resource bundle.")
                            .arg(QDir::toNativeSeparators(m_bundlePath)));
    FResourceLibrary = true;
}

void TBranding::FreeResourceLibrary()
{
    if (FResourceLibrary)
        QResource::unregisterResource(m_bundlePath, m_mapRoot);
    FResourceLibrary = false;
}

QString TBranding::resourcePath(const char *kind, int id) const
{
    // The first arg fills %1 and %2 and the second fills %3: root /hallmarq-0, kind jpeg and id
    // 8503 give :/hallmarq-0/jpeg/8503.
    return QStringLiteral(":%1/%2/%3").arg(m_mapRoot, QLatin1String(kind)).arg(id);
}

void TBranding::LoadAppIcon()
{
    const QString path = resourcePath("icon", IconId);
    if (!QFile::exists(path))
        throw Exception(QStringLiteral("Icon resource %1 not found in \"%2\".")
                            .arg(IconId)
                            .arg(QDir::toNativeSeparators(m_bundlePath)));
    FIcon = QIcon(path);
}

void TBranding::LoadBrandBitmap(QImage &picture, int id)
{
    const QString path = resourcePath("bitmap", id);
    if (!picture.load(path, "BMP"))
        throw Exception(QStringLiteral("Bitmap resource %1 not found in \"%2\".")
                            .arg(id)
                            .arg(QDir::toNativeSeparators(m_bundlePath)));
}

void TBranding::LoadBrandJPEG(QImage &picture, int id)
{
    const QString path = resourcePath("jpeg", id);
    if (!picture.load(path, "JPEG"))
        throw Exception(QStringLiteral("JPEG resource %1 not found in \"%2\".")
                            .arg(id)
                            .arg(QDir::toNativeSeparators(m_bundlePath)));
}

QString TBranding::LoadBrandString(int id) const
{
    QFile file(resourcePath("string", id));
    // A missing string yields an empty QString rather than an exception, unlike the pictures.
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    QString text = QString::fromUtf8(file.readAll());
    // A string resource ends at its first line break or NUL, as a string table entry did.
    const qsizetype end = text.indexOf(QRegularExpression(QStringLiteral("[\\r\\n\\x{0}]")));
    if (end >= 0)
        text.truncate(end);
    // Keeps at most 254 characters, the buffer less its terminator.
    return text.left(StringBufferChars - 1);
}

int TBranding::GetProductID() const
{
    bool ok = false;
    const int id = LoadBrandString(ProductIdString).trimmed().toInt(&ok, 10);
    // Text that does not parse as a decimal integer, an empty string included, gives -1.
    return ok ? id : -1;
}

QString TBranding::GetApplicationTitle() const
{
    return LoadBrandString(TitleString);
}

QString TBranding::linkText(int stringId) const
{
    return LoadBrandString(stringId);
}

QString TBranding::GetLink1Caption() const
{
    // Everything before the first semicolon, or the whole string when there is none.
    return linkText(Link1String).section(QLatin1Char(';'), 0, 0);
}

QString TBranding::GetLink2Caption() const
{
    return linkText(Link2String).section(QLatin1Char(';'), 0, 0);
}

QString TBranding::GetLinkURL(int stringId) const
{
    const QString text = linkText(stringId);
    const qsizetype semicolon = text.indexOf(QLatin1Char(';'));
    // Text with no semicolon has only a caption, so its URL is empty.
    if (semicolon < 0)
        return QString();
    // Only the first <programdir>, matched in any case, is replaced by the cleaned data folder:
    // with folder /opt/app, <ProgramDir>/help.html becomes /opt/app/help.html.
    QString url = text.mid(semicolon + 1);
    static const QString placeholder = QStringLiteral("<programdir>");
    const qsizetype at = url.indexOf(placeholder, 0, Qt::CaseInsensitive);
    if (at >= 0)
        url.replace(at, placeholder.size(), m_dataFolder);
    return url;
}

QString TBranding::GetLink1URL() const
{
    return GetLinkURL(Link1String);
}

QString TBranding::GetLink2URL() const
{
    return GetLinkURL(Link2String);
}
