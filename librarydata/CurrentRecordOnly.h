#pragma once

#include "ClientDataSet.h"

#include <QString>

#include <functional>

// Runs `command` while `dataSet` shows only its current record (the rows whose
// `keyField` equals the current one's), its controls disabled; afterwards the filter,
// its flag and the controls are as before, also when the command throws. Nothing runs
// and false comes back when the dataset is closed or empty.
bool RunOnCurrentRecordOnly(tw::TClientDataSet &dataSet, const QString &keyField, const std::function<void()> &command);
