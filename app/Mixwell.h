#pragma once

#include <QString>

// The outside formulation program. Its location is the value "MixwellPath" under the
// program's settings key (default kDefaultMixwellPath), not a fixed path.
inline constexpr char kDefaultMixwellPath[] = "/opt/Tintwise/Mixwell/Mixwell";

QString GetMixwellPath();
// Whether the formulation program exists and can be run.
bool IsMixwellInstalled();
// Starts the formulation program on `code` ("-QOR" and the code as two arguments, its
// own folder as working folder). Raises EInvalidQORCode for a code that is not valid,
// and Exception with the system's reason when the program cannot be started.
void RunMixwell(const QString &code);
