#pragma once

#include <QString>

namespace tw::test {

// Points HOME and the XDG folders at fresh folders under one temporary root,
// so that no test reads or writes the user's real settings and data.
// Called once by the test mains before the application object exists.
void setUpProcessEnvironment();

// The temporary root of this test process (removed at exit).
QString processTempRoot();

// Makes HOME, XDG_CONFIG_HOME, XDG_DATA_HOME, XDG_CACHE_HOME and XDG_RUNTIME_DIR
// point at new empty folders below `root` (XDG_RUNTIME_DIR with mode 0700).
void pointXdgAt(const QString &root);

} // namespace tw::test
