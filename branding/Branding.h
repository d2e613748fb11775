#pragma once

#include <QIcon>
#include <QImage>
#include <QString>

// Everything that differs between the brands the program is shipped under: the
// product id, the title, two web links, the icon and eight pictures. They come from
// the brand bundle "hallmarq.rcc" (a Qt binary resource file, data only) in the
// program's data folder; the product id also selects the update queries on the
// maker's database.
class TBranding
{
public:
    static constexpr auto BundleFileName = "hallmarq.rcc";

    // Loads the bundle from `dataFolder` and every picture; throws Exception
    // naming the file when the bundle or one of its resources is missing.
    explicit TBranding(const QString &dataFolder);
    virtual ~TBranding();

    TBranding(const TBranding &) = delete;
    TBranding &operator=(const TBranding &) = delete;

    int GetProductID() const;
    QString GetApplicationTitle() const;
    QString GetLink1Caption() const;
    QString GetLink2Caption() const;
    QString GetLink1URL() const;
    QString GetLink2URL() const;
    QString GetLinkURL(int stringId) const;

    QString LoadBrandString(int id) const;

    const QIcon &icon() const noexcept { return FIcon; }
    const QImage &mainPicture() const noexcept { return FMainPicture; }
    const QImage &splashPicture() const noexcept { return FSplashPicture; }
    const QImage &welcomePicture() const noexcept { return FWelcomePicture; }
    const QImage &reportPicture() const noexcept { return FReportPicture; }
    const QImage &purchasePicture() const noexcept { return FPurchasePicture; }
    const QImage &noMixwellPicture() const noexcept { return FNoMixwellPicture; }
    const QImage &chipReportPicture() const noexcept { return FChipReportPicture; }

private:
    void LoadResourceLibrary();
    void FreeResourceLibrary();
    void LoadAppIcon();
    void LoadBrandBitmap(QImage &picture, int id);
    void LoadBrandJPEG(QImage &picture, int id);
    QString resourcePath(const char *kind, int id) const;
    QString linkText(int stringId) const;

    QString m_dataFolder;
    QString m_bundlePath;
    QString m_mapRoot;
    bool FResourceLibrary = false;
    QIcon FIcon;
    QImage FMainPicture;
    QImage FSplashPicture;
    QImage FWelcomePicture;
    QImage FReportPicture;
    QImage FPurchasePicture;
    QImage FNoMixwellPicture;
    QImage FChipReportPicture;
};

// The program's brand, built before the main window and freed at exit.
extern TBranding *Branding;
