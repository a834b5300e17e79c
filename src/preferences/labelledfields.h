#pragma once

class QComboBox;

namespace larnowe {

// Gives screen readers the label's name for an editable combo box and for
// the edit field inside it, which Qt names after its text and leaves
// unlabelled. Installed once, before the first such box is made.
void installLabelledFieldInterfaces();
// A box whose interfaces take their name from its label (its accessible
// name) and its labelled-by relation.
void nameAfterLabel(QComboBox* box);

} // namespace larnowe
