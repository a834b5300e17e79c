#pragma once

namespace larnowe {

class MessageBoxes;
class RecoveryJournal;

// The start-up question: when runs that have ended left unsaved recipes
// behind, asks once whether to recover them, and opens them (as many as the
// window limit allows) on Yes, or drops them on No; Esc or the box's close
// button keeps them all for the next start.
void offerRecovery(RecoveryJournal& journal, MessageBoxes& messages);

} // namespace larnowe
