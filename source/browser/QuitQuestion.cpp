#include "QuitQuestion.h"

namespace vorant
{
QuitStep quitStep (bool settingsModified, bool presetDialogOpen) noexcept
{
    if (presetDialogOpen)
        return QuitStep::showOpenDialog;
    return settingsModified ? QuitStep::ask : QuitStep::quit;
}

QuitOutcome quitOutcome (int result) noexcept
{
    switch (static_cast<QuitAnswer> (result))
    {
        case QuitAnswer::saveAs:            return QuitOutcome::saveThenQuit;
        case QuitAnswer::quitWithoutSaving: return QuitOutcome::quit;
        case QuitAnswer::cancel:            break;
    }
    return QuitOutcome::stay;
}
} // namespace vorant
