/*
 * Narrows a dataset to the rows sharing the current record's key while one command runs, then puts
 * the filter back.
 */
#include "CurrentRecordOnly.h"

using namespace tw;

bool RunOnCurrentRecordOnly(TClientDataSet &dataSet, const QString &keyField, const std::function<void()> &command)
{
    if (!dataSet.Active() || dataSet.IsEmpty())
        return false;
    const QVariant key = dataSet.value(keyField);
    const TFilterState saved = dataSet.filterState();
    struct TRestore
    {
        TClientDataSet &dataSet;
        const TFilterState &saved;
        ~TRestore()
        {
            dataSet.setFilterState(saved);
            dataSet.EnableControls();
        }
    };
    dataSet.DisableControls();
    // Declared after DisableControls, so every exit from here, a throw included, re-enables the
    // controls once and restores the saved filter.
    const TRestore restore{dataSet, saved};
    dataSet.setFilter([keyField, key](const TRecordView &record) { return record.value(keyField) == key; });
    dataSet.setFiltered(true);
    command();
    return true;
}
