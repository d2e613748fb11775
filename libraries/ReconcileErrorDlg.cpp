/*
 * Shows one refused row, with its dataset, key and message, and records which of the three buttons
 * the user pressed; ask runs it modally and returns that choice.
 */
#include "ReconcileErrorDlg.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

using namespace tw;

TReconcileErrorDlg::TReconcileErrorDlg(const TReconcileError &error, QWidget *parent)
    : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Update Error"));
    // A missing dataset name shows as Record and a null key as (no key), so the row line is never
    // blank.
    lblRow = new QLabel(QStringLiteral("%1 %2")
                            .arg(error.dataset.isEmpty() ? QStringLiteral("Record") : error.dataset,
                                 error.key.isNull() ? QStringLiteral("(no key)") : error.key.toString()),
                        this);
    lblRow->setObjectName(QStringLiteral("lblRow"));
    lblMessage = new QLabel(error.message, this);
    lblMessage->setObjectName(QStringLiteral("lblMessage"));
    lblMessage->setWordWrap(true);
    // Both labels show the service's text as plain text, so any markup in a message is displayed
    // rather than rendered.
    lblMessage->setTextFormat(Qt::PlainText);
    lblRow->setTextFormat(Qt::PlainText);
    btnSkip = new QPushButton(QStringLiteral("Skip"), this);
    btnSkip->setDefault(true);
    btnRetry = new QPushButton(QStringLiteral("Retry"), this);
    btnCancel = new QPushButton(QStringLiteral("Cancel"), this);
    connect(btnSkip, &QPushButton::clicked, this, [this] { choose(TReconcileAction::Skip); });
    connect(btnRetry, &QPushButton::clicked, this, [this] { choose(TReconcileAction::Retry); });
    connect(btnCancel, &QPushButton::clicked, this, [this] { choose(TReconcileAction::Cancel); });
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnSkip);
    buttons->addWidget(btnRetry);
    buttons->addWidget(btnCancel);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(lblRow);
    layout->addWidget(lblMessage);
    layout->addLayout(buttons);
}

void TReconcileErrorDlg::choose(TReconcileAction action)
{
    // The choice is stored before accept, because exec returns on accept and ask reads the action
    // straight after.
    m_action = action;
    accept();
}

TReconcileAction TReconcileErrorDlg::ask(const TReconcileError &error, QWidget *parent)
{
    TReconcileErrorDlg dialog(error, parent);
    dialog.exec();
    return dialog.action();
}
