/*
 * Builds the tip dialog in code, reloads the tips each time it is shown and steps through them in
 * order. LoadTips reads a CBOR data packet and takes the Comments column of each row. FormShow,
 * run from showEvent, picks a random first tip, and btnNextTipClick moves on from m_current,
 * wrapping after the last. The startup combo writes the show-tips choice straight into the
 * referenced options object.
 */
#include "TipsDlg.h"

#include "AppFolders.h"
#include "DataPacket.h"
#include "Options.h"

#include <QComboBox>
#include <QFile>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRandomGenerator>
#include <QVBoxLayout>

namespace {
// A tips file is small; anything larger is not one.
constexpr qint64 MaxTipsFileSize = 4 * 1024 * 1024;
} // namespace

// m_options is a reference kept for the dialog's whole life, so the options object must outlive
// the dialog.
TTipsDlg::TTipsDlg(TOptions &options, QWidget *parent)
    : QDialog(parent)
    , m_options(options)
    , m_tipsFile(GetAppFolder() + QStringLiteral("Help/tips.dat"))
{
    setWindowTitle(QStringLiteral("Tip of the Day"));
    auto *header = new QLabel(QStringLiteral("Did you know..."), this);
    QFont bold = header->font();
    bold.setBold(true);
    bold.setPointSizeF(bold.pointSizeF() * 1.4);
    header->setFont(bold);
    memTip = new QPlainTextEdit(this);
    memTip->setReadOnly(true);
    btnNextTip = new QPushButton(QStringLiteral("&Next Tip"), this);
    btnClose = new QPushButton(QStringLiteral("&Close"), this);
    btnClose->setDefault(true);
    cbStartupOptions = new QComboBox(this);
    cbStartupOptions->addItems(
        {QStringLiteral("Always show tips at startup"), QStringLiteral("Never show tips at startup")});
    // Index 0 stands for always showing tips and 1 for never; the lambda below maps the index back
    // the same way.
    cbStartupOptions->setCurrentIndex(m_options.ShowTips ? 0 : 1);

    auto *buttons = new QHBoxLayout;
    buttons->addWidget(cbStartupOptions);
    buttons->addStretch();
    buttons->addWidget(btnNextTip);
    buttons->addWidget(btnClose);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(header);
    layout->addWidget(memTip);
    layout->addLayout(buttons);
    resize(420, 260);

    connect(btnNextTip, &QPushButton::clicked, this, &TTipsDlg::btnNextTipClick);
    connect(btnClose, &QPushButton::clicked, this, &QDialog::accept);
    // activated fires only on a choice the user makes, so the setCurrentIndex above does not write
    // back into the options.
    connect(cbStartupOptions, &QComboBox::activated, this,
            [this](int index) { m_options.ShowTips = index == 0; });
}

QStringList TTipsDlg::LoadTips(const QString &path)
{
    QFile file(path);
    // A missing file and an oversized one both give no tips; the size limit keeps readAll from
    // loading a huge file into memory.
    if (!file.open(QIODevice::ReadOnly) || file.size() > MaxTipsFileSize)
        return {};
    try {
        const tw::TDataPacket packet = tw::TDataPacket::fromCbor(file.readAll());
        const int comments = packet.fieldIndex(QStringLiteral("Comments"));
        if (comments < 0)
            return {};
        QStringList tips;
        // A row shorter than the Comments column is skipped instead of failing the whole file.
        for (const tw::TPacketRow &row : packet.rows)
            if (comments < row.cells.size())
                tips << row.cells.at(comments).toString();
        return tips;
    } catch (const tw::EPacketError &) {
        return {};
    }
}

void TTipsDlg::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    FormShow();
}

void TTipsDlg::FormShow()
{
    // Reloaded on every show, so a changed file, or a path set with setTipsFile, takes effect at
    // the next show.
    m_tips = LoadTips(m_tipsFile);
    if (m_tips.isEmpty()) {
        m_current = -1;
        memTip->clear();
        btnNextTip->setEnabled(false);
        return;
    }
    btnNextTip->setEnabled(true);
    // Any tip may come first, the last one included.
    showTip(int(QRandomGenerator::global()->bounded(m_tips.size())));
}

void TTipsDlg::btnNextTipClick()
{
    if (!m_tips.isEmpty())
        showTip((m_current + 1) % m_tips.size());
}

void TTipsDlg::showTip(int index)
{
    m_current = index;
    // `index` must lie within m_tips; both callers derive it from the list's size.
    memTip->setPlainText(m_tips.at(index));
}
