#pragma once

#include <QStringList>

class QWidget;

// The labels of `window` that show less than they hold: each one that shows and is
// lower than the height its text takes at its width when it is word-wrapped, or smaller
// than its text or picture otherwise. Each is named by its first words (or its object
// name) with both sizes. The pages of every stacked widget (tab widgets' too) are looked
// at in turn, and the current ones are shown again after.
QStringList CutLabels(QWidget &window);
