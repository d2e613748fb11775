#include "frmColorConvert.h"

#include "ColorManager.h"
#include "MessageDlg.h"

#include <QAction>
#include <QClipboard>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// An RGB edit with its up-down: digits only, and a keystroke that would take the
// value above 255 is refused (a plain range check lets 256..999 through while typing).
class TByteEdit : public QSpinBox
{
public:
    explicit TByteEdit(QWidget *parent)
        : QSpinBox(parent)
    {
        setRange(0, 255);
        setGroupSeparatorShown(false);
        lineEdit()->setMaxLength(3);
        setValue(0);
    }

    // Every change of the text, also to one that is not a number yet (an emptied edit
    // reads as 0), which the spin box's own signal leaves out.
    QLineEdit *editor() const { return lineEdit(); }

protected:
    QValidator::State validate(QString &text, int &) const override
    {
        if (text.isEmpty())
            return QValidator::Intermediate;
        if (text.size() > 3)
            return QValidator::Invalid;
        for (const QChar c : text) {
            if (c < u'0' || c > u'9')
                return QValidator::Invalid;
        }
        return text.toInt() <= 255 ? QValidator::Acceptable : QValidator::Invalid;
    }
};

// A channel as typed: 0 when the text is not a number.
int channel(const QSpinBox *edit)
{
    bool ok = false;
    const int value = edit->text().toInt(&ok);
    return ok ? value : 0;
}

// The page shows in the colour window, which is not sizeable: narrow margins leave every
// edit its full height.
void tighten(QLayout *layout)
{
    layout->setContentsMargins(4, 2, 4, 2);
    layout->setSpacing(2);
}

} // namespace

TfrmColorConvert::TfrmColorConvert(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("frmColorConvert"));
    grpRGB = new QGroupBox(QStringLiteral("RGB "), this);
    auto *rgb = new QGridLayout(grpRGB);
    tighten(rgb);
    int row = 0;
    for (auto [edit, name, caption] : {std::tuple{&edtR, "edtR", "R:"}, std::tuple{&edtG, "edtG", "G:"},
                                       std::tuple{&edtB, "edtB", "B:"}}) {
        *edit = new TByteEdit(grpRGB);
        (*edit)->setObjectName(QLatin1String(name));
        rgb->addWidget(new QLabel(QLatin1String(caption), grpRGB), row, 0);
        rgb->addWidget(*edit, row, 1);
        ++row;
        connect(static_cast<TByteEdit *>(*edit)->editor(), &QLineEdit::textChanged, this,
                [this] { guarded([this] { edtRGBChange(); }); });
    }

    grpHTML = new QGroupBox(QStringLiteral("HTML "), this);
    edtHTML = new QLineEdit(QStringLiteral("000000"), grpHTML);
    edtHTML->setObjectName(QStringLiteral("edtHTML"));
    edtHTML->setMaxLength(6);
    edtHTML->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9A-Fa-f]{0,6}")), edtHTML));
    connect(edtHTML, &QLineEdit::textChanged, this, [this] { guarded([this] { edtHTMLChange(); }); });
    auto *html = new QHBoxLayout(grpHTML);
    tighten(html);
    html->addWidget(new QLabel(QStringLiteral("HTML:"), grpHTML));
    html->addWidget(edtHTML);

    grpResult = new QGroupBox(QStringLiteral("Result "), this);
    edtResult = new QLineEdit(grpResult);
    edtResult->setObjectName(QStringLiteral("edtResult"));
    edtResult->setReadOnly(true);
    EditCopy1 = new QAction(QStringLiteral("&Copy"), this);
    EditCopy1->setObjectName(QStringLiteral("EditCopy1"));
    EditCopy1->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_C));
    EditCopy1->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    addAction(EditCopy1);
    connect(EditCopy1, &QAction::triggered, this, [this] { guarded([this] { EditCopy1Execute(); }); });
    connect(edtResult, &QLineEdit::textChanged, this,
            [this](const QString &text) { EditCopy1->setEnabled(!text.isEmpty()); });
    btnCopy = new QToolButton(grpResult);
    btnCopy->setObjectName(QStringLiteral("btnCopy"));
    btnCopy->setAutoRaise(true);
    btnCopy->setDefaultAction(EditCopy1);
    pnlResult = new QFrame(grpResult);
    pnlResult->setObjectName(QStringLiteral("pnlResult"));
    pnlResult->setFrameShape(QFrame::StyledPanel);
    pnlResult->setMinimumSize(40, 24);
    pnlResult->setAutoFillBackground(true);
    btnApply = new QPushButton(QStringLiteral("&Apply"), grpResult);
    btnApply->setObjectName(QStringLiteral("btnApply"));
    btnApply->setDefault(true);
    auto *result = new QGridLayout(grpResult);
    tighten(result);
    result->addWidget(new QLabel(QStringLiteral("QOR:"), grpResult), 0, 0);
    result->addWidget(edtResult, 0, 1);
    result->addWidget(btnCopy, 0, 2);
    result->addWidget(pnlResult, 1, 1);
    result->addWidget(btnApply, 1, 2);

    auto *layout = new QVBoxLayout(this);
    tighten(layout);
    layout->addWidget(grpRGB);
    layout->addWidget(grpHTML);
    layout->addWidget(grpResult);
    layout->addStretch();
    // The code shown is always that of the colour shown: black's at the start.
    ShowResult(0, 0, 0);
}

void TfrmColorConvert::edtRGBChange()
{
    const int R = channel(edtR);
    const int G = channel(edtG);
    const int B = channel(edtB);
    {
        const QSignalBlocker detached(edtHTML);
        QString text;
        TColorManager::RGBtoHTML(R, G, B, text);
        edtHTML->setText(text);
    }
    ShowResult(R, G, B);
}

void TfrmColorConvert::edtHTMLChange()
{
    // The padding reads "f" as "00000f"; the edit keeps what was typed, so the
    // next key still fits in its six characters.
    QString text = edtHTML->text();
    if (text.size() < 6)
        text = QString(6 - text.size(), QLatin1Char('0')) + text;
    int R = 0, G = 0, B = 0;
    TColorManager::HTMLtoRGB(text, R, G, B);
    {
        const QSignalBlocker r(static_cast<TByteEdit *>(edtR)->editor());
        const QSignalBlocker g(static_cast<TByteEdit *>(edtG)->editor());
        const QSignalBlocker b(static_cast<TByteEdit *>(edtB)->editor());
        edtR->setValue(R);
        edtG->setValue(G);
        edtB->setValue(B);
    }
    ShowResult(R, G, B);
}

void TfrmColorConvert::ShowResult(int R, int G, int B)
{
    m_resultColor = TColor::fromRgb(R, G, B);
    ShowResultColor();
    QString code;
    TColorManager::RGBtoQOR(R, G, B, code, true);
    edtResult->setText(code);
}

void TfrmColorConvert::ShowResultColor()
{
    QPalette palette = pnlResult->palette();
    palette.setColor(QPalette::Window, QColor::fromRgb(m_resultColor.toQRgb()));
    pnlResult->setPalette(palette);
}

void TfrmColorConvert::EditCopy1Execute()
{
    if (!edtResult->text().isEmpty())
        QGuiApplication::clipboard()->setText(edtResult->text());
}
