/*
 * Writes a one-line shell script at the given path and makes it executable by its owner. It then
 * stores that path as MixwellPath under the settings base key, so the program lookup finds it.
 */
#include "MixwellStub.h"

#include "Options.h"
#include "Registry.h"

#include <gtest/gtest.h>

#include <QFile>

namespace tw::test {

void installMixwellStub(const QString &path)
{
    QFile stub(path);
    ASSERT_TRUE(stub.open(QIODevice::WriteOnly));
    stub.write("#!/bin/sh\n");
    stub.close();
    ASSERT_TRUE(stub.setPermissions(stub.permissions() | QFile::ExeOwner));
    TRegistry registry;
    ASSERT_TRUE(registry.OpenKey(GetRegistryBaseKey(), true));
    registry.WriteString(QStringLiteral("MixwellPath"), path);
}

} // namespace tw::test
