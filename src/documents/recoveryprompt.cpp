/*
 * Claims what earlier runs left, asks about it once, and settles the claim with a single call that
 * recovers, discards or keeps it.
 */
#include "documents/recoveryprompt.h"

#include "core/journal.h"
#include "documents/recoveryjournal.h"
#include "platform/messages.h"

namespace larnowe {

void offerRecovery(RecoveryJournal& journal, MessageBoxes& messages) {
    const int count = journal.claimRecovery();
    if (count == 0)
        return;
    // Esc does not answer No: that would throw the recipes away.
    const MessageBoxes::Button answer =
        messages.ask(MessageBoxes::Kind::Confirm, QString::fromStdString(recoveryQuestion(count)),
                     MessageBoxes::Yes | MessageBoxes::No | MessageBoxes::EscapeCloses);
    if (answer == MessageBoxes::Yes) {
        const RecoveryJournal::Recovered recovered = journal.recoverClaimed();
        // These boxes, one for each file, come up only once recoverClaimed() has returned, so a
        // message waiting for its answer cannot hold up the recovery itself.
        for (const QString& file : recovered.unvouchedFiles)
            messages.error(QStringLiteral("The file name of a recovered recipe could not be "
                                          "checked, so it comes back as a new recipe: ") +
                           file);
    } else if (answer == MessageBoxes::No)
        journal.discardClaimed();
    else
        journal.keepClaimed(); // "not now"
}

} // namespace larnowe
