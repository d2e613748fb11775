/*
 * Builds the dialog that asks the user what to do first and leaves the answer as a number in
 * Choice, which the caller reads once Next has accepted the dialog. Each radio button carries its
 * number as a dynamic property, and a click copies that number into Choice. The start-up check box
 * writes straight into the options. Every time the dialog is shown, FormShow enables choices from
 * the current options. When a welcome picture is given, it is painted stretched over the whole
 * form in place of the normal background.
 */
#include "WelcomeDlg.h"

#include "AppFolders.h"
#include "Options.h"

#include <QCheckBox>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

TWelcomeDlg::TWelcomeDlg(TOptions &options, const QImage &welcomePicture, QWidget *parent)
    : QDialog(parent)
    , m_options(options)
    , m_picture(welcomePicture)
{
    setWindowTitle(QStringLiteral("Welcome to QOR Huevant"));
    // The picture covers the form: no background erase.
    setAttribute(Qt::WA_OpaquePaintEvent, !m_picture.isNull());

    auto *welcome = new QLabel(QStringLiteral("Welcome to "), this);
    auto *product = new QLabel(QStringLiteral("QOR Huevant 2.1"), this);
    QFont big = product->font();
    big.setBold(true);
    big.setPointSizeF(big.pointSizeF() * 1.6);
    product->setFont(big);
    auto *question = new QLabel(QStringLiteral("What would you like to do next:"), this);

    rbSample = new QRadioButton(QStringLiteral("Colorize sample image"), this);
    rbStart = new QRadioButton(QStringLiteral("Start using QOR Huevant"), this);
    rbLastImage = new QRadioButton(QStringLiteral("Open last edited image"), this);
    rbTutorial = new QRadioButton(QStringLiteral("Learn how to use QOR Huevant"), this);
    rbHelp = new QRadioButton(QStringLiteral("Display the help"), this);
    // Choice starts at 3, the sample's number, so pressing Next without a click answers the choice
    // that is shown checked.
    rbSample->setChecked(true);
    chkShowAtStartup = new QCheckBox(QStringLiteral("Show this screen at start-up"), this);
    // The toggled connection is made only further down, so this initial check writes nothing into
    // the options.
    chkShowAtStartup->setChecked(true);
    btnNext = new QPushButton(QStringLiteral("&Next >"), this);
    btnNext->setDefault(true);

    // The numbers match the list in the header; the array order is the layout order, not the
    // numeric order.
    const std::pair<QRadioButton *, int> choices[] = {
        {rbSample, 3}, {rbStart, 1}, {rbLastImage, 2}, {rbTutorial, 4}, {rbHelp, 5}};
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(welcome);
    layout->addWidget(product);
    layout->addSpacing(12);
    layout->addWidget(question);
    for (const auto &[box, choice] : choices) {
        box->setProperty("choice", choice);
        layout->addWidget(box);
        // The init-capture copies the pointer out of the structured binding, which a lambda may
        // not capture directly before C++20.
        connect(box, &QRadioButton::clicked, this, [this, box = box] { radioClick(box); });
    }
    layout->addStretch();
    layout->addWidget(chkShowAtStartup);
    layout->addWidget(btnNext, 0, Qt::AlignRight);
    // The form covers the picture but never shrinks below what the layout needs: a 400×300 picture
    // with a 350×380 hint gives 400×380.
    if (!m_picture.isNull())
        resize(m_picture.size().expandedTo(layout->sizeHint()));

    // The option changes the moment the box is toggled, so it sticks even when the dialog is
    // closed without Next.
    connect(chkShowAtStartup, &QCheckBox::toggled, this, [this](bool on) { m_options.ShowWelcomeScreen = on; });
    connect(btnNext, &QPushButton::clicked, this, &QDialog::accept);
}

void TWelcomeDlg::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    FormShow();
}

void TWelcomeDlg::FormShow()
{
    // The last-image choice is offered only while there is at least one recent file.
    rbLastImage->setEnabled(!m_options.RecentFiles().isEmpty());
    // An empty hint enables the tutorial choice and clears its tooltip; otherwise the hint becomes
    // the tooltip of the disabled choice.
    const QString tutorialsMissing = MissingFileHint(m_options.Tutorials);
    rbTutorial->setEnabled(tutorialsMissing.isEmpty());
    rbTutorial->setToolTip(tutorialsMissing);
    // Queued, so the call runs from the event loop after the show event has returned and the
    // dialog is on screen.
    if (m_options.FirstTimeRun)
        QMetaObject::invokeMethod(this, [] { RunTutorialProgram(); }, Qt::QueuedConnection);
}

void TWelcomeDlg::radioClick(QRadioButton *box)
{
    Q_ASSERT_X(box, "TWelcomeDlg::radioClick", "aBox");
    // The property was set in the constructor, one number per button.
    Choice = box->property("choice").toInt();
}

void TWelcomeDlg::paintEvent(QPaintEvent *event)
{
    if (m_picture.isNull()) {
        QDialog::paintEvent(event);
        return;
    }
    // Opaque painting means the whole rectangle must be covered, hence the picture is drawn over
    // all of rect().
    QPainter p(this);
    p.drawImage(rect(), m_picture);
}
