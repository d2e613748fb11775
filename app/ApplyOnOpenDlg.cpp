/*
 * Asks whether to apply the colours stored with an opened image and can remember the answer. Yes
 * and No close the dialog through done with mrYes or mrNo. done turns every other result into mrNo
 * and, when the check box is ticked, writes the answer into the ApplyOnOpen option shared by
 * reference.
 */
#include "ApplyOnOpenDlg.h"

#include "DialogLayout.h"
#include "Options.h"
#include "UserInterface.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStyle>

TApplyOnOpenDlg::TApplyOnOpenDlg(TOptions &options, QWidget *parent)
    : QDialog(parent)
    , m_options(options)
{
    setWindowTitle(QStringLiteral("Apply Colors"));
    auto *icon = new QLabel(this);
    // The icon takes the style's message-box icon size and information icon, so it matches
    // standard message boxes.
    const int size = style()->pixelMetric(QStyle::PM_MessageBoxIconSize, nullptr, this);
    icon->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxInformation, nullptr, this).pixmap(size, size));
    auto *text = new QLabel(QStringLiteral("This image has colors already associated with its Zonepic Areas. "
                                           "Would you like to apply them now?"),
                            this);
    text->setWordWrap(true);
    chkRemember = new QCheckBox(QStringLiteral("Remember my answer next time I open an image."), this);
    btnYes = new QPushButton(QStringLiteral("Yes"), this);
    btnNo = new QPushButton(QStringLiteral("No"), this);
    auto *layout = new QGridLayout(this);
    layout->addWidget(icon, 0, 0, Qt::AlignTop);
    layout->addWidget(text, 0, 1);
    layout->addWidget(chkRemember, 1, 1);
    // The button row spans both grid columns, under the icon and the text.
    layout->addLayout(buttonRow({btnYes, btnNo}), 2, 0, 1, 2);

    // The buttons pass the custom codes to done instead of accept or reject, so exec() returns
    // mrYes or mrNo.
    connect(btnYes, &QPushButton::clicked, this, [this] { done(mrYes); });
    connect(btnNo, &QPushButton::clicked, this, [this] { done(mrNo); });
}

void TApplyOnOpenDlg::done(int result)
{
    // Escape and the close box answer No, as the cancel button does.
    if (result != mrYes)
        result = mrNo;
    // An unticked box leaves the stored option unchanged; a ticked one stores 1 for Yes and 0 for
    // No.
    if (chkRemember->isChecked())
        m_options.ApplyOnOpen = result == mrYes ? 1 : 0;
    // The base class closes the dialog with the normalized code.
    QDialog::done(result);
}
