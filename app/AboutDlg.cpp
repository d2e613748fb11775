/*
 * Builds the about box and fills two of its labels from the running system. The constructor makes
 * every label and button, wires the home-page link and the OK button, and stacks them in one
 * vertical layout, with the system details in a nested form layout. OperatingSystemDescription and
 * MemoryDescription are static, so they can also be called without a dialog; they read Qt's system
 * information and POSIX sysconf.
 */
#include "AboutDlg.h"

#include "Help.h"
#include "StringTable.h"
#include "UserInterface.h"

#include <QFormLayout>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QSysInfo>
#include <QUrl>
#include <QVBoxLayout>

#include <unistd.h>

TAboutDlg::TAboutDlg(const QString &applicationTitle, const QString &homePageUrl, QWidget *parent)
    : QDialog(parent)
    , m_homePage(homePageUrl)
{
    // The window title is string 1032, a space, then the application title.
    setWindowTitle(LoadStr(1032) + QLatin1Char(' ') + applicationTitle);
    auto *title = new QLabel(applicationTitle, this);
    QFont big = title->font();
    big.setBold(true);
    // Scales the label's own point size by half again, e.g. 10 pt becomes 15 pt.
    big.setPointSizeF(big.pointSizeF() * 1.5);
    title->setFont(big);
    lblVersion = new QLabel(QStringLiteral("Version %1").arg(QLatin1String(Version)), this);
    auto *maker = new QLabel(QStringLiteral("Copyright \u00a9 Tintwise. All rights reserved."), this);
    // A link that the label underlines while the pointer is over it.
    lblHomePage = new QLabel(this);
    // The address is HTML-escaped so that characters such as & or < in it do not break the label's
    // markup.
    lblHomePage->setText(QStringLiteral("<a href=\"%1\">%1</a>").arg(homePageUrl.toHtmlEscaped()));
    lblHomePage->setTextInteractionFlags(Qt::LinksAccessibleByMouse);
    // External links are off so that a click only emits linkActivated, and the handler opens the
    // stored m_homePage through OpenUrlOrSay rather than letting the label open the link text.
    lblHomePage->setOpenExternalLinks(false);
    connect(lblHomePage, &QLabel::linkActivated, this,
            [this](const QString &) { OpenUrlOrSay(QUrl(m_homePage)); });
    lblOS = new QLabel(OperatingSystemDescription(), this);
    lblOS->setWordWrap(true);
    lblMemory = new QLabel(MemoryDescription(), this);
    auto *ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);

    auto *system = new QFormLayout;
    system->addRow(QStringLiteral("Operating system:"), lblOS);
    system->addRow(QStringLiteral("Memory Available to the System:"), lblMemory);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(title);
    layout->addWidget(lblVersion);
    layout->addWidget(maker);
    layout->addWidget(lblHomePage);
    layout->addSpacing(8);
    layout->addLayout(system);
    layout->addWidget(ok, 0, Qt::AlignRight);
}

QString TAboutDlg::OperatingSystemDescription()
{
    const QString product = QSysInfo::prettyProductName();
    const QString kernel = QSysInfo::kernelType();
    // When Qt reports neither a product name nor a kernel type, string 1037 is shown instead.
    if (product.isEmpty() && kernel.isEmpty())
        return LoadStr(1037);
    QString text = product;
    // The kernel part is added only when its type is known, e.g. product "Ubuntu 22.04", kernel
    // "linux" 6.5 gives "Ubuntu 22.04 (linux 6.5)"; with no product, trimmed() removes the leading
    // space.
    if (!kernel.isEmpty())
        text += QStringLiteral(" (%1 %2)").arg(kernel, QSysInfo::kernelVersion());
    return text.trimmed();
}

QString TAboutDlg::MemoryDescription()
{
    const long pages = ::sysconf(_SC_PHYS_PAGES);
    const long pageSize = ::sysconf(_SC_PAGESIZE);
    // sysconf returns -1 when it cannot tell, so the label is left empty then.
    if (pages <= 0 || pageSize <= 0)
        return QString();
    // The page size is divided by 1024 before the multiplication, e.g. 4,079,603 pages of 4096
    // bytes give 4,079,603 × 4 = 16,318,412 KB.
    const qlonglong kb = qlonglong(pages) * (pageSize / 1024);
    // The C locale writes no thousands separators; English does.
    QLocale locale;
    if (locale.language() == QLocale::C)
        locale = QLocale(QLocale::English);
    // Default number options clear OmitGroupSeparator, so thousands separators are written
    // whatever the locale's options were.
    locale.setNumberOptions(QLocale::DefaultNumberOptions);
    return locale.toString(kb) + QStringLiteral(" KB");
}
