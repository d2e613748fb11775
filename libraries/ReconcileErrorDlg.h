#pragma once

#include "ClientDataSet.h"

#include <QDialog>

class QLabel;
class QPushButton;

// A row the service refused: which one and why; the user skips it (it stays in
// the change log), retries it or cancels its change.
class TReconcileErrorDlg : public QDialog
{
    Q_OBJECT

public:
    TReconcileErrorDlg(const tw::TReconcileError &error, QWidget *parent = nullptr);

    QLabel *lblRow = nullptr;
    QLabel *lblMessage = nullptr;
    QPushButton *btnSkip = nullptr;
    QPushButton *btnRetry = nullptr;
    QPushButton *btnCancel = nullptr;

    tw::TReconcileAction action() const noexcept { return m_action; }
    // Shows the dialog modally; closing it otherwise skips the row.
    static tw::TReconcileAction ask(const tw::TReconcileError &error, QWidget *parent = nullptr);

private:
    void choose(tw::TReconcileAction action);

    tw::TReconcileAction m_action = tw::TReconcileAction::Skip;
};
