#pragma once

#include <QString>

namespace tw::test {

// Makes `path` an executable file and names it as the formulation program, so that
// IsMixwellInstalled holds; with the recorder installed, RunMixwell ends in its launches.
void installMixwellStub(const QString &path);

} // namespace tw::test
